#include "razudud/reading_aids/stroke_numbers.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "razudud/reading_aids/kanji_strokes.h"
#include "support/kanjivg_sample.h"
#include "support/temp_dir.h"

namespace {

using Razudud::KanjiStroke;
using Razudud::placeStrokeNumbers;
using Razudud::StrokePoint;

constexpr float kPi = 3.14159265f;

float distance(StrokePoint a, StrokePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

StrokePoint onRing(StrokePoint s, float radius, float degrees) {
  const float theta = degrees * kPi / 180.0f;
  return {s.x + radius * std::cos(theta), s.y + radius * std::sin(theta)};
}

void expectNear(StrokePoint got, StrokePoint want, const std::string& label) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << label;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << label;
}

// Distance from a point to a stroke's polyline, for checking clearances.
float distanceToStroke(StrokePoint w, const KanjiStroke& stroke) {
  float best = 1e9f;
  for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i) {
    StrokePoint a = stroke.points[i], b = stroke.points[i + 1];
    float abx = b.x - a.x, aby = b.y - a.y, len = abx * abx + aby * aby;
    float t = len == 0 ? 0 : std::fmax(0.0f, std::fmin(1.0f, ((w.x - a.x) * abx + (w.y - a.y) * aby) / len));
    best = std::fmin(best, distance(w, {a.x + t * abx, a.y + t * aby}));
  }
  if (stroke.points.size() == 1) best = distance(w, stroke.points[0]);
  return best;
}

TEST(PlaceStrokeNumbers, WorkedPlacements) {
  struct Case {
    std::string label;
    std::vector<KanjiStroke> strokes;
    float radius;
    std::vector<StrokePoint> labels;
  };
  const StrokePoint diagonalStart{4, 4};
  const KanjiStroke diagonal{{{4, 4}, {20, 20}}, ""};
  const Case cases[] = {
      // A stroke heading right: the label goes straight behind its start, on
      // the first ring (radius 4 + 1.5 + 1 = 6.5).
      {"horizontal", {{{{20, 50}, {80, 50}}, "㇐"}}, 4.0f, {{13.5f, 50}}},
      // Behind a diagonal stroke near the corner: the 225° candidate.
      {"diagonal alone", {diagonal}, 1.0f, {onRing(diagonalStart, 3.5f, 225)}},
      // An empty stroke's label (0, 0) counts as placed: 225° would come
      // within 2r' of it, so the clear 135° candidate wins instead.
      {"after empty", {{{}, ""}, diagonal}, 1.0f, {{0, 0}, onRing(diagonalStart, 3.5f, 135)}},
      // A radius above 54.5 leaves no room: the clamped last fallback.
      {"huge radius", {{{{20, 50}, {80, 50}}, ""}, {{{30, 30}}, ""}}, 60.0f, {{49, 49}, {49, 49}}},
  };
  for (auto const& c : cases) {
    const auto labels = placeStrokeNumbers(c.strokes, c.radius);
    ASSERT_EQ(labels.size(), c.labels.size()) << c.label;
    for (std::size_t i = 0; i < labels.size(); ++i) expectNear(labels[i], c.labels[i], c.label);
  }
}

// A stroke that never leaves 3 units around its start has no direction: the
// label only needs clearance, on the first ring.
TEST(PlaceStrokeNumbers, NoDirection) {
  const StrokePoint start{50, 50};
  const std::vector<KanjiStroke> onePoint = {{{start}, ""}};
  const std::vector<KanjiStroke> shortStroke = {{{start, {51, 51}, {52, 50}}, ""}};
  const auto a = placeStrokeNumbers(onePoint, 4.0f);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(distance(a[0], start), 6.5f, 1e-3f);
  const auto b = placeStrokeNumbers(shortStroke, 4.0f);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(distance(b[0], start), 6.5f, 1e-3f);
  EXPECT_LT(b[0].x, start.x);  // the candidates on the right come too close to the stroke
  // Without room anywhere, the last fallback is the start itself, clamped.
  const auto c = placeStrokeNumbers(onePoint, 55.0f);
  ASSERT_EQ(c.size(), 1u);
  expectNear(c[0], {54, 54}, "clamped start");
}

TEST(PlaceStrokeNumbers, RadiusBelowHalfIsHalf) {
  const std::vector<KanjiStroke> strokes = {{{{20, 50}, {80, 50}}, ""}, {{{50, 20}, {50, 80}}, ""}};
  const auto half = placeStrokeNumbers(strokes, 0.5f);
  for (float radius : {0.0f, 0.2f, -7.0f, std::nanf("")}) {
    const auto labels = placeStrokeNumbers(strokes, radius);
    ASSERT_EQ(labels.size(), half.size());
    for (std::size_t i = 0; i < labels.size(); ++i) expectNear(labels[i], half[i], std::to_string(radius));
  }
}

// Crossing lines through the start leave no clear candidate: the label goes
// to the in-area candidate farthest from the strokes (45° or 315° on the
// first ring, 22.98 units from both lines).
TEST(PlaceStrokeNumbers, NoClearCandidateTakesTheBestFallback) {
  const StrokePoint start{50, 54.5f};
  const std::vector<KanjiStroke> strokes = {
      {{start, {109, 54.5f}}, ""}, {{{0, 54.5f}, start}, ""}, {{{50, 0}, {50, 109}}, ""}};
  const auto labels = placeStrokeNumbers(strokes, 30.0f);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_NEAR(distance(labels[0], start), 32.5f, 1e-3f);
  EXPECT_NEAR(labels[0].x, 50 + 22.981f, 1e-2f);
  EXPECT_NEAR(std::fabs(labels[0].y - start.y), 22.981f, 1e-2f);
}

TEST(PlaceStrokeNumbers, EmptyList) { EXPECT_TRUE(placeStrokeNumbers({}, 4.0f).empty()); }

// On the real sample kanji every label lies in the square, and where one is
// placed clear it keeps its distance from all strokes and earlier labels.
TEST(PlaceStrokeNumbers, RealKanjiVgKanji) {
  const float radius = 4.0f;
  std::size_t clearLabels = 0, allLabels = 0;
  for (auto const& file : velra_test::kanjiVgSampleFiles()) {
    const auto svg = velra_test::readKanjiVgStrokes(file);
    const auto strokes = Razudud::buildKanjiStrokes(svg.paths, svg.types, 8);
    const auto labels = placeStrokeNumbers(strokes, radius);
    ASSERT_EQ(labels.size(), strokes.size()) << file;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_GE(labels[i].x, radius) << file;
      EXPECT_LE(labels[i].x, 109 - radius) << file;
      EXPECT_GE(labels[i].y, radius) << file;
      EXPECT_LE(labels[i].y, 109 - radius) << file;
      float clearance = 1e9f;
      for (auto const& s : strokes) clearance = std::fmin(clearance, distanceToStroke(labels[i], s) - radius - 1.5f);
      for (std::size_t j = 0; j < i; ++j) clearance = std::fmin(clearance, distance(labels[i], labels[j]) - 2 * radius);
      if (clearance >= -1e-3f) ++clearLabels;
      ++allLabels;
    }
  }
  EXPECT_EQ(allLabels, 104u);
  EXPECT_GT(clearLabels, allLabels * 3 / 4);  // dense kanji such as 鬱 may need fallbacks
}

}  // namespace
