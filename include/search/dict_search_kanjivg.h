// Search::DictSearch::KANJI_SVG: the front end of the KanjiVG graphics
// search, every answer keyed by the kanji's code point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "search/kanji_graphics.h"
#include "search/search_request.h"
#include "velra_export.h"

namespace Search {

class GraphicsSearch;

class VELRA_API DictSearch::KANJI_SVG {
 public:
  explicit KANJI_SVG(Razudud::CorpusBase* corpus);
  ~KANJI_SVG();
  KANJI_SVG(const KANJI_SVG&) = delete;
  KANJI_SVG& operator=(const KANJI_SVG&) = delete;

  // Always empty: no strategy of this search finds anything.
  std::vector<std::uint32_t> search(std::unique_ptr<SearchRequest> request) const;
  // The stored SVG document as base64 text; empty when absent.
  std::string vector_graphics_for_code_point(std::uint32_t cp) const;
  // Always empty.
  std::vector<std::string> radical_list_by_code_point(std::uint32_t cp) const;
  // From the stroke table, else read from the stored SVG.
  StrokePaths stroke_paths_for_code_point(std::uint32_t cp) const;
  // The elements of the kanji's groups without the kanji itself.
  std::vector<std::string> components_for_code_point(std::uint32_t cp) const;
  // The top-level components with their positions.
  std::vector<PlacedComponent> placed_components_for_code_point(std::uint32_t cp) const;
  // The strokes of each radical, "general" answers first.
  std::vector<RadicalStrokeAnswer> radical_stroke_answers_for_code_point(std::uint32_t cp) const;

 private:
  CorpusBound<GraphicsSearch> impl;
};

}  // namespace Search
