// Kanji strokes: the flattened strokes of one kanji, built from its KanjiVG
// path texts and stroke types in stroke order.
#pragma once

#include <string>
#include <vector>

#include "razudud/reading_aids/svg_path.h"
#include "velra_export.h"

namespace Razudud {

struct KanjiStroke {
  std::vector<StrokePoint> points;  // from the stroke's start point
  std::string type;                 // KanjiVG stroke type, may be empty
};

// One stroke per usable path; an unusable path is left out, and each stroke
// keeps the type at its own path's index (empty when the list is shorter).
VELRA_API std::vector<KanjiStroke> buildKanjiStrokes(const std::vector<std::string>& paths,
                                                     const std::vector<std::string>& types,
                                                     int segmentsPerCurve);

}  // namespace Razudud
