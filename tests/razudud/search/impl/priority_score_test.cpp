/*
 * Checks the score of newline-separated priority tags: a tier of 0, 50 or 100 plus 49 minus the
 * lowest nf number from 1 to 48.
 */
#include "razudud/search/impl/priority_score.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PriorityScore, TierPlusBestFrequencyBand) {
  struct Case {
    std::string tags;
    unsigned int score;
  };
  // For example, ichi1 with nf05 gives 100 + (49 - 5) = 144. Tiers do not add up: four top tags
  // with nf01 give 148.
  const Case cases[] = {
      {"ichi1\nnf05", 144},
      {"news2", 50},
      {"nf-3", 0},
      {"nf", 0},
      {"gai1\nichi2", 100},
      {"", 0},
      {"spec1", 100},
      {"spec2\nnews1", 100},
      {"nf01", 48},
      {"nf1", 48},
      {"nf48", 1},
      {"nf49", 0},
      {"nf00", 0},
      {"nf10", 39},
      {"nf10x", 39},
      {"nfx10", 0},
      {"nf+5", 0},
      {"nf10\nnf02", 47},
      {"ichi1\nnews1\nspec1\ngai1\nnf01", 148},
      {"nf2147483648", 0},
      {"nf99999999999999999999", 0},
      // Tags compare whole: no trimming, no case folding.
      {"ichi1 ", 0},
      {"ICHI1", 0},
      {"ichi1\r", 0},
      {"ichi", 0},
      {"n", 0},
      {"\n\nichi2\n", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    EXPECT_EQ(Search::priorityScore(c.tags), c.score);
  }
}

}  // namespace
