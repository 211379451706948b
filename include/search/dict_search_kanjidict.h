// Search::DictSearch::KANJIDICT: the front end of the kanji dictionary search.
// Each operation times itself and forwards to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "search/lex_error.h"
#include "velra_export.h"

namespace Search {

class KanjiDictSearch;

// Ids and numbers are 0 when nothing is found; lists are empty.
class VELRA_API DictSearch::KANJIDICT {
 public:
  explicit KANJIDICT(Razudud::CorpusBase* corpus);
  ~KANJIDICT();
  KANJIDICT(const KANJIDICT&) = delete;
  KANJIDICT& operator=(const KANJIDICT&) = delete;

  // Every kanji id, by stroke count ascending.
  std::vector<std::uint32_t> all_ids() const;
  // Throws LexError for a character that is not a kanji or that several rows hold.
  std::uint32_t id_by_literal(char32_t literal) const;
  // Throws LexError for a code point that several rows hold.
  std::uint32_t id_by_code_point(std::uint32_t codePoint) const;
  std::uint32_t code_point_by_id(std::uint32_t id) const;
  // The first row whose literal equals the text; no test of what it holds.
  std::uint32_t id_by_literal(const std::string& literal) const;
  std::uint32_t stroke_number_by_id(std::uint32_t id) const;
  std::vector<std::uint32_t> ids_by_stroke_number(std::uint32_t strokes) const;
  std::uint32_t jlpt_by_id(std::uint32_t id) const;
  std::vector<std::uint32_t> ids_by_jlpt(std::uint32_t level) const;
  std::uint32_t grade_by_id(std::uint32_t id) const;
  std::vector<std::uint32_t> ids_by_grade(std::uint32_t grade) const;
  std::uint32_t freq_by_id(std::uint32_t id) const;
  // At most count ids with freq at or above minimum, by freq ascending.
  std::vector<std::uint32_t> ids_by_freq(std::uint32_t minimum, std::uint32_t count) const;
  std::string literal_by_id(std::uint32_t id) const;
  // One id per kanji of the text, in text order; throws LexError as id_by_literal.
  std::vector<std::uint32_t> ids_in_string(const std::string& text) const;
  std::vector<std::string> kun_by_id(std::uint32_t id) const;
  std::vector<std::string> on_by_id(std::uint32_t id) const;
  // English meanings only.
  std::vector<std::string> meaning_by_id(std::uint32_t id) const;
  std::vector<std::string> nanori_by_id(std::uint32_t id) const;

 private:
  CorpusBound<KanjiDictSearch> impl;
};

}  // namespace Search
