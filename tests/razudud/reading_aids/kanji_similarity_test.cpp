/*
 * Checks a similarity score for two kanji, built from the components they share and their stroke
 * counts, and the ranking that sorts candidates by that score. The first table fixes single
 * scores; the second compares one target with five candidates under varying limits and minimum
 * scores.
 */
#include "razudud/reading_aids/kanji_similarity.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Razudud::KanjiComponents;
using Razudud::kanjiSimilarity;
using Razudud::mostSimilarKanji;

TEST(KanjiSimilarity, Scores) {
  struct Case {
    std::string label;
    KanjiComponents a, b;
    float score;
  };
  // The expected scores are the shared components divided by the union, repetitions included: x,
  // x, x against x gives 1/3. Two known stroke counts then scale this by 1 minus a tenth of their
  // difference, but by no less than 0.2, so 10 and 12 strokes give 1/3 * 0.8. A count of 0 leaves
  // the score unscaled. The extreme counts differ by more than a 32-bit int can hold.
  const Case cases[] = {
      {"one of three shared", {1, {"x", "y"}, 5}, {2, {"x", "z"}, 5}, 1.0f / 3.0f},
      {"two strokes apart", {1, {"x", "y"}, 10}, {2, {"x", "z"}, 12}, 1.0f / 3.0f * 0.8f},
      {"repetitions count", {1, {"x", "x", "x"}, 0}, {2, {"x"}, 0}, 1.0f / 3.0f},
      {"identical multisets", {1, {"口", "木", "口"}, 7}, {2, {"木", "口", "口"}, 7}, 1.0f},
      {"missing stroke count", {1, {"口", "木"}, 0}, {2, {"木", "口"}, 9}, 1.0f},
      {"far apart in strokes", {1, {"x"}, 5}, {2, {"x"}, 20}, 0.2f},
      {"eight strokes apart", {1, {"x"}, 20}, {2, {"x"}, 12}, 0.2f},
      {"same code point", {0x6728, {"木"}, 4}, {0x6728, {"木"}, 4}, 0.0f},
      {"no components", {1, {}, 4}, {2, {"木"}, 4}, 0.0f},
      {"nothing shared", {1, {"a"}, 4}, {2, {"b"}, 4}, 0.0f},
      {"byte-wise names", {1, {"日"}, 4}, {2, {"日 "}, 4}, 0.0f},
      {"extreme counts", {1, {"x"}, std::numeric_limits<std::int32_t>::min()},
       {2, {"x"}, std::numeric_limits<std::int32_t>::max()}, 0.2f},
  };
  for (auto const& c : cases) {
    EXPECT_FLOAT_EQ(kanjiSimilarity(c.a, c.b), c.score) << c.label;
    EXPECT_FLOAT_EQ(kanjiSimilarity(c.b, c.a), c.score) << c.label << " (swapped)";
  }
}

TEST(MostSimilarKanji, RanksFiltersAndLimits) {
  using Entries = std::vector<Razudud::KanjiSimilarityEntry>;
  // Stroke counts of 0 keep the stroke factor out, so components alone decide: 0x53E3 shares 4 out
  // of a union of 5, giving 0.8.
  const KanjiComponents target{0x4F11, {"a", "b", "c", "d"}, 0};
  const std::vector<KanjiComponents> candidates = {
      {0x6728, {"a", "b"}, 0},            // 0.5
      {0x4E00, {"c", "d"}, 0},            // 0.5
      {0x53E3, {"a", "b", "c", "d", "e"}, 0},  // 0.8
      {0x4F11, {"a", "b", "c", "d"}, 0},  // the target itself: 0
      {0x65E5, {"z"}, 0},                 // 0
  };
  // An ordered comparison with NaN is false, so no score can reach this minimum.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string label;
    std::size_t limit;
    float minScore;
    Entries expected;
  };
  const Case cases[] = {
      {"ties by smaller code point", 10, 0.1f, {{0x53E3, 0.8f}, {0x4E00, 0.5f}, {0x6728, 0.5f}}},
      {"limit", 2, 0.1f, {{0x53E3, 0.8f}, {0x4E00, 0.5f}}},
      {"limit zero", 0, 0.0f, {}},
      {"minimum is inclusive", 10, 0.5f, {{0x53E3, 0.8f}, {0x4E00, 0.5f}, {0x6728, 0.5f}}},
      {"minimum above all", 10, 0.9f, {}},
      {"minimum zero keeps everyone, target included", 10, 0.0f,
       {{0x53E3, 0.8f}, {0x4E00, 0.5f}, {0x6728, 0.5f}, {0x4F11, 0.0f}, {0x65E5, 0.0f}}},
      {"NaN minimum keeps nothing", 10, nan, {}},
  };
  for (auto const& c : cases) {
    const auto got = mostSimilarKanji(target, candidates, c.limit, c.minScore);
    // Ends the test on a size mismatch, as the loop below indexes expected by positions in got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.label;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.expected[i].first) << c.label << " #" << i;
      EXPECT_FLOAT_EQ(got[i].second, c.expected[i].second) << c.label << " #" << i;
    }
  }
  EXPECT_TRUE(mostSimilarKanji(target, {}, 5, 0.0f).empty());
}

}  // namespace
