#include "razudud/reading_aids/kanji_strokes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kanjivg_sample.h"
#include "support/temp_dir.h"

namespace {

using Razudud::buildKanjiStrokes;

TEST(BuildKanjiStrokes, DropsUnusablePathsAndKeepsEachPathsType) {
  const std::vector<std::string> paths = {
      "M0,0 C1,1 2,2 3,3",
      "M0,0 L5,5",  // unusable: dropped without a gap
      "M10,10 C11,11 12,12 13,13",
      "M20,20 c1,1 2,2 3,3",
  };
  const std::vector<std::string> types = {"㇐", "㇑", "㇒"};  // shorter than the paths
  const auto strokes = buildKanjiStrokes(paths, types, 2);
  ASSERT_EQ(strokes.size(), 3u);
  EXPECT_EQ(strokes[0].type, "㇐");
  EXPECT_EQ(strokes[1].type, "㇒");  // the type of its own path, index 2
  EXPECT_EQ(strokes[2].type, "");
  EXPECT_EQ(strokes[1].points.front().x, 10.0f);
  EXPECT_EQ(strokes[2].points.back().x, 23.0f);
  for (auto const& s : strokes) EXPECT_EQ(s.points.size(), 3u);
}

TEST(BuildKanjiStrokes, EmptyInputsAndNoSegments) {
  EXPECT_TRUE(buildKanjiStrokes({}, {"㇐"}, 4).empty());
  EXPECT_TRUE(buildKanjiStrokes({"M0,0 C1,1 2,2 3,3"}, {"㇐"}, 0).empty());
  const auto untyped = buildKanjiStrokes({"M0,0 C1,1 2,2 3,3"}, {}, 4);
  ASSERT_EQ(untyped.size(), 1u);
  EXPECT_EQ(untyped[0].type, "");
}

// The real 休: six strokes with KanjiVG's own stroke types, in stroke order.
TEST(BuildKanjiStrokes, RealKanjiVgKanji) {
  const auto svg = velra_test::readKanjiVgStrokes(velra_test::fixturePath("kanjivg/sample/04f11.svg"));
  ASSERT_EQ(svg.paths.size(), 6u);
  const auto strokes = buildKanjiStrokes(svg.paths, svg.types, 5);
  ASSERT_EQ(strokes.size(), 6u);
  const std::vector<std::string> types = {"㇒", "㇑", "㇐", "㇑", "㇒", "㇏"};
  for (std::size_t i = 0; i < strokes.size(); ++i) EXPECT_EQ(strokes[i].type, types[i]);
  // Stroke 4 ("M61.43,14c0.82,0.75 …") is the long vertical of 木.
  EXPECT_NEAR(strokes[3].points.front().x, 61.43f, 1e-4f);
  EXPECT_NEAR(strokes[3].points.front().y, 14.0f, 1e-4f);
  EXPECT_NEAR(strokes[3].points.back().y, 95.5f, 1e-3f);
  // Every sample kanji keeps all its strokes.
  for (auto const& file : velra_test::kanjiVgSampleFiles()) {
    const auto kanji = velra_test::readKanjiVgStrokes(file);
    EXPECT_EQ(buildKanjiStrokes(kanji.paths, kanji.types, 3).size(), kanji.paths.size()) << file;
  }
}

}  // namespace
