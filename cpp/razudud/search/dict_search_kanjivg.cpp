/*
 * Serves stroke drawings, radicals and components by code point, from an implementation built on
 * the corpus. The keys are code points, not the ids KANJIDICT hands out, so such an id has to go
 * through code_point_by_id first.
 */
#include "search/dict_search_kanjivg.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/graphics_search.h"

namespace Search {

DictSearch::KANJI_SVG::KANJI_SVG(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("KANJI_SVG");
  impl.build(corpus);
}

// impl isn't reset in the body: as a member it is destroyed after the body, once the timer's scope
// has ended.
DictSearch::KANJI_SVG::~KANJI_SVG() { VELRA_TIMED_AS("~KANJI_SVG"); }

std::vector<std::uint32_t> DictSearch::KANJI_SVG::search(
    std::unique_ptr<SearchRequest> request) const {
  VELRA_TIMED_AS("search");
  // Stops a null request before the dereference and answers with an empty list.
  if (!request) return {};
  return impl->search(*request);
}

std::string DictSearch::KANJI_SVG::vector_graphics_for_code_point(std::uint32_t cp) const {
  VELRA_TIMED_AS("vector_graphics_for_code_point");
  return impl->svg_by_cp(cp);
}

std::vector<std::string> DictSearch::KANJI_SVG::radical_list_by_code_point(std::uint32_t cp) const {
  VELRA_TIMED_AS("radical_list_by_code_point");
  return impl->radicals_by_cp(cp);
}

// The four below are timed by the implementation alone.

StrokePaths DictSearch::KANJI_SVG::stroke_paths_for_code_point(std::uint32_t cp) const {
  return impl->stroke_paths_by_cp(cp);
}

std::vector<std::string> DictSearch::KANJI_SVG::components_for_code_point(std::uint32_t cp) const {
  return impl->components_by_cp(cp);
}

std::vector<PlacedComponent> DictSearch::KANJI_SVG::placed_components_for_code_point(
    std::uint32_t cp) const {
  return impl->placed_components_by_cp(cp);
}

std::vector<RadicalStrokeAnswer> DictSearch::KANJI_SVG::radical_stroke_answers_for_code_point(
    std::uint32_t cp) const {
  return impl->radical_stroke_answers_by_cp(cp);
}

}  // namespace Search
