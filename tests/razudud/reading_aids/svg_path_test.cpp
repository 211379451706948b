#include "razudud/reading_aids/svg_path.h"

#include <clocale>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/comma_locale.h"
#include "support/kanjivg_sample.h"
#include "support/temp_dir.h"

namespace {

using Razudud::flattenSvgPath;
using Razudud::StrokePoint;

void expectPoints(const std::vector<StrokePoint>& got, const std::vector<StrokePoint>& want,
                  const std::string& label) {
  ASSERT_EQ(got.size(), want.size()) << label;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << label << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << label << " point " << i;
  }
}

TEST(FlattenSvgPath, UsablePaths) {
  struct Case {
    std::string path;
    int segments;
    std::vector<StrokePoint> points;
  };
  const Case cases[] = {
      // The cubic at t = 0.25, 0.5, 0.75 and 1, worked out by hand.
      {"M10,20 C10,30 20,30 20,40", 4,
       {{10, 20}, {11.5625f, 25.9375f}, {15, 30}, {18.4375f, 34.0625f}, {20, 40}}},
      // A relative moveto starts from (0, 0).
      {"m1,2 c0,0 0,0 1,1", 1, {{1, 2}, {2, 3}}},
      // Six more numbers after a curve draw another curve of the same kind.
      {"M0,0 C1,1 2,2 3,3 4,4 5,5 6,6", 1, {{0, 0}, {3, 3}, {6, 6}}},
      {"M1,1 c1,1 2,2 3,3 1,1 2,2 3,3", 1, {{1, 1}, {4, 4}, {7, 7}}},
      // S after the moveto: the first control point is the current point.
      {"M0,0 S10,0 10,10", 2, {{0, 0}, {5, 1.25f}, {10, 10}}},
      // S after a curve mirrors its second control point (10,10) in (10,0);
      // a relative s does not offset the mirrored point.
      {"M0,0 C0,10 10,10 10,0 S20,-10 20,0", 2, {{0, 0}, {5, 7.5f}, {10, 0}, {15, -7.5f}, {20, 0}}},
      {"M0,0 C0,10 10,10 10,0 s10,-10 10,0", 2, {{0, 0}, {5, 7.5f}, {10, 0}, {15, -7.5f}, {20, 0}}},
      // The relative form right after the moveto.
      {"M0,0 s10,0 10,10", 2, {{0, 0}, {5, 1.25f}, {10, 10}}},
      // Numbers run together by a second point or a sign, and a plus sign.
      {"M1.5.5c0,0 0,0 1-1", 1, {{1.5f, 0.5f}, {2.5f, -0.5f}}},
      {"M+1,+2C+1,+2+1,+2+3,+4", 1, {{1, 2}, {3, 4}}},
      // Trailing separators are fine.
      {"M0,0 C1,1 2,2 3,3 ,\n", 1, {{0, 0}, {3, 3}}},
      // A real KanjiVG stroke (休, stroke 1), one segment per curve.
      {"M35,16.5c0.25,1.75,0.25,4.25-0.88,6.8C28.91,35.01,22.37,46.02,10.5,60.29", 1,
       {{35, 16.5f}, {34.12f, 23.3f}, {10.5f, 60.29f}}},
  };
  for (auto const& c : cases) expectPoints(flattenSvgPath(c.path, c.segments), c.points, c.path);
}

TEST(FlattenSvgPath, UnusablePathsGiveNothing) {
  struct Case {
    std::string path;
    int segments;
  };
  const Case cases[] = {
      {"", 4},
      {"M10,20 C10,30 20,30 20,40", 0},
      {"M10,20 C10,30 20,30 20,40", -3},
      {"M10,20", 4},                                  // a lone moveto
      {"M0,0 L10,10", 4},                             // only M, C and S are drawn
      {"M0,0 C1,1 2,2 3,3 Z", 4},
      {"M0,0 C1,1 2,2 3,3 l1,1", 4},
      {"M0,0 Q1,1 2,2", 4},
      {"M0,0 H10", 4},
      {"M1e2,0 C1,1 2,2 3,3", 4},                     // no exponents
      {"M1E2,0 C1,1 2,2 3,3", 4},
      {"M0,0 C1,1 2,2 3,3 M4,4 C5,5 6,6 7,7", 4},     // a second moveto
      {"M0,0 1,1 C1,1 2,2 3,3", 4},                   // a repeated moveto
      {"0,0 C1,1 2,2 3,3", 4},                        // numbers before any command
      {"C1,1 2,2 3,3", 4},                            // a curve before the moveto
      {"M0,0 C1,1 2,2", 4},                           // the text ends inside a curve
      {"M0,0 C1,1 2,2 3,3 4", 4},
      {"M0,0 S1,1", 4},
      {"M0,0 C1,1 2,2 3,3 #", 4},
      {std::string("M0,0 C1,1 2,2 3,3\0", 18), 4},    // a NUL byte repeats the curve
      {"M0,0 C1,1 2,2 ..3,3", 4},
      {"M1" + std::string(40, '0') + ",0 C1,1 2,2 3,3", 4},  // beyond float range
  };
  for (auto const& c : cases) EXPECT_TRUE(flattenSvgPath(c.path, c.segments).empty()) << c.path;
}

TEST(FlattenSvgPath, AbsurdSegmentCountIsRefusedNotAllocated) {
  EXPECT_TRUE(flattenSvgPath("M0,0 C1,1 2,2 3,3", INT_MAX).empty());
  EXPECT_EQ(flattenSvgPath("M0,0 C1,1 2,2 3,3", 1000).size(), 1001u);
}

// Every real KanjiVG stroke is usable, and flattening finer only adds points
// between the ends of the curves.
TEST(FlattenSvgPath, RealKanjiVgStrokes) {
  const auto files = velra_test::kanjiVgSampleFiles();
  ASSERT_EQ(files.size(), 14u);
  std::size_t strokes = 0;
  for (auto const& file : files) {
    const auto svg = velra_test::readKanjiVgStrokes(file);
    ASSERT_FALSE(svg.paths.empty()) << file;
    for (auto const& path : svg.paths) {
      const auto coarse = flattenSvgPath(path, 1);
      const auto fine = flattenSvgPath(path, 8);
      ASSERT_GE(coarse.size(), 2u) << path;
      ASSERT_EQ(fine.size(), 1 + 8 * (coarse.size() - 1)) << path;
      for (std::size_t i = 0; i < coarse.size(); ++i) {
        EXPECT_NEAR(fine[i * 8].x, coarse[i].x, 1e-4f) << path;
        EXPECT_NEAR(fine[i * 8].y, coarse[i].y, 1e-4f) << path;
      }
      for (auto const& p : fine) {
        EXPECT_TRUE(p.x > -5 && p.x < 114 && p.y > -5 && p.y < 114) << path;
      }
      ++strokes;
    }
  }
  EXPECT_EQ(strokes, 104u);
}

// A host running in a comma-decimal locale must get the same points.
TEST(FlattenSvgPath, SamePointsInACommaDecimalLocale) {
  std::vector<std::string> paths;
  for (auto const& file : velra_test::kanjiVgSampleFiles())
    for (auto const& path : velra_test::readKanjiVgStrokes(file).paths) paths.push_back(path);
  ASSERT_FALSE(paths.empty());
  std::vector<std::vector<StrokePoint>> expected;
  for (auto const& path : paths) expected.push_back(flattenSvgPath(path, 6));

  velra_test::TempDir dir;
  if (!velra_test::useCommaDecimalLocale(dir))
    GTEST_SKIP() << "no comma-decimal locale can be made; svg_number_test covers the parser";
  EXPECT_EQ(std::strtof("10.5", nullptr), 10.0f) << "the locale really reads commas";
  for (std::size_t i = 0; i < paths.size(); ++i) expectPoints(flattenSvgPath(paths[i], 6), expected[i], paths[i]);
  velra_test::restoreCLocale();
}

}  // namespace
