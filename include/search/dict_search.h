// Search::DictSearch: the one door to every dictionary search. It opens the
// main corpus, ensures its indexes and builds one front end per dictionary.
#pragma once

#include <memory>

#include "velra_export.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class VELRA_API DictSearch {
 public:
  class JMDICT;
  class KANJIDICT;
  class TATOEBA;
  class JLPT;
  class KANJI_SVG;
  class SYNONYMS;
  class UNIDICT;

  // A complete front door on the main corpus of the settings. A corpus that
  // cannot be opened still gives a front door whose searches answer empty.
  DictSearch();
  // Destroys the front ends, finalising their statements, before the corpus.
  ~DictSearch();
  DictSearch(const DictSearch&) = delete;
  DictSearch& operator=(const DictSearch&) = delete;

  // The process-wide front door, built on the first call. Resetting it in
  // place is only safe while no other thread reads it; release() is not.
  static std::shared_ptr<DictSearch>& sharedInstance();
  // A copy of the process-wide handle taken under its lock (building the
  // front door on the first call), empty once released. A caller that holds
  // the copy for its whole call cannot have the front door freed under it.
  static std::shared_ptr<DictSearch> acquire();
  // Releases the process-wide handle under the same lock; the front door is
  // destroyed with the last copy, outside the lock.
  static void release();

  // Warms the corpus's page cache.
  void preload();

  // Members in the declared order; the front ends are built and destroyed
  // in the order JMDICT, KANJIDICT, TATOEBA, JLPT, KANJI_SVG, SYNONYMS, UNIDICT.
  std::unique_ptr<JMDICT> jmdict;
  std::unique_ptr<KANJIDICT> kanjidict;
  std::unique_ptr<TATOEBA> tatoeba;
  std::unique_ptr<JLPT> jlpt;
  std::unique_ptr<KANJI_SVG> kanjiSvg;
  std::unique_ptr<SYNONYMS> synonyms;
  std::unique_ptr<UNIDICT> unidict;
  std::shared_ptr<Razudud::CorpusBase> corpus;
};

}  // namespace Search
