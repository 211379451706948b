// Vector arithmetic on stroke points, shared by path flattening and label
// placement; single precision throughout, as KanjiVG geometry is.
#pragma once

#include <cmath>

#include "razudud/reading_aids/svg_path.h"

namespace Razudud {

inline StrokePoint operator+(StrokePoint a, StrokePoint b) { return {a.x + b.x, a.y + b.y}; }
inline StrokePoint operator-(StrokePoint a, StrokePoint b) { return {a.x - b.x, a.y - b.y}; }
inline StrokePoint operator*(StrokePoint a, float k) { return {a.x * k, a.y * k}; }
inline float dot(StrokePoint a, StrokePoint b) { return a.x * b.x + a.y * b.y; }
inline float length(StrokePoint a) { return std::sqrt(dot(a, a)); }

}  // namespace Razudud
