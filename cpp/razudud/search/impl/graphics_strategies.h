// The KanjiVG strategies: the request-search shape every front end shares.
// The graphics search finds nothing by request, so each leaf answers empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/search_strategy.h"

namespace GraphicsSearchStrategies {

class ReadingStrategy : public Search::DatabaseSearchStrategy {
 public:
  using DatabaseSearchStrategy::DatabaseSearchStrategy;
  std::vector<std::uint32_t> search(const Search::SearchRequest& request) override;
  std::string name() override { return "Reading"; }
};

class KanjiStrategy : public Search::DatabaseSearchStrategy {
 public:
  using DatabaseSearchStrategy::DatabaseSearchStrategy;
  std::vector<std::uint32_t> search(const Search::SearchRequest& request) override;
  std::string name() override { return "Kanji"; }
};

class GlossaryStrategy : public Search::DatabaseSearchStrategy {
 public:
  using DatabaseSearchStrategy::DatabaseSearchStrategy;
  std::vector<std::uint32_t> search(const Search::SearchRequest& request) override;
  std::string name() override { return "Glossary"; }
};

// The family's union; its requests are logged with this line.
inline constexpr char kCompositeRequestLine[] = "KanjiVG SearchRequest: {}\n";
using CompositeStrategy = Search::CompositeStrategy<kCompositeRequestLine>;

}  // namespace GraphicsSearchStrategies
