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

  // The process-wide front door, built on the first call.
  static std::shared_ptr<DictSearch>& sharedInstance();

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
