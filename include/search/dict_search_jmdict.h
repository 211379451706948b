// Search::DictSearch::JMDICT: the front end of the JMdict word search. Each
// operation times itself and forwards to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/dict_search.h"
#include "search/search_request.h"
#include "velra_export.h"

namespace Search {

class JmdictSearch;

class VELRA_API DictSearch::JMDICT {
 public:
  explicit JMDICT(Razudud::CorpusBase* corpus);
  ~JMDICT();
  JMDICT(const JMDICT&) = delete;
  JMDICT& operator=(const JMDICT&) = delete;

  // Entry ids, ascending and unique; an empty request finds nothing.
  std::vector<std::uint32_t> search(std::unique_ptr<SearchRequest> request);

 private:
  std::shared_ptr<JmdictSearch> impl;
};

}  // namespace Search
