/*
 * Pins the Cyrillic spellings of kana in both scripts and the lookup that leads back to kana.
 * Syllables, vowels, small kana and two-kana pairs sit in separate tables, and hiragana and
 * katakana must agree on the spelling of the same kana. Some kana share a spelling, as じ and ぢ
 * both give дзи, so kirijiToKana has to settle on one of them.
 */
#include "razudud/kana/kiriji_tables.h"

#include <gtest/gtest.h>

namespace K = KanaProc;

namespace {

std::u32string one(char32_t c) { return std::u32string(1, c); }

// ゔ and ヴ alone (ву) and the katakana ヴ pairs joined the tables, so that
// no ヴ is left in Cyrillic text.
TEST(KirijiTables, Sizes) {
  // Equal sizes support the comparison of scripts below: once each hiragana key is found in
  // katakana, katakana can hold no extra key.
  EXPECT_EQ(K::katakanaKirijiTable.size(), 62u);
  EXPECT_EQ(K::hiraganaKirijiTable.size(), 62u);
  EXPECT_EQ(K::katakanaVowelKirijiTable.size(), 10u);
  EXPECT_EQ(K::hiraganaVowelKirijiTable.size(), 10u);
  EXPECT_EQ(K::katakanaSmallKirijiTable.size(), 8u);
  EXPECT_EQ(K::hiraganaSmallKirijiTable.size(), 8u);
  EXPECT_EQ(K::katakanaYouonKirijiTable.size(), 46u);
  EXPECT_EQ(K::hiraganaYouonKirijiTable.size(), 47u);
}

TEST(KirijiTables, ScriptsAgreeAndValuesAreLowerCaseCyrillic) {
  // A katakana letter lies 0x60 above its hiragana: か U+304B becomes カ U+30AB. at() throws for an
  // absent key, so a gap fails the test too.
  for (auto const& [key, value] : K::hiraganaKirijiTable) EXPECT_EQ(K::katakanaKirijiTable.at(one(key[0] + 0x60)), value);
  for (auto const& [key, value] : K::hiraganaVowelKirijiTable)
    EXPECT_EQ(K::katakanaVowelKirijiTable.at(one(key[0] + 0x60)), value);
  // This loop goes from katakana to hiragana because hiragana has one pair more, 47 against 46.
  // The other way round, at() would throw for that pair.
  for (auto const& [key, value] : K::katakanaYouonKirijiTable)
    EXPECT_EQ(K::hiraganaYouonKirijiTable.at({key.first - 0x60, key.second - 0x60}), value);
  // The range starts at а, U+0430, and runs past я, U+044F, to take in ё, U+0451, which lies apart
  // from the other letters.
  for (auto const* t : {&K::hiraganaKirijiTable, &K::hiraganaVowelKirijiTable, &K::hiraganaSmallKirijiTable})
    for (auto const& [key, value] : *t)
      for (char32_t c : value) EXPECT_TRUE(c >= 0x430 && c <= 0x451) << std::hex << unsigned(c);
  // The e-column is э everywhere; е only in ゔぇ.
  for (auto const& [key, value] : K::hiraganaKirijiTable) EXPECT_EQ(value.find(U'е'), value.npos);
}

TEST(KirijiTables, Lookups) {
  struct Case {
    K::KanaTable const* table;
    char32_t kana;
    const char32_t* value;
  };
  const Case cases[] = {
      {&K::hiraganaKirijiTable, U'ざ', U"дза"}, {&K::katakanaKirijiTable, U'ザ', U"дза"},
      {&K::hiraganaKirijiTable, U'つ', U"цу"},  {&K::hiraganaKirijiTable, U'ふ', U"фу"},
      {&K::hiraganaKirijiTable, U'ぢ', U"дзи"}, {&K::hiraganaKirijiTable, U'づ', U"дзу"},
      {&K::hiraganaKirijiTable, U'わ', U"ва"},  {&K::hiraganaKirijiTable, U'け', U"кэ"},
      {&K::hiraganaVowelKirijiTable, U'を', U"о"}, {&K::katakanaVowelKirijiTable, U'ヲ', U"о"},
      {&K::hiraganaVowelKirijiTable, U'ん', U"н"}, {&K::katakanaVowelKirijiTable, U'ン', U"н"},
      {&K::hiraganaVowelKirijiTable, U'よ', U"ё"}, {&K::hiraganaVowelKirijiTable, U'え', U"э"},
      {&K::hiraganaSmallKirijiTable, U'ゃ', U"я"}, {&K::katakanaSmallKirijiTable, U'ォ', U"о"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.table->at(one(c.kana)), c.value) << std::hex << unsigned(c.kana);
  EXPECT_EQ(K::hiraganaYouonKirijiTable.at({U'ゔ', U'ぇ'}), U"ве");
  EXPECT_EQ(K::hiraganaYouonKirijiTable.at({U'ざ', U'ぁ'}), U"дза");
  EXPECT_EQ(K::katakanaYouonKirijiTable.at({U'ン', U'ヤ'}), U"нъя");
  EXPECT_EQ(K::hiraganaYouonKirijiTable.at({U'ぢ', U'ょ'}), U"дзё");
  EXPECT_EQ(K::katakanaYouonKirijiTable.at({U'ヴ', U'ァ'}), U"ва");
  EXPECT_EQ(K::katakanaYouonKirijiTable.at({U'ヴ', U'ェ'}), U"ве");
  EXPECT_EQ(K::katakanaKirijiTable.at(U"ヴ"), U"ву");
  EXPECT_EQ(K::hiraganaKirijiTable.at(U"ゔ"), U"ву");
  // ン pairs with a full-size ヤ; with the small ャ it has no row.
  EXPECT_EQ(K::katakanaYouonKirijiTable.count({U'ン', U'ャ'}), 0u);
  // Kana in no table.
  K::KanaTable const* tables[] = {&K::hiraganaKirijiTable, &K::katakanaKirijiTable,
                                  &K::hiraganaVowelKirijiTable, &K::katakanaVowelKirijiTable,
                                  &K::hiraganaSmallKirijiTable, &K::katakanaSmallKirijiTable};
  // っ, ッ and ー depend on the text around them, so no table may give them a fixed spelling. ゐ, ゑ
  // and the iteration marks have no spelling and stay in the output.
  for (char32_t c : std::u32string(U"ゐゑゎゕゖヰヱヮヵヶヷヸヹヺゝゞヽヾ・ーっッ"))
    for (auto const* t : tables) EXPECT_EQ(t->count(one(c)), 0u) << std::hex << unsigned(c);
}

TEST(KirijiTables, ReverseLookupGivesTheRegularSyllable) {
  struct Case {
    bool katakana;
    const char32_t* value;
    const char32_t* kana;
  };
  // Where two kana share a spelling the regular one wins: дзи gives じ and not ぢ, дзу gives ず and
  // not づ.
  const Case cases[] = {
      {false, U"дзи", U"じ"}, {true, U"дзи", U"ジ"},   {false, U"дзу", U"ず"}, {true, U"дзу", U"ズ"},
      {false, U"дза", U"ざ"}, {true, U"дза", U"ザ"},   {false, U"ва", U"わ"},  {true, U"ва", U"ワ"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::kirijiToKana(c.katakana).syllables.at(c.value), c.kana);
  const Case pairs[] = {
      {false, U"дзё", U"じょ"}, {true, U"дзё", U"ジョ"}, {false, U"дзя", U"じゃ"}, {true, U"дзю", U"ジュ"},
      {false, U"ви", U"ゔぃ"},  {false, U"нъя", U"んや"}, {true, U"нъё", U"ンヨ"},
  };
  for (auto const& c : pairs) EXPECT_EQ(K::kirijiToKana(c.katakana).youon.at(c.value), c.kana);
  // ゔぁ and ざぁ are spelled ва and дза as well, but the syllables わ and ざ own these spellings, so
  // the pair map leaves them out.
  EXPECT_EQ(K::kirijiToKana(false).youon.count(U"ва"), 0u);
  EXPECT_EQ(K::kirijiToKana(false).youon.count(U"дза"), 0u);
  // お and を share о, and the way back gives お.
  EXPECT_EQ(K::kirijiToKana(false).vowels.at(U"о"), U"お");
  EXPECT_EQ(K::kirijiToKana(true).vowels.at(U"о"), U"オ");
}

}  // namespace
