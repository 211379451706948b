/*
 * Builds the search sections over one corpus and shares the whole through a single process-wide
 * handle. Construction goes from corpus to indexes to sections, and each section gets a raw
 * pointer to the corpus, which therefore has to outlive them. Callers take a counted copy with
 * acquire; release gives up the process's own copy.
 */
#include "search/dict_search.h"

#include <mutex>

#include "corpus/corpus_access_point.h"
#include "metrics/metrics.h"
#include "search/dict_search_jlpt.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_kanjidict.h"
#include "search/dict_search_kanjivg.h"
#include "search/dict_search_synonyms.h"
#include "search/dict_search_tatoeba.h"
#include "search/dict_search_unidict.h"

namespace Search {

DictSearch::DictSearch() {
  VELRA_TIMED_AS("DictSearch");
  corpus = std::make_shared<Razudud::CorpusAccessPoint>(std::string());
  corpus->ensureIndexes();
  jmdict = std::make_unique<JMDICT>(corpus.get());
  kanjidict = std::make_unique<KANJIDICT>(corpus.get());
  tatoeba = std::make_unique<TATOEBA>(corpus.get());
  jlpt = std::make_unique<JLPT>(corpus.get());
  kanjiSvg = std::make_unique<KANJI_SVG>(corpus.get());
  synonyms = std::make_unique<SYNONYMS>(corpus.get());
  unidict = std::make_unique<UNIDICT>(corpus.get());
}

DictSearch::~DictSearch() {
  // Sections go before the corpus because they were built on corpus.get(), which keeps nothing
  // alive.
  jmdict.reset();
  kanjidict.reset();
  tatoeba.reset();
  jlpt.reset();
  kanjiSvg.reset();
  synonyms.reset();
  unidict.reset();
  corpus.reset();
}

namespace {

std::mutex& handleMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::shared_ptr<DictSearch>& DictSearch::sharedInstance() {
  static std::shared_ptr<DictSearch> instance = std::make_shared<DictSearch>();
  return instance;
}

std::shared_ptr<DictSearch> DictSearch::acquire() {
  std::shared_ptr<DictSearch>& instance = sharedInstance();
  // release swaps this same pointer, so copying it without the lock would be a data race. After a
  // release the copy is null, since the static is initialized only once.
  std::lock_guard lock(handleMutex());
  return instance;
}

void DictSearch::release() {
  std::shared_ptr<DictSearch>& instance = sharedInstance();
  std::shared_ptr<DictSearch> last;
  {
    std::lock_guard lock(handleMutex());
    // Moves the handle out, so a last reference dies after the lock is gone and the destructor
    // doesn't hold up acquire.
    last.swap(instance);
  }
}

void DictSearch::preload() {
  VELRA_TIMED_AS("preload");
  corpus->preloadCache();
}

}  // namespace Search
