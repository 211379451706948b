// Search::JmdictSearch: JMdict word questions on the corpus. Reached only
// through its front end Search::DictSearch::JMDICT; borrows the corpus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "razudud/search/impl/absent_texts.h"
#include "razudud/search/impl/lru_cache.h"
#include "razudud/search/impl/statement_cache.h"
#include "search/jmdict_references.h"
#include "search/search_request.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class JmdictSearch {
 public:
  using Ids = std::vector<unsigned int>;
  using Texts = std::vector<std::string>;

  explicit JmdictSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  // Entry ids by reading, written form and gloss as the request's flags
  // select, ascending and each once; always asks the corpus afresh.
  std::vector<std::uint32_t> search(const SearchRequest& request);

  // The sense filter. Sense numbers are probed once per object; an older
  // corpus without them hides nothing.
  bool corpusHasSenseNumbers();
  std::unordered_set<int> hiddenSenses(unsigned int entryId);
  bool allSensesHidden(unsigned int entryId);
  // English glosses, each once, without those of hidden senses (all of them
  // when every sense is hidden).
  Texts gloss_by_id(unsigned int entryId);
  Texts gloss_by_sense(unsigned int entryId, int senseNo);

  // Entry ids by exact text. Written forms and readings come untagged forms
  // first, then forms with a priority tag, then by entry id as stored text.
  Ids id_by_kanji(const std::string& text);
  Ids id_by_reading(const std::string& text);
  Ids id_by_glossary(const std::string& text);
  Ids id_by_pos(const std::string& text) const;
  Ids id_by_field(const std::string& text) const;
  Ids id_by_dialect(const std::string& text) const;
  Ids id_by_misc(const std::string& text) const;

  // Texts of one entry.
  Texts kanji_by_id(unsigned int entryId);
  Texts read_by_id(unsigned int entryId);
  Texts pos_by_id(unsigned int entryId);
  Texts misc_by_id(unsigned int entryId) const;
  Texts sense_info_by_id(unsigned int entryId) const;

  // Every distinct non-empty value of the corpus, ascending.
  Texts misc_list() const;
  Texts dialect_list() const;
  Texts fields_list() const;
  Texts pos_list() const;
  // Every distinct written form and reading.
  Texts all_surface_forms() const;

  // Relations and priority.
  Ids cross_refs_by_id(unsigned int entryId);
  std::vector<JmdictAntonym> antonyms_by_id(unsigned int entryId);
  Ids homophones_by_reading(const std::string& reading);
  Texts priority_tags(const std::string& word) const;
  // The best priority score of the entry's forms plus that of its forms
  // equal to surface.
  unsigned int priority_score_by_id(unsigned int entryId, const std::string& surface);

 private:
  // The probe's answer; empty when the probe hit a database error, which is
  // not remembered.
  std::optional<bool> probeSenseNumbers();
  // Throws SQLite::Exception; the public operations catch.
  std::unordered_set<int> queryHiddenSenses(unsigned int entryId);
  Ids cachedIds(LruCache<std::string, Ids>& cache, const char* sql, const char* operation,
                const std::string& text, bool english, AbsentTexts* absent);
  Texts cachedTexts(LruCache<unsigned int, Texts>& cache, const char* sql, const char* operation,
                    unsigned int entryId);

  Razudud::CorpusBase* corpus;
  mutable StatementCache statements;  // the cached entry lookups' statements
  LruCache<unsigned int, Texts> glossesById{2048};
  bool senseNumbersChecked = false;
  bool hasSenseNumbers = false;
  LruCache<unsigned int, Texts> readingsById{2048};
  LruCache<unsigned int, Texts> writingsById{2048};
  LruCache<unsigned int, Texts> posById{2048};
  LruCache<std::string, Ids> idsByWriting{2048};
  LruCache<std::string, Ids> idsByReading{2048};
  LruCache<std::string, Ids> idsByGloss{2048};
  AbsentTexts absentWritings{"SELECT keb FROM KanjiElement;"};
  AbsentTexts absentReadings{"SELECT reb FROM ReadElement;"};
};

}  // namespace Search
