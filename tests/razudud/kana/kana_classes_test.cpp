/*
 * Pins which code points belong to each character class and how single characters and whole
 * strings move between hiragana and katakana. The class tests call the predicates through function
 * pointers, so one loop can run them all over strings of accepted and rejected characters. Another
 * test reads call counts from the metrics, which are shared by the whole process and so must be
 * reset first.
 */
#include "razudud/kana/kana_classes.h"

#include <string>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "support/timed_calls.h"

namespace K = KanaProc;

namespace {

std::uint64_t callsOf(const char* name) { return velra_test::timedCalls(name); }

using Predicate = bool (*)(char32_t);

// One predicate with the characters it must accept and those it must reject; the name serves only
// to label failures.
struct ClassCase {
  const char* name;
  Predicate test;
  std::u32string yes;
  std::u32string no;
};

TEST(KanaClasses, RangeEdges) {
  // Each row places the first and last members of a range in the accepted string and their outer
  // neighbours in the rejected one. Common kanji end at U+9FBF, so U+9FC0 is refused; U+4DC0 to
  // U+4DFF lies between the rare and common ranges and belongs to neither. The mark U+3005 counts
  // as punctuation and not as kanji. Small っ, ヮ, ヵ and ヶ are not komoji.
  const ClassCase cases[] = {
      {"isJCommonKanji", K::isJCommonKanji, U"\u4E00\u9FBF日本", std::u32string(U"\u4DFF\u9FC0\u3005\uF900\uFAFF") + U'\U00020000'},
      {"isJRareKanji", K::isJRareKanji, U"\u3400\u4DBF", U"\u33FF\u4DC0\u4E00"},
      {"isJKanji", K::isJKanji, U"\u3400\u4DBF\u4E00\u9FBF語", std::u32string(U"\u4DC0\u9FC0\u3005\uF900\uFAFF") + U'\U00020000' + U'\U0002A6DF'},
      {"isJKatakana", K::isJKatakana, U"\u30A0\u30FB\u30FCアヴヶ\u30FF", U"\u309F\u3100\uFF66\uFF9D"},
      {"isJHiragana", K::isJHiragana, U"\u3040\u309B\u309C\u309D\u309E\u309Fあゖ", U"\u303F\u30A0ア"},
      {"isJPunctuation", K::isJPunctuation, U"\u3000\u3001\u3002\u3005\u303F", U"\u2FFF\u3040\uFF01"},
      {"isLatinPunctuation", K::isLatinPunctuation, U" !/:@[`{~\u2000\u2014\u206F", U"09AZaz\u007F\u00A0\u3001\u2070\x1F"},
      {"isCyrillic", K::isCyrillic, U"\u0400\u0401ЖжЯя\u04FF", U"\u03FF\u0500a"},
      {"isLatin", K::isLatin, U"AZazQq", U"\u0040\u005B\u0060\u007B\u00E9\u00C0\u00C1\u0141\u0161\u0179\u017A09"},
      {"isKomoji", K::isKomoji, U"ぁぃぅぇぉゃゅょァィゥェォャュョ", U"っッゎヮヵヶゕゖあアやヤ"},
  };
  for (auto const& c : cases) {
    for (char32_t ch : c.yes) EXPECT_TRUE(c.test(ch)) << c.name << " U+" << std::hex << unsigned(ch);
    for (char32_t ch : c.no) EXPECT_FALSE(c.test(ch)) << c.name << " U+" << std::hex << unsigned(ch);
  }
}

TEST(KanaClasses, ValuesBeyondUnicodeAreInNoClass) {
  const Predicate all[] = {K::isJCommonKanji, K::isJRareKanji, K::isJKanji, K::isJKatakana,
                           K::isJHiragana,    K::isJPunctuation, K::isLatinPunctuation,
                           K::isCyrillic,     K::isLatin,       K::isKomoji};
  // Several of these values look valid once cut to 16 bits: 0x80004E00 ends in 4E00, a common
  // kanji, and 0x100041 ends in 0041, the letter A. A predicate that narrowed its argument would
  // accept them.
  for (char32_t c : {char32_t{0x110000}, char32_t{0x80004E00}, char32_t{0xFFFFFFFF}, char32_t{0x100041},
                     char32_t{0x100061}})
    for (Predicate p : all) EXPECT_FALSE(p(c)) << std::hex << unsigned(c);
}

TEST(KanaClasses, KomojiIsExactlySixteenCodePoints) {
  int count = 0;
  // Each true result adds one. The count of 16 equals the accepted characters in the isKomoji row
  // above, eight per script, so together the two tests fix the exact set.
  for (char32_t c = 0; c < 0x10000; ++c) count += K::isKomoji(c);
  EXPECT_EQ(count, 16);
}

TEST(KanaClasses, EachPredicateRecordsOnItsSiteAndKanjiOnUpToThree) {
  // Earlier calls to these predicates would otherwise be counted too. After the reset, 日 costs one
  // common test, and U+3400 fails the common test and goes on to the rare one: two common calls,
  // one rare.
  Velra::Metrics::reset();
  K::isJKanji(U'日');  // common: the rare test is not made
  K::isJKanji(U'\u3400');
  K::isLatin(U'a');
  EXPECT_EQ(callsOf("isJKanji"), 2u);
  EXPECT_EQ(callsOf("isJCommonKanji"), 2u);
  EXPECT_EQ(callsOf("isJRareKanji"), 1u);
  EXPECT_EQ(callsOf("isLatin"), 1u);
}

TEST(KanaCase, CodePoints) {
  struct Case {
    char32_t in;
    char32_t hiragana;  // katakanaToHiragana(in)
    char32_t katakana;  // hiraganaToKatakana(in)
  };
  // Only characters with a partner at a distance of 0x60 move, such as ァ U+30A1 and ぁ U+3041, up
  // to ヶ and ゖ. ヷ and ヺ stay, as do the iteration marks, the middle dot and the long mark.
  const Case cases[] = {
      {U'ア', U'あ', U'ア'}, {U'ァ', U'ぁ', U'ァ'}, {U'ヴ', U'ゔ', U'ヴ'}, {U'ヵ', U'ゕ', U'ヵ'},
      {U'ヶ', U'ゖ', U'ヶ'}, {U'ン', U'ん', U'ン'}, {U'\u30A0', U'\u30A0', U'\u30A0'},
      {U'ヷ', U'ヷ', U'ヷ'}, {U'ヺ', U'ヺ', U'ヺ'}, {U'・', U'・', U'・'}, {U'ー', U'ー', U'ー'},
      {U'ヽ', U'ヽ', U'ヽ'}, {U'ヾ', U'ヾ', U'ヾ'}, {U'あ', U'あ', U'ア'}, {U'ぁ', U'ぁ', U'ァ'},
      {U'ゔ', U'ゔ', U'ヴ'}, {U'ゖ', U'ゖ', U'ヶ'}, {U'ゝ', U'ゝ', U'ゝ'}, {U'ゞ', U'ゞ', U'ゞ'},
      {U'\u3099', U'\u3099', U'\u3099'}, {U'\u309B', U'\u309B', U'\u309B'}, {U'\u3040', U'\u3040', U'\u3040'},
      {U'a', U'a', U'a'}, {U'日', U'日', U'日'},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(K::katakanaToHiragana(c.in), c.hiragana) << std::hex << unsigned(c.in);
    EXPECT_EQ(K::hiraganaToKatakana(c.in), c.katakana) << std::hex << unsigned(c.in);
  }
  // Every hiragana that moves comes back.
  for (char32_t c = 0x3041; c <= 0x3096; ++c) EXPECT_EQ(K::katakanaToHiragana(K::hiraganaToKatakana(c)), c);
}

TEST(KanaCase, Strings) {
  struct Case {
    std::string in, hiragana, katakana;
  };
  // Malformed UTF-8 empties the whole result: in the last row even the valid かな before the cut-off
  // sequence is lost. The long mark stays in hiragana, as in こーひー.
  const Case cases[] = {
      {"カタカナとひらがな, abc", "かたかなとひらがな, abc", "カタカナトヒラガナ, abc"},
      {"", "", ""},
      {"コーヒー・ブレイク", "こーひー・ぶれいく", "コーヒー・ブレイク"},
      {"ヴァイオリンとゔぁいおりん", "ゔぁいおりんとゔぁいおりん", "ヴァイオリントヴァイオリン"},
      {"東京タワーへ行きます。", "東京たわーへ行きます。", "東京タワーヘ行キマス。"},
      {std::string("\xC0\x80"), "", ""},
      {std::string("かな\xE3\x81"), "", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(K::katakanaToHiragana(c.in), c.hiragana) << c.in;
    EXPECT_EQ(K::hiraganaToKatakana(c.in), c.katakana) << c.in;
  }
}

}  // namespace
