// Grammar::BaseStemmer: the candidate plain forms of one (possibly inflected)
// word, with their evidence and the best one, from the Lua module Stemmer;
// answers are read once and kept, so accessors never call Lua.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velra_export.h"

namespace Grammar {

// One candidate plain form with its evidence: for the class lists the form
// methods whose output for base is the word; for chains the transforms'
// names and ids, outermost ending first, the features they give and the
// dictionary-form states (v1, v5, vs, vk, adj-i, adj-na) the chain reaches.
struct PlainFormDetail {
  std::string base;
  std::vector<std::string> matches;
  std::vector<std::string> ids;
  std::string tense;
  std::string polarity;
  std::string formality;
  std::vector<std::string> classes;
};

// One row of the rule modules' table of inflection forms.
struct InflectionFormInfo {
  std::string form;
  std::string tense;
  std::string polarity;
  std::string formality;
  std::string label;
};

class VELRA_API BaseStemmer {
 public:
  // Loads the module Stemmer (LuaScripting::LuaException when it cannot) and
  // analyses a non-empty word at once; a Lua error of the analysis is logged
  // and thrown on as LuaScripting::LuaException.
  explicit BaseStemmer(std::string word);
  virtual ~BaseStemmer();
  BaseStemmer(BaseStemmer&&) noexcept;
  BaseStemmer& operator=(BaseStemmer&&) noexcept;
  BaseStemmer(const BaseStemmer&) = delete;
  BaseStemmer& operator=(const BaseStemmer&) = delete;

  const std::string& word() const;
  // Analyses the new word; an empty word clears every result.
  BaseStemmer& word(const std::string& word);

  std::string bareStem() const;
  std::string terminalForm() const;
  std::string bestPlainForm() const;
  // bestPlainForm, else the first plain form, else the word.
  std::string String() const;

  std::vector<std::string> allPlainForms() const;
  std::vector<std::string> stems() const;
  std::vector<std::string> possiblePos() const;
  std::vector<std::string> ichidanPlainForms() const;
  std::vector<std::string> godanPlainForms() const;
  std::vector<std::string> irregularPlainForms() const;
  std::vector<PlainFormDetail> ichidanDetails() const;
  std::vector<PlainFormDetail> godanDetails() const;
  std::vector<PlainFormDetail> irregularDetails() const;
  std::vector<PlainFormDetail> chainDetails() const;

  // The Lua module's answers for the word; empty for an empty word.
  std::string stemIfInflected() const;
  std::string explain() const;

  // The rows of the rule modules' inflection-form table, in its traversal order.
  static std::vector<InflectionFormInfo> inflectionForms();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};

class VELRA_API Stemmer : public BaseStemmer {
 public:
  explicit Stemmer(std::string word) : BaseStemmer(std::move(word)) {}
  ~Stemmer() override;
  Stemmer(Stemmer&&) noexcept = default;
  Stemmer& operator=(Stemmer&&) noexcept = default;
};

// The longest dictionary word at the start of text, or "" (also when the
// rule module fails; the failure is logged).
VELRA_API std::string scanLookupPrefix(const std::string& text);

}  // namespace Grammar
