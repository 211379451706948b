// The example-sentence strategies: sentence ids by reading, by plain form, by
// written form and by English translation, and their composite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/search_strategy.h"

namespace TatoebaSearchStrategies {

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

class TranslationStrategy : public Search::DatabaseSearchStrategy {
 public:
  using DatabaseSearchStrategy::DatabaseSearchStrategy;
  std::vector<std::uint32_t> search(const Search::SearchRequest& request) override;
  std::string name() override { return "Translation"; }
};

class InflectionStrategy : public Search::DatabaseSearchStrategy {
 public:
  using DatabaseSearchStrategy::DatabaseSearchStrategy;
  std::vector<std::uint32_t> search(const Search::SearchRequest& request) override;
  std::string name() override { return "Inflected form"; }
};

// The family's union; its requests are logged with this line.
inline constexpr char kCompositeRequestLine[] = "Tatoeba Search Request: {}\n";
using CompositeStrategy = Search::CompositeStrategy<kCompositeRequestLine>;

}  // namespace TatoebaSearchStrategies
