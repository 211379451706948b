/*
 * Finds a spot for the number of each stroke in a kanji drawing, close to where the stroke starts
 * but clear of strokes and other labels. LabelPlacer works in stroke order and tries points on
 * rings around the start, rating each by its free space. The first ring with a fitting point
 * decides; failing that, the roomiest point seen is used, or else a point behind the start. Since
 * each label is measured against those already placed, the order of the strokes affects the
 * result.
 */
#include "razudud/reading_aids/stroke_numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "razudud/reading_aids/stroke_point_ops.h"

namespace Razudud {

namespace {

constexpr float kAreaSize = 109.0f;  // KanjiVG's drawing square
constexpr float kMinLabelRadius = 0.5f;
constexpr float kStrokeGap = 1.5f;   // free space between a label and a stroke
constexpr float kRingGap = 1.0f;
constexpr float kMinDirectionDistanceSq = 9.0f;
constexpr std::array<float, 3> kRingFactors = {1.0f, 1.5f, 2.2f};
constexpr int kCandidatesPerRing = 24;
constexpr float kTwoPi = 6.2831855f;
constexpr float kFar = 1e9f;

float distanceToSegment(StrokePoint w, StrokePoint a, StrokePoint b) {
  const StrokePoint ab = b - a;
  const float lengthSq = dot(ab, ab);
  // Two equal points would otherwise lead to a division by zero below.
  if (lengthSq == 0.0f) return length(w - a);
  // The clamp keeps the nearest point on the segment itself, not on the line running on past its
  // ends.
  const float t = std::clamp(dot(w - a, ab) / lengthSq, 0.0f, 1.0f);
  return length(w - (a + ab * t));
}

float distanceToStroke(StrokePoint w, const std::vector<StrokePoint>& points) {
  // A single point forms no segment, so the loop would report it as far away.
  if (points.size() == 1) return length(w - points[0]);
  float best = kFar;
  for (std::size_t i = 1; i < points.size(); ++i)
    best = std::min(best, distanceToSegment(w, points[i - 1], points[i]));
  return best;
}

// Unit vector in which the stroke sets off; zero when it never leaves the
// neighbourhood of its start.
StrokePoint startDirection(const std::vector<StrokePoint>& points) {
  const StrokePoint start = points.front();
  for (const StrokePoint& p : points) {
    const StrokePoint offset = p - start;
    // The threshold is a squared distance, so points within 3 units of the start are passed over.
    // It also keeps length(offset) from being zero.
    if (dot(offset, offset) >= kMinDirectionDistanceSq) return offset * (1.0f / length(offset));
  }
  return {0.0f, 0.0f};
}

class LabelPlacer {
 public:
  LabelPlacer(const std::vector<KanjiStroke>& strokes, float radius)
      : strokes_(strokes), radius_(radius) {}

  std::vector<StrokePoint> run() {
    // clearance() reads labels_ while it grows, so a label sees only those before it. A stroke
    // without points still gets an entry, which keeps labels and strokes on the same index.
    labels_.reserve(strokes_.size());
    for (const KanjiStroke& stroke : strokes_)
      labels_.push_back(stroke.points.empty() ? StrokePoint{0.0f, 0.0f} : place(stroke.points));
    // This empties the member, so a placer serves for one run.
    return std::move(labels_);
  }

 private:
  bool insideArea(StrokePoint w) const {
    const float high = kAreaSize - radius_;
    return w.x >= radius_ && w.x <= high && w.y >= radius_ && w.y <= high;
  }

  float clearance(StrokePoint w) const {
    float nearest = kFar;
    for (const KanjiStroke& stroke : strokes_)
      if (!stroke.points.empty()) nearest = std::min(nearest, distanceToStroke(w, stroke.points));
    // A negative result means too close. With radius 4, a stroke 7 away leaves 7 - 4 - 1.5 = 1.5.
    float free = (nearest - radius_) - kStrokeGap;
    for (const StrokePoint& label : labels_) free = std::min(free, length(w - label) - 2.0f * radius_);
    return free;
  }

  StrokePoint place(const std::vector<StrokePoint>& points) {
    const StrokePoint start = points.front();
    const StrokePoint direction = startDirection(points);
    // Radius 4 gives 6.5, so the rings lie at 6.5, 9.75 and 14.3 from the start.
    const float baseRadius = (radius_ + kStrokeGap) + kRingGap;
    bool haveFallback = false;
    float fallbackClearance = -kFar;
    StrokePoint fallback;
    for (float factor : kRingFactors) {
      const float ring = baseRadius * factor;
      bool haveBest = false;
      float bestScore = -kFar;
      StrokePoint best;
      for (int j = 0; j < kCandidatesPerRing; ++j) {
        const float theta = (static_cast<float>(j) * kTwoPi) / static_cast<float>(kCandidatesPerRing);
        const StrokePoint w{start.x + ring * std::cos(theta), start.y + ring * std::sin(theta)};
        if (!insideArea(w)) continue;
        const float free = clearance(w);
        // The fallback is tracked over all rings and also takes points that are too close, unlike
        // best, which holds only fitting ones.
        if (free > fallbackClearance) {
          fallbackClearance = free;
          fallback = w;
          haveFallback = true;
        }
        if (free < 0.0f) continue;
        // Prefer the side away from where the stroke heads, room up to one
        // radius, and the inner rings.
        const float score = -(dot(w - start, direction) / ring) * radius_ +
                            2.0f * std::min(radius_, free) - 2.0f * radius_ * (factor - 1.0f);
        if (score > bestScore) {
          bestScore = score;
          best = w;
          haveBest = true;
        }
      }
      // Outer rings are tried only when no point on this one fits.
      if (haveBest) return best;
    }
    if (haveFallback) return fallback;
    // Reached only if no ring point lay inside the area. A zero direction leaves the start itself,
    // and the clamp then pulls the point inwards.
    const StrokePoint behind = start - direction * (radius_ + kStrokeGap);
    return {clampToArea(behind.x), clampToArea(behind.y)};
  }

  // Not std::clamp, which needs its low bound to be no higher than the high one; a radius above
  // half the area breaks that, and here the upper limit then wins.
  float clampToArea(float v) const { return std::min(kAreaSize - radius_, std::max(radius_, v)); }

  const std::vector<KanjiStroke>& strokes_;
  float radius_;
  std::vector<StrokePoint> labels_;
};

}  // namespace

std::vector<StrokePoint> placeStrokeNumbers(const std::vector<KanjiStroke>& strokes, float labelRadius) {
  return LabelPlacer(strokes, std::max(kMinLabelRadius, labelRadius)).run();
}

}  // namespace Razudud
