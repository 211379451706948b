// Search::DictSearch::SYNONYMS: the front end of the WordNet synonym search.
// Each operation times itself and forwards to the implementation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "velra_export.h"

namespace Search {

class SynonymsSearch;

class VELRA_API DictSearch::SYNONYMS {
 public:
  explicit SYNONYMS(Razudud::CorpusBase* corpus);
  ~SYNONYMS();
  SYNONYMS(const SYNONYMS&) = delete;
  SYNONYMS& operator=(const SYNONYMS&) = delete;

  // The synonym lemmas of a word lemma, one per stored pair.
  std::vector<std::string> synonyms_by_word(const std::string& word) const;
  // Every word lemma of the list, each once.
  std::vector<std::string> all_words() const;

 private:
  CorpusBound<SynonymsSearch> impl;
};

}  // namespace Search
