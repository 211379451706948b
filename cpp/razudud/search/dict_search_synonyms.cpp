/*
 * Forwards synonym lookups to an implementation built on the corpus in the constructor.
 */
#include "search/dict_search_synonyms.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/synonyms_search.h"

namespace Search {

DictSearch::SYNONYMS::SYNONYMS(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("SYNONYMS");
  impl.build(corpus);
}

DictSearch::SYNONYMS::~SYNONYMS() {
  VELRA_TIMED_AS("~SYNONYMS");
  // No braces close the timer first, so the release falls inside its scope, unlike in JMDICT.
  impl.reset();
}

std::vector<std::string> DictSearch::SYNONYMS::synonyms_by_word(const std::string& word) const {
  VELRA_TIMED_AS("synonyms_by_word");
  return impl->synonyms_by_word(word);
}

std::vector<std::string> DictSearch::SYNONYMS::all_words() const {
  VELRA_TIMED_AS("all_words");
  return impl->all_words();
}

}  // namespace Search
