#include "razudud/search/impl/like_prefix.h"

#include <gtest/gtest.h>

namespace {

TEST(LikePrefix, RangesOnlyForCaseFreePrefixes) {
  struct Case {
    const char* pattern;
    bool ranged;
    const char* low;
  };
  const Case cases[] = {
      {"たべ%", true, "たべ"},  {"食%", true, "食"},    {"た_る", true, "た"},
      {"%べる", false, ""},     {"_べる", false, ""},   {"eat%", false, ""},
      {"日本a%", false, ""},    {"123%", true, "123"}, {"%", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto range = Search::caseFreePrefixRange(c.pattern);
    ASSERT_EQ(range.has_value(), c.ranged);
    if (range) {
      EXPECT_EQ(range->low, c.low);
    }
  }
}

TEST(LikePrefix, TheUpperBoundIsJustAboveEveryTextWithThePrefix) {
  auto range = Search::caseFreePrefixRange("たべ%");  // べ is E3 81 B9
  ASSERT_TRUE(range);
  EXPECT_EQ(range->high, "た\xE3\x81\xBA");
  EXPECT_LT(std::string("たべる"), range->high);
  EXPECT_GE(std::string("たべる"), range->low);
  EXPECT_FALSE(std::string("たぶ") >= range->low && std::string("たぶ") < range->high);
}

TEST(LikePrefix, TrailingFFBytesCarry) {
  auto range = Search::caseFreePrefixRange("\x01\xFF%");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->high, "\x02");
  EXPECT_FALSE(Search::caseFreePrefixRange("\xFF\xFF%"));
}

}  // namespace
