// SVG path flattening: turns the path data of one KanjiVG stroke (a moveto
// followed by cubic curves) into a polyline in KanjiVG's 109-unit square.
#pragma once

#include <string_view>
#include <vector>

#include "velra_export.h"

namespace Razudud {

struct StrokePoint {
  float x = 0.0f;
  float y = 0.0f;
};

// Points from the moveto on, `segmentsPerCurve` points per curve. Empty when
// the path cannot be used as a whole (a command other than M, C and S, a
// second moveto, a malformed or missing number, a lone moveto).
VELRA_API std::vector<StrokePoint> flattenSvgPath(std::string_view pathData, int segmentsPerCurve);

}  // namespace Razudud
