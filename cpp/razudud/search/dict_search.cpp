#include "search/dict_search.h"

#include "corpus/corpus_access_point.h"
#include "metrics/metrics.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_kanjidict.h"

namespace Search {

DictSearch::DictSearch() {
  VELRA_TIMED_AS("DictSearch");
  corpus = std::make_shared<Razudud::CorpusAccessPoint>(std::string());
  corpus->ensureIndexes();
  jmdict = std::make_unique<JMDICT>(corpus.get());
  kanjidict = std::make_unique<KANJIDICT>(corpus.get());
}

DictSearch::~DictSearch() {
  jmdict.reset();
  kanjidict.reset();
  corpus.reset();
}

std::shared_ptr<DictSearch>& DictSearch::sharedInstance() {
  static std::shared_ptr<DictSearch> instance = std::make_shared<DictSearch>();
  return instance;
}

void DictSearch::preload() {
  VELRA_TIMED_AS("preload");
  corpus->preloadCache();
}

}  // namespace Search
