// Search::GraphicsSearch: KanjiVG questions about one kanji, keyed by code
// point. Reached through Search::DictSearch::KANJI_SVG; borrows the corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/statement_cache.h"
#include "search/kanji_graphics.h"
#include "search/search_request.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class GraphicsSearch {
 public:
  explicit GraphicsSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  // Runs the request's strategies; none finds anything.
  std::vector<std::uint32_t> search(const SearchRequest& request);
  // The stored SVG text (base64), undecoded; empty when absent.
  std::string svg_by_cp(std::uint32_t cp);
  // The stroke rows in numeric stroke order; without any, the strokes of
  // the stored SVG.
  StrokePaths stroke_paths_by_cp(std::uint32_t cp);
  // Every group element, duplicates kept, less the first that is the kanji.
  std::vector<std::string> components_by_cp(std::uint32_t cp);
  // Placed groups less those that are parts of another listed component.
  std::vector<PlacedComponent> placed_components_by_cp(std::uint32_t cp);
  // Each radical with the strokes of its groups, merged by element.
  std::vector<RadicalStrokeAnswer> radical_stroke_answers_by_cp(std::uint32_t cp);
  // Always empty.
  std::vector<std::string> radicals_by_cp(std::uint32_t cp);

 private:
  Razudud::CorpusBase* corpus;
  StatementCache statements;  // every query of this search, prepared once
};

}  // namespace Search
