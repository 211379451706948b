/*
 * Gives the reading, kanji and glossary strategies of the KanjiVG search their bodies: each is
 * timed as "search" and returns no ids, whatever the request asks for.
 */
#include "razudud/search/impl/graphics_strategies.h"

#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace GraphicsSearchStrategies {

std::vector<std::uint32_t> ReadingStrategy::search(const Search::SearchRequest&) {
  VELRA_TIMED_AS("search");
  return {};
}

std::vector<std::uint32_t> KanjiStrategy::search(const Search::SearchRequest&) {
  VELRA_TIMED_AS("search");
  return {};
}

std::vector<std::uint32_t> GlossaryStrategy::search(const Search::SearchRequest&) {
  VELRA_TIMED_AS("search");
  return {};
}

}  // namespace GraphicsSearchStrategies
