// Search::DictSearch::JMDICT: the front end of the JMdict word search. Each
// operation times itself and forwards to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "search/jmdict_references.h"
#include "search/search_request.h"
#include "velra_export.h"

namespace Search {

class JmdictSearch;

class VELRA_API DictSearch::JMDICT {
 public:
  using Ids = std::vector<unsigned int>;
  using Texts = std::vector<std::string>;

  explicit JMDICT(Razudud::CorpusBase* corpus);
  ~JMDICT();
  JMDICT(const JMDICT&) = delete;
  JMDICT& operator=(const JMDICT&) = delete;

  // Entry ids, ascending and unique; an empty request finds nothing.
  std::vector<std::uint32_t> search(std::unique_ptr<SearchRequest> request);

  // Entry ids by exact written form, reading or English gloss.
  Ids id_by_kanji(const std::string& text);
  Ids id_by_reading(const std::string& text);
  Ids id_by_glossary(const std::string& text);
  // Every distinct written form and reading.
  Texts all_surface_forms();
  // The priority-tag texts of the forms equal to the word.
  Texts priority_tags(const std::string& word) const;

  // English glosses with the learner's hidden senses left out.
  Texts gloss_by_id(unsigned int entryId);
  Texts gloss_by_sense(unsigned int entryId, int senseNo);
  std::unordered_set<int> hiddenSenses(unsigned int entryId);
  bool allSensesHidden(unsigned int entryId);
  bool corpusHasSenseNumbers();

  Texts reading_by_id(unsigned int entryId);
  unsigned int priority_score_by_id(unsigned int entryId, const std::string& surface);
  Texts relevantInfo_by_id(unsigned int entryId) const;
  Texts sense_info_by_id(unsigned int entryId) const;
  Texts kanji_by_id(unsigned int entryId);
  Ids cross_refs_by_id(unsigned int entryId) const;
  Ids homophones_by_reading(const std::string& reading);
  std::vector<JmdictAntonym> antonyms_by_id(unsigned int entryId) const;

  // Every distinct value of the corpus, ascending.
  Texts all_possible_relevantInfo_values() const;
  Texts all_possible_dialect_values() const;
  Texts all_possible_fieldOfApplication_values() const;
  Texts all_possible_pos_values() const;

  Texts pos_by_id(unsigned int entryId);
  Ids id_by_fieldOfApplication(const std::string& field) const;
  Ids id_by_pos(const std::string& pos) const;
  Ids id_by_relevantInfo(const std::string& misc) const;
  Ids id_by_dialect(const std::string& dialect) const;

 private:
  CorpusBound<JmdictSearch> impl;
};

}  // namespace Search
