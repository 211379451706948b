// The answers of the KanjiVG graphics search: a kanji's strokes, its placed
// components and the strokes that draw each of its radicals.
#pragma once

#include <string>
#include <vector>

namespace Search {

// One item per stroke in both lists, in stroke order.
struct StrokePaths {
  std::vector<std::string> d;     // SVG path data
  std::vector<std::string> type;  // KanjiVG stroke type
};

struct PlacedComponent {
  std::string element;
  std::string position;
  bool isRadical = false;  // the group has a radical type
};

struct RadicalStrokeAnswer {
  std::string element;       // the radical's character
  std::string radical;       // its type: "general", "tradit", "nelson", ...
  std::vector<int> strokes;  // zero-based stroke indices, ascending and unique
};

}  // namespace Search
