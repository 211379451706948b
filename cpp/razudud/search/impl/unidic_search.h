// Search::UniDicSearch: questions on the UniDic lexicon table. Reached only
// through its front end Search::DictSearch::UNIDICT; borrows the corpus.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "razudud/search/impl/absent_texts.h"
#include "razudud/search/impl/lru_cache.h"
#include "razudud/search/impl/statement_cache.h"
#include "search/unidic_records.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

// What the last look for table UniDic found.
enum class UniDicAvailability : std::uint8_t { Unknown = 0, Present = 1, Absent = 2 };

class UniDicSearch {
 public:
  // Steady-clock nanoseconds; tests pass a clock of their own to step over
  // the wait between two looks for a missing table.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t steadyNanoseconds();

  explicit UniDicSearch(Razudud::CorpusBase* corpus, Clock clock = steadyNanoseconds);
  UniDicSearch(const UniDicSearch&) = delete;
  UniDicSearch& operator=(const UniDicSearch&) = delete;

  // Whether table UniDic exists. A missing table is looked for again at
  // most every 30 seconds; once seen it is never looked for again.
  bool available();

  // Row ids, ascending: surface or lemma, surface, lemma equal to the text.
  std::vector<std::uint32_t> lookup(const std::string& word);
  std::vector<std::uint32_t> id_by_surface(const std::string& surface);
  std::vector<std::uint32_t> id_by_lemma(const std::string& lemma);

  // One column of the row with that id; empty when there is none.
  std::string surface_by_id(std::uint32_t id);
  std::string lemma_by_id(std::uint32_t id);
  std::string lemma_reading_by_id(std::uint32_t id);
  std::string pos1_by_id(std::uint32_t id);
  std::string pos2_by_id(std::uint32_t id);
  std::string conjugation_type_by_id(std::uint32_t id);
  std::string conjugation_form_by_id(std::uint32_t id);

  std::optional<UniDicEntry> get_entry(std::uint32_t id);
  // The row whose surface is the word (else whose lemma is), lowest id
  // first; answers, found or not, are cached, failed queries are not.
  std::optional<UniDicEntry> lookup_first(const std::string& word);
  // The cheapest row whose surface is the word (cost as an integer, then
  // lowest id); only when no surface matches, the cheapest whose lemma is.
  // Cached as lookup_first is.
  std::optional<UniDicEntry> lookup_cheapest(const std::string& word);
  // The accent type of the cheapest row of the surface (and of the reading,
  // given in either kana) that has one; empty when none does.
  std::string accent_type_by_surface(const std::string& surface, const std::string& lemma_reading);
  // Per distinct surface among the text's prefixes of 1 to 20 code points,
  // its cheapest row, in the order the database gives.
  std::vector<PrefixMorpheme> common_prefix_morphemes(const std::string& text);
  // The verb and adjective rows whose surface is one of those prefixes, and
  // every row of the longest, each with its own cost, in the order the
  // database gives.
  std::vector<PrefixMorpheme> prefix_rows(const std::string& text);
  // The lowest cost, as a number, of the rows with that surface.
  std::optional<int> surface_cost(const std::string& surface);

  UniDicAvailability availabilityState() const { return availability; }

 private:
  struct IdQuery;
  struct ColumnQuery;

  std::vector<std::uint32_t> ids(const IdQuery& query, const std::string& word);
  std::string column(const ColumnQuery& query, std::uint32_t id);
  std::optional<UniDicEntry> firstRow(const std::string& word);
  std::optional<UniDicEntry> cheapestRow(const std::string& word);
  std::vector<PrefixMorpheme> prefixMorphemes(const char* operation, const char* (*query)(std::size_t),
                                              const std::string& text);
  // The cached answer of row for the word, once UniDic is known available.
  std::optional<UniDicEntry> cachedRow(const char* operation,
                                       LruCache<std::string, std::optional<UniDicEntry>>& cache,
                                       std::optional<UniDicEntry> (UniDicSearch::*row)(const std::string&),
                                       const std::string& word);

  Razudud::CorpusBase* corpus;
  StatementCache statements;
  LruCache<std::string, std::optional<UniDicEntry>> lookup_cache{2048};
  LruCache<std::string, std::optional<UniDicEntry>> cheapest_cache{2048};
  // Most candidates the analyzers try are no surface and no lemma at all.
  AbsentTexts absentSurfaces{"SELECT surface FROM UniDic;"};
  AbsentTexts absentLemmas{"SELECT lemma FROM UniDic;"};
  UniDicAvailability availability = UniDicAvailability::Unknown;
  std::int64_t last_probe = 0;  // steady-clock nanoseconds of the last look
  Clock clock;
};

}  // namespace Search
