/*
 * Exercises the random drill texts: the syllable lists they draw from, the split between the two
 * scripts, and the limits on the arguments. The draws are random, so the tests repeat them and
 * check properties that must hold for any outcome instead of fixed texts. Drawn syllables are
 * pointers into the shared lists, which lets a test tell by address which list one came from. Bad
 * arguments have two outcomes: a zero count or a bad share gives empty text and a debug line,
 * while a count above the limit throws.
 */
#include "razudud/kana/kana_drill.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "razudud/kana/drill_syllables.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace K = KanaProc;

namespace {

// Compares addresses, not text, so it holds only for a pointer to an element of this very list; a
// copy of the same syllable would fail.
bool inList(std::u32string const* s, std::vector<std::u32string> const& list) {
  return s >= list.data() && s < list.data() + list.size();
}

TEST(KanaDrill, SyllableLists) {
  ASSERT_EQ(K::hiraganaSyllables.size(), 76u);
  ASSERT_EQ(K::katakanaSyllables.size(), 71u);
  EXPECT_EQ(K::hiraganaSyllables.front(), U"や");
  EXPECT_EQ(K::hiraganaSyllables.back(), U"ん");
  EXPECT_EQ(K::hiraganaSyllables[19], U"んあ");
  EXPECT_EQ(K::katakanaSyllables.front(), U"ヤ");
  EXPECT_EQ(K::katakanaSyllables.back(), U"ン");
  std::vector<std::u32string> singles;
  // Taking the single kana in list order lets index i pair each with its katakana counterpart
  // below. The five entries left out, 76 - 71, are longer, such as んあ.
  for (auto const& s : K::hiraganaSyllables)
    if (s.size() == 1) singles.push_back(s);
  ASSERT_EQ(singles.size(), 71u);
  for (std::size_t i = 0; i < singles.size(); ++i) {
    EXPECT_EQ(K::hiraganaToKatakana(singles[i][0]), K::katakanaSyllables[i][0]) << i;
    EXPECT_FALSE(K::isKomoji(singles[i][0]));
  }
  EXPECT_EQ(std::set<std::u32string>(K::hiraganaSyllables.begin(), K::hiraganaSyllables.end()).size(), 76u);
  for (auto const& s : K::hiraganaSyllables) EXPECT_EQ(s.find_first_of(U"っゐゑゔ"), s.npos);
}

TEST(KanaDrill, InvalidArgumentsGiveNothing) {
  // NaN needs its own rows because every ordered comparison with it is false: a check written as
  // share < 0 or share > 1 would let it through.
  const struct {
    unsigned int count;
    float share;
  } cases[] = {
      {0, 0.5f},
      {5, -0.1f},
      {5, 1.0001f},
      {5, std::numeric_limits<float>::quiet_NaN()},
      {5, -std::numeric_limits<float>::quiet_NaN()},
      {5, std::numeric_limits<float>::infinity()},
      {5, -std::numeric_limits<float>::infinity()},
  };
  for (auto const& c : cases) {
    tinylog::Capture cap;
    EXPECT_EQ(K::generateKanaString(c.count, c.share), "") << c.share;
    EXPECT_TRUE(K::drawSyllables(c.count, c.share).empty());
    auto debug = cap.texts(tinylog::debug);
    // One line from each of the two calls above.
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[0], "Invalid arguments");
  }
  tinylog::Capture cap;
  EXPECT_EQ(K::generateRomajiString(0), "");
  EXPECT_EQ(K::generateKirijiString(0), "");
  auto debug = cap.texts(tinylog::debug);
  // A refused draw still goes through transliteration as empty text, so each call logs two lines.
  // The lines were copied before the two calls at the end of this test, which therefore do not
  // count here.
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[0], "Invalid arguments");
  EXPECT_EQ(debug[1], "Transliterate to romaji:\n''\n''\n");
  EXPECT_EQ(debug[2], "Invalid arguments");
  EXPECT_EQ(debug[3], "Transliterate to kiriji:\n''\n''\n");
  EXPECT_EQ(K::generateKanaString(5, 0.5f, 0.5f), "");
  EXPECT_EQ(K::generateKanaString(0, 0.0f, 0.0f), "");
}

// The split between the scripts, over many draws.
TEST(KanaDrill, SharesSplitTheScripts) {
  // The hiragana count is the product cut down to a whole number: 5 * 0.5 = 2.5 gives 2, and 1 *
  // 0.99 gives 0. The product must be taken in float: 100 * 0.29f rounds to exactly 29 there, but
  // in double it stays just below and would be cut to 28.
  const struct {
    unsigned int count;
    float share;
    unsigned int hiragana;
  } cases[] = {
      {5, 0.5f, 2},    {10, 0.7f, 7},  {100, 0.29f, 29}, {3, 0.3333333f, 0},
      {7, 0.0f, 0},    {7, 1.0f, 7},   {1, 1.0f, 1},     {1, 0.99f, 0},
      {1000, 0.5f, 500},
  };
  for (auto const& c : cases) {
    for (int round = 0; round < 50; ++round) {
      auto drawn = K::drawSyllables(c.count, c.share);
      ASSERT_EQ(drawn.size(), c.count);
      for (unsigned int i = 0; i < c.count; ++i) {
        // The hiragana syllables come first in the draw and the katakana fill the rest.
        bool hiragana = i < c.hiragana;
        EXPECT_TRUE(inList(drawn[i], hiragana ? K::hiraganaSyllables : K::katakanaSyllables))
            << c.count << " " << c.share << " " << i;
      }
      // The text: every katakana code point is one syllable, after all hiragana.
      std::u32string text = UnicodeConvert::toUTF32(K::generateKanaString(c.count, c.share));
      // Starting at the text's length makes the later loop cover the whole text when no katakana
      // occurs, as with a share of 1.
      std::size_t firstKatakana = text.size(), katakana = 0;
      for (std::size_t j = 0; j < text.size(); ++j)
        if (K::isJKatakana(text[j])) {
          ++katakana;
          firstKatakana = std::min(firstKatakana, j);
        }
      EXPECT_EQ(katakana, c.count - c.hiragana);
      for (std::size_t j = 0; j < firstKatakana; ++j) EXPECT_TRUE(K::isJHiragana(text[j]));
      // The text can be longer than the count, since some hiragana entries hold more than one
      // kana.
      EXPECT_GE(text.size(), c.count);
    }
  }
}

TEST(KanaDrill, NoSyllableTwiceInARowAndEveryOneDrawn) {
  for (int round = 0; round < 20; ++round) {
    // Each script gets 10000 draws, about 130 or more per syllable on average, so one that never
    // appears points to a fault in the drawing and not to chance.
    auto drawn = K::drawSyllables(20000, 0.5f);
    ASSERT_EQ(drawn.size(), 20000u);
    std::set<std::u32string const*> seen;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (i > 0) {
        // The texts are compared, and the check also covers the step from the last hiragana to the
        // first katakana.
        ASSERT_NE(*drawn[i], *drawn[i - 1]) << i;
      }
      seen.insert(drawn[i]);
    }
    EXPECT_EQ(seen.size(), 76u + 71u);
  }
  // Two draws from the same moment differ: each call seeds afresh.
  EXPECT_NE(K::generateKanaString(64, 0.5f), K::generateKanaString(64, 0.5f));
}

TEST(KanaDrill, RomajiAndCyrillicDrillsUseTheirAlphabets) {
  // The macron vowels and the apostrophe belong to the alphabet because long vowels and ん before a
  // vowel need them. Decoding to UTF-32 first makes each macron vowel one element to look up.
  const std::u32string romaji = U"abcdefghijklmnopqrstuvwxyz'āīūēō";
  for (int round = 0; round < 50; ++round) {
    std::u32string r = UnicodeConvert::toUTF32(K::generateRomajiString(200));
    ASSERT_FALSE(r.empty());
    for (char32_t c : r) EXPECT_NE(romaji.find(c), romaji.npos) << std::hex << unsigned(c);
    std::u32string k = UnicodeConvert::toUTF32(K::generateKirijiString(200));
    ASSERT_FALSE(k.empty());
    for (char32_t c : k) EXPECT_TRUE((c >= 0x430 && c <= 0x451) || c == U':') << std::hex << unsigned(c);
  }
}

}  // namespace

// A count far beyond any drill is refused before anything is reserved.
TEST(KanaDrill, CountIsBoundedByTheLongestDrill) {
  // A share of 1 draws from the list that has the longer entries, so this is the case that can
  // exceed one kana per syllable. The limit itself must still be accepted.
  std::u32string const longest =
      UnicodeConvert::toUTF32(K::generateKanaString(K::kMaxDrillSyllables, 1.0f));
  EXPECT_GE(longest.size(), std::size_t{K::kMaxDrillSyllables});
  EXPECT_LE(longest.size(), 2 * std::size_t{K::kMaxDrillSyllables});
  // The first value is the smallest one refused, and the last is the largest 32-bit unsigned
  // number, where adding to the count would wrap to a small value and slip under the limit.
  for (unsigned int count : {K::kMaxDrillSyllables + 1, 50000000u, 4294967295u}) {
    EXPECT_THROW(K::generateKanaString(count, 0.5f), std::out_of_range) << count;
    EXPECT_THROW(K::generateRomajiString(count), std::out_of_range) << count;
    EXPECT_THROW(K::generateKirijiString(count), std::out_of_range) << count;
  }
}
