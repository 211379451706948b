/*
 * Flattens the SVG path of each stroke into points and pairs it with its type, leaving out paths
 * that yield no points.
 */
#include "razudud/reading_aids/kanji_strokes.h"

namespace Razudud {

std::vector<KanjiStroke> buildKanjiStrokes(const std::vector<std::string>& paths,
                                           const std::vector<std::string>& types,
                                           int segmentsPerCurve) {
  std::vector<KanjiStroke> strokes;
  strokes.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::vector<StrokePoint> points = flattenSvgPath(paths[i], segmentsPerCurve);
    if (points.empty()) continue;
    // The type is looked up by path index, so a skipped path does not shift the types of later
    // strokes.
    strokes.push_back({std::move(points), i < types.size() ? types[i] : std::string()});
  }
  return strokes;
}

}  // namespace Razudud
