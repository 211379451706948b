#include "search/dict_search_jmdict.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/jmdict_search.h"

namespace Search {

DictSearch::JMDICT::JMDICT(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("JMDICT");
  impl = std::make_shared<JmdictSearch>(corpus);
}

DictSearch::JMDICT::~JMDICT() {
  { VELRA_TIMED_AS("~JMDICT"); }
  impl.reset();
}

std::vector<std::uint32_t> DictSearch::JMDICT::search(std::unique_ptr<SearchRequest> request) {
  VELRA_TIMED_AS("search");
  if (!request) return {};
  return impl->search(*request);
}

}  // namespace Search
