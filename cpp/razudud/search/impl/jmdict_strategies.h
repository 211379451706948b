// The JMdict strategies: entry ids by reading, by written form and by gloss,
// exact or with LIKE wildcards, and their composite, which unites them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/search_strategy.h"

namespace JMdictSearchStrategies {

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
inline constexpr char kCompositeRequestLine[] = "JM dict SearchRequest: {}\n";
using CompositeStrategy = Search::CompositeStrategy<kCompositeRequestLine>;

}  // namespace JMdictSearchStrategies
