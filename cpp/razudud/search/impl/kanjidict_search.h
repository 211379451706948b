// Search::KanjiDictSearch: KANJIDIC questions on the corpus. Reached only
// through its front end Search::DictSearch::KANJIDICT; borrows the corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/lru_cache.h"
#include "razudud/search/impl/statement_cache.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

// A database error gives the operation's empty answer (0, "", an empty
// list); LexError passes to the caller.
class KanjiDictSearch {
 public:
  using Ids = std::vector<std::uint32_t>;
  using Texts = std::vector<std::string>;

  explicit KanjiDictSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  Ids id_list() const;
  std::uint32_t id_by_literal(char32_t literal) const;
  std::uint32_t id_by_UCS(std::uint32_t codePoint) const;
  std::uint32_t UCS_by_id(std::uint32_t id) const;
  std::uint32_t id_by_literal(const std::string& literal) const;
  std::uint32_t strokes_number(std::uint32_t id) const;
  Ids list_by_stroke_number(std::uint32_t strokes) const;
  std::uint32_t jlpt(std::uint32_t id) const;
  Ids list_by_jlpt(std::uint32_t level) const;
  std::uint32_t grade(std::uint32_t id) const;
  Ids list_by_grade(std::uint32_t grade) const;
  std::uint32_t freq(std::uint32_t id) const;
  Ids list_by_freq(std::uint32_t minimum, std::uint32_t count) const;
  std::string literal(std::uint32_t id) const;
  Ids id_list_in_string(const std::string& text) const;
  Texts kun(std::uint32_t id) const;
  Texts on(std::uint32_t id) const;
  Texts meaning(std::uint32_t id) const;
  Texts nanori(std::uint32_t id) const;

 private:
  using TextCache = LruCache<std::uint32_t, Texts>;

  // The number in the first column of the id's row, 0 without one.
  std::uint32_t numberById(const char* sql, const char* operation, std::uint32_t id) const;
  // The texts of the id's rows, on a cached statement; throws database errors.
  Texts textsById(const char* sql, std::uint32_t id) const;
  // textsById through cache; a failed query stores nothing.
  Texts cachedTexts(TextCache& cache, const char* sql, const char* operation,
                    std::uint32_t id) const;
  // The id of the one row whose literal or code point matches; throws
  // LexError with `ambiguous` when several do.
  static std::uint32_t uniqueId(SQLite::Statement& rows, const std::string& ambiguous);

  Razudud::CorpusBase* corpus;
  mutable StatementCache statements;
  mutable TextCache meanings{512};
  mutable TextCache kunReadings{512};
  mutable TextCache onReadings{512};
};

}  // namespace Search
