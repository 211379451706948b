// The records of one word analysis: the dictionary form, part of speech,
// conjugation, conjugation table, confidence and notes of a word.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Grammar {

// Which conjugated form a word is; form_type "dictionary form" for the plain form.
struct ConjugationInfo {
  std::string tense;
  std::string polarity;
  std::string formality;
  std::string form_type;
};

// One generated form: its display name and the word.
struct ConjugationTableEntry {
  std::string form;
  std::string conjugation;
};

struct WordAnalysisResult {
  std::string input;
  std::string dictionary_form;
  std::string pos;
  std::optional<ConjugationInfo> conjugation;
  std::vector<ConjugationTableEntry> conjugation_table;
  std::optional<float> confidence;
  std::string note;  // notes joined by "; "
};

}  // namespace Grammar
