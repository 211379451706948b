// The strategy objects that turn a search request into matching ids, the
// base of those that query the corpus, and the union that composites share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/search_request.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class SearchStrategy {
 public:
  virtual ~SearchStrategy() = default;
  // The matching ids; never throws a database error.
  virtual std::vector<std::uint32_t> search(const SearchRequest& request) = 0;
  // A short display name for debug logs.
  virtual std::string name() = 0;
};

// Borrows the corpus; the corpus must outlive the strategy.
class DatabaseSearchStrategy : public SearchStrategy {
 public:
  explicit DatabaseSearchStrategy(Razudud::CorpusBase* corpus) : corpus(corpus) {}

 protected:
  Razudud::CorpusBase* corpus;
};

using StrategyList = std::vector<std::shared_ptr<SearchStrategy>>;

// Runs the children in order and returns their ids ascending, each once.
std::vector<std::uint32_t> uniteStrategies(const StrategyList& children,
                                           const SearchRequest& request);

}  // namespace Search
