/*
 * Runs the child strategies one after another on the same request and gathers their ids in an
 * ordered set, which both sorts them and drops an id that several children found.
 */
#include "razudud/search/impl/search_strategy.h"

#include <set>

#include "tinylog/tinylog.h"

namespace Search {

std::vector<std::uint32_t> uniteStrategies(const char* requestLine, const StrategyList& children,
                                           const SearchRequest& request) {
  VLOG_DEBUG(fmt::runtime(requestLine), request.stringToSearch);
  std::set<std::uint32_t> ids;
  for (const auto& child : children) {
    VLOG_DEBUG("Strategy: {}\n", child->name());
    for (std::uint32_t id : child->search(request)) ids.insert(id);
  }
  VLOG_DEBUG("Unique results: {}\n", ids.size());
  return {ids.begin(), ids.end()};
}

}  // namespace Search
