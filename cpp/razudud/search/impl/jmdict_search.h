// Search::JmdictSearch: JMdict word questions on the corpus. Reached only
// through its front end Search::DictSearch::JMDICT; borrows the corpus.
#pragma once

#include <cstdint>
#include <vector>

#include "razudud/search/impl/statement_cache.h"
#include "search/search_request.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class JmdictSearch {
 public:
  explicit JmdictSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  // Entry ids by reading, written form and gloss as the request's flags
  // select, ascending and each once; always asks the corpus afresh.
  std::vector<std::uint32_t> search(const SearchRequest& request);

 private:
  Razudud::CorpusBase* corpus;
  StatementCache statements;  // the cached entry lookups' statements
};

}  // namespace Search
