/*
 * Turns one request into a union of up to three lookups on the same corpus: each flag that is set
 * adds its strategy, and the composite runs them on the unchanged request.
 */
#include "razudud/search/impl/jmdict_search.h"

#include <memory>

#include "metrics/metrics.h"
#include "razudud/search/impl/jmdict_strategies.h"

namespace Search {

std::vector<std::uint32_t> JmdictSearch::search(const SearchRequest& request) {
  VELRA_TIMED_AS("search");
  StrategyList children;
  if (request.searchInReading)
    children.push_back(std::make_shared<JMdictSearchStrategies::ReadingStrategy>(corpus));
  if (request.searchInKanji)
    children.push_back(std::make_shared<JMdictSearchStrategies::KanjiStrategy>(corpus));
  if (request.searchInGlossary)
    children.push_back(std::make_shared<JMdictSearchStrategies::GlossaryStrategy>(corpus));
  // The composite takes over the list, so children is not to be used after this.
  JMdictSearchStrategies::CompositeStrategy composite(std::move(children));
  return composite.search(request);
}

}  // namespace Search
