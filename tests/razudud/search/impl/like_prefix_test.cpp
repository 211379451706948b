#include "razudud/search/impl/like_prefix.h"

#include <gtest/gtest.h>

#include <set>

using Search::likePrefixRanges;

namespace {

std::set<std::string> lows(const std::string& pattern, std::size_t maxLetters = 3) {
  std::set<std::string> out;
  for (const auto& r : likePrefixRanges(pattern, maxLetters)) out.insert(r.low);
  return out;
}

TEST(LikePrefix, RangesCoverEverySpellingOfTheCutPrefix) {
  struct Case {
    const char* pattern;
    std::set<std::string> lows;
  };
  const Case cases[] = {
      {"たべ%", {"たべ"}},
      {"食%", {"食"}},
      {"た_る", {"た"}},
      {"%べる", {}},
      {"_べる", {}},
      {"%", {}},
      {"123%", {"123"}},
      {"to%", {"to", "tO", "To", "TO"}},
      {"eat up%", {"eat ", "eaT ", "eAt ", "eAT ", "Eat ", "EaT ", "EAt ", "EAT "}},
      {"日本a%", {"日本a", "日本A"}},
      {"cat", {"cat", "caT", "cAt", "cAT", "Cat", "CaT", "CAt", "CAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(lows(c.pattern), c.lows);
  }
  EXPECT_EQ(lows("ab%", 0), std::set<std::string>{});
}

TEST(LikePrefix, TheUpperBoundIsJustAboveEveryTextWithThePrefix) {
  auto ranges = likePrefixRanges("たべ%");  // べ is E3 81 B9
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].high, "た\xE3\x81\xBA");
  for (std::string inside : {"たべ", "たべる", "たべもの"}) {
    EXPECT_TRUE(inside >= ranges[0].low && inside < ranges[0].high) << inside;
  }
  for (std::string outside : {"たぶ", "た", "たぼ"}) {
    EXPECT_FALSE(outside >= ranges[0].low && outside < ranges[0].high) << outside;
  }
}

TEST(LikePrefix, TrailingFFBytesCarry) {
  auto ranges = likePrefixRanges("\x01\xFF%");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].high, "\x02");
  EXPECT_TRUE(likePrefixRanges("\xFF\xFF%").empty());
}

}  // namespace
