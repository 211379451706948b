// Stroke numbers: a place for each stroke's number label near its start,
// clear of all strokes and of the labels placed before it.
#pragma once

#include <vector>

#include "razudud/reading_aids/kanji_strokes.h"
#include "velra_export.h"

namespace Razudud {

// One label centre per stroke, in stroke order, inside KanjiVG's 109-unit
// square; labelRadius below 0.5 is taken as 0.5. A stroke without points
// gets (0, 0).
VELRA_API std::vector<StrokePoint> placeStrokeNumbers(const std::vector<KanjiStroke>& strokes,
                                                      float labelRadius);

}  // namespace Razudud
