/*
 * Checks searching and comparing that treat hiragana and katakana as equal, and the test for which
 * characters count as kana. The inputs are UTF-32 strings, so offsets count code points rather
 * than bytes, and npos stands for no match.
 */
#include "razudud/reading_aids/kana_fold.h"

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t npos = std::u32string_view::npos;

TEST(KanaFold, FindsKanaInsensitively) {
  struct Case {
    std::u32string haystack, needle;
    // found counts from the beginning of the haystack, not from start: い searched in いいあい from 2
    // gives 3, not 1.
    std::size_t start, found;
  };
  const Case cases[] = {
      {U"おちゃ", U"チャ", 0, 1},
      {U"オチャ", U"お", 0, 0},
      {U"いいあい", U"い", 0, 0},
      {U"いいあい", U"い", 2, 3},  // leftmost at or after start
      {U"いいあい", U"あい", 0, 2},
      {U"abc", U"", 2, 2},         // an empty needle is found at the start
      {U"abc", U"", 7, 7},
      {U"ab", U"abc", 0, npos},
      {U"abc", U"bc", 2, npos},    // start plus needle passes the end
      {U"abc", U"c", 3, npos},
      {U"かな", U"がな", 0, npos},
      {U"ゔ", U"ヴ", 0, 0},
      {U"ヷ", U"わ", 0, npos},     // ヷ has no hiragana twin
      {U"ー", U"ー", 0, 0},
  };
  for (auto const& c : cases)
    EXPECT_EQ(Razudud::findKanaInsensitive(c.haystack, c.needle, c.start), c.found);
}

TEST(KanaFold, EqualityAndClasses) {
  EXPECT_TRUE(Razudud::kanaInsensitiveEqual(U"にほん", U"ニホン"));
  EXPECT_TRUE(Razudud::kanaInsensitiveEqual(U"", U""));
  EXPECT_FALSE(Razudud::kanaInsensitiveEqual(U"にほん", U"にほ"));
  EXPECT_FALSE(Razudud::kanaInsensitiveEqual(U"日本", U"にほん"));
  for (char32_t c : {U'\u3040', U'\u309F', U'\u30A0', U'\u30FB', U'\u30FC', U'\u30FF'})
    EXPECT_TRUE(Razudud::isFuriganaKana(c));
  // U+303F and U+3100 lie directly outside the accepted U+3040 to U+30FF; half-width katakana such
  // as U+FF76 are refused too.
  for (char32_t c : {U'\u3005', U'\u303F', U'\u3100', U'日', U'a', U'\uFF76'})
    EXPECT_FALSE(Razudud::isFuriganaKana(c));
}

}  // namespace
