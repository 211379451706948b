// The strategy objects that turn a search request into matching ids, the
// base of those that query the corpus, and the composite that unites them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "metrics/metrics.h"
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

// Logs the request with requestLine (its one "{}" the searched text), runs
// the children in order and returns their ids ascending, each once.
std::vector<std::uint32_t> uniteStrategies(const char* requestLine, const StrategyList& children,
                                           const SearchRequest& request);

// The union of a family's strategies; each family names its instance, with
// the line that logs its requests, as its own CompositeStrategy.
template <const char* RequestLine>
class CompositeStrategy : public SearchStrategy {
 public:
  explicit CompositeStrategy(StrategyList children) : children(std::move(children)) {}
  // The children's ids, ascending and without duplicates.
  std::vector<std::uint32_t> search(const SearchRequest& request) override {
    VELRA_TIMED_AS("search");
    return uniteStrategies(RequestLine, children, request);
  }
  std::string name() override { return "Composite"; }

 private:
  StrategyList children;
};

}  // namespace Search
