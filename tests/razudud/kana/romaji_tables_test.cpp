/*
 * Pins the romaji spellings of kana, the merged tables of both scripts and the lookup back to
 * kana, together with the properties that make the order of replacement irrelevant. ん is kept with
 * the vowels and not with the syllables, where its n would be a prefix of na. Where kana share a
 * spelling, as じ and ぢ share ji, the way back must give one fixed kana.
 */
#include "razudud/kana/romaji_tables.h"

#include <gtest/gtest.h>

namespace K = KanaProc;

namespace {

std::u32string one(char32_t c) { return std::u32string(1, c); }

// ゔ and ヴ alone (vu) and the hiragana ゔ pairs joined the tables, so that
// no ヴ is left in romaji.
TEST(RomajiTables, Sizes) {
  EXPECT_EQ(K::hiraganaRomajiTable.size(), 66u);
  EXPECT_EQ(K::katakanaRomajiTable.size(), 66u);
  EXPECT_EQ(K::hiraganaVowelRomajiTable.size(), 6u);
  EXPECT_EQ(K::katakanaVowelRomajiTable.size(), 6u);
  EXPECT_EQ(K::hiraganaSmallRomajiTable.size(), 8u);
  EXPECT_EQ(K::katakanaSmallRomajiTable.size(), 8u);
  EXPECT_EQ(K::hiraganaYouonRomajiTable.size(), 52u);
  EXPECT_EQ(K::katakanaYouonRomajiTable.size(), 57u);
  // The scripts share no key, so each merged size is a plain sum: 6 + 6 = 12, 66 + 66 = 132, 8 + 8
  // = 16 and 57 + 52 = 109.
  EXPECT_EQ(K::mergeKanaTables(K::katakanaVowelRomajiTable, K::hiraganaVowelRomajiTable).size(), 12u);
  EXPECT_EQ(K::mergeKanaTables(K::katakanaRomajiTable, K::hiraganaRomajiTable).size(), 132u);
  EXPECT_EQ(K::mergeKanaTables(K::katakanaSmallRomajiTable, K::hiraganaSmallRomajiTable).size(), 16u);
  EXPECT_EQ(K::mergeYouonTables(K::katakanaYouonRomajiTable, K::hiraganaYouonRomajiTable).size(), 109u);
}

TEST(RomajiTables, ScriptsHoldTheSameRomajiForCorrespondingKana) {
  for (auto const& [key, romaji] : K::hiraganaRomajiTable)
    EXPECT_EQ(K::katakanaRomajiTable.at(one(key[0] + 0x60)), romaji);
  // Both halves move up by 0x60, so しゃ is looked up as シャ. Katakana has five pairs more, 57
  // against 52, which this loop does not visit; ツェ is one of them.
  for (auto const& [key, romaji] : K::hiraganaYouonRomajiTable)
    EXPECT_EQ(K::katakanaYouonRomajiTable.at({key.first + 0x60, key.second + 0x60}), romaji);
}

TEST(RomajiTables, Lookups) {
  struct Case {
    K::KanaTable const* table;
    char32_t kana;
    const char32_t* romaji;  // null: no key
  };
  // を is a syllable spelled wo here, whereas the Cyrillic tables keep it among the vowels as о.
  const Case cases[] = {
      {&K::hiraganaRomajiTable, U'ぢ', U"ji"},  {&K::hiraganaRomajiTable, U'じ', U"ji"},
      {&K::hiraganaRomajiTable, U'づ', U"zu"},  {&K::hiraganaRomajiTable, U'ず', U"zu"},
      {&K::hiraganaRomajiTable, U'し', U"shi"}, {&K::hiraganaRomajiTable, U'ち', U"chi"},
      {&K::hiraganaRomajiTable, U'つ', U"tsu"}, {&K::hiraganaRomajiTable, U'ふ', U"fu"},
      {&K::hiraganaRomajiTable, U'を', U"wo"},  {&K::katakanaRomajiTable, U'ヲ', U"wo"},
      {&K::katakanaRomajiTable, U'ヂ', U"ji"},  {&K::hiraganaVowelRomajiTable, U'ん', U"n"},
      {&K::katakanaVowelRomajiTable, U'ン', U"n"}, {&K::hiraganaSmallRomajiTable, U'ょ', U"yo"},
      {&K::hiraganaRomajiTable, U'ん', nullptr}, {&K::katakanaRomajiTable, U'ン', nullptr},
      {&K::hiraganaRomajiTable, U'ゐ', nullptr}, {&K::hiraganaRomajiTable, U'ゑ', nullptr},
      {&K::hiraganaRomajiTable, U'あ', nullptr},
  };
  for (auto const& c : cases) {
    // find() and not at(), because for a null romaji the key has to be absent.
    auto it = c.table->find(one(c.kana));
    if (c.romaji)
      EXPECT_TRUE(it != c.table->end() && it->second == c.romaji) << std::hex << unsigned(c.kana);
    else
      EXPECT_TRUE(it == c.table->end()) << std::hex << unsigned(c.kana);
  }
  // Kana that no table holds.
  K::KanaTable const* tables[] = {&K::hiraganaRomajiTable, &K::katakanaRomajiTable,
                                  &K::hiraganaVowelRomajiTable, &K::katakanaVowelRomajiTable,
                                  &K::hiraganaSmallRomajiTable, &K::katakanaSmallRomajiTable};
  // These outlast the table lookups. っ and ー are then resolved from their neighbours, and the
  // others leave the conversion as they came in.
  for (char32_t c : std::u32string(U"っッーゎヮヵヶ・ゝゞヽヾ"))
    for (auto const* t : tables) EXPECT_EQ(t->count(one(c)), 0u) << std::hex << unsigned(c);
}

TEST(RomajiTables, YouonPairs) {
  struct Case {
    K::YouonTable const* table;
    char32_t first, second;
    const char32_t* romaji;
  };
  // ン with や is absent because a pair never mixes scripts. ファ has no pair either, so it is spelled
  // kana by kana: fu and a make the fua of ファイル.
  const Case cases[] = {
      {&K::katakanaYouonRomajiTable, U'ヴ', U'ァ', U"va"},
      {&K::katakanaYouonRomajiTable, U'ヴ', U'ョ', U"vyo"},
      {&K::hiraganaYouonRomajiTable, U'ゔ', U'ぁ', U"va"},
      {&K::hiraganaYouonRomajiTable, U'ゔ', U'ょ', U"vyo"},
      {&K::katakanaYouonRomajiTable, U'ン', U'ヤ', U"n'ya"},
      {&K::hiraganaYouonRomajiTable, U'ん', U'よ', U"n'yo"},
      {&K::katakanaYouonRomajiTable, U'ン', U'や', nullptr},
      {&K::hiraganaYouonRomajiTable, U'ん', U'ゃ', nullptr},
      {&K::hiraganaYouonRomajiTable, U'し', U'ぁ', U"sha"},
      {&K::hiraganaYouonRomajiTable, U'じ', U'ぇ', U"je"},
      {&K::hiraganaYouonRomajiTable, U'つ', U'ぁ', U"tsa"},
      {&K::hiraganaYouonRomajiTable, U'し', U'ぇ', U"she"},
      {&K::hiraganaYouonRomajiTable, U'ち', U'ぇ', U"che"},
      {&K::hiraganaYouonRomajiTable, U'つ', U'ぇ', nullptr},
      {&K::katakanaYouonRomajiTable, U'シ', U'ェ', U"she"},
      {&K::katakanaYouonRomajiTable, U'ツ', U'ェ', U"tse"},
      {&K::katakanaYouonRomajiTable, U'キ', U'ェ', U"kye"},
      {&K::hiraganaYouonRomajiTable, U'ぢ', U'ゃ', U"ja"},
      {&K::katakanaYouonRomajiTable, U'ヂ', U'ョ', U"jo"},
      {&K::katakanaYouonRomajiTable, U'フ', U'ァ', nullptr},
      {&K::katakanaYouonRomajiTable, U'テ', U'ィ', nullptr},
  };
  for (auto const& c : cases) {
    auto it = c.table->find({c.first, c.second});
    if (c.romaji)
      EXPECT_TRUE(it != c.table->end() && it->second == c.romaji) << std::hex << unsigned(c.first);
    else
      EXPECT_TRUE(it == c.table->end()) << std::hex << unsigned(c.first);
  }
}

TEST(RomajiTables, InvariantsTheConversionsRelyOn) {
  K::YouonTable youon = K::mergeYouonTables(K::katakanaYouonRomajiTable, K::hiraganaYouonRomajiTable);
  // If the second kana of one pair could open another, the result would depend on which pair was
  // replaced first. All 109 * 109 = 11881 combinations are checked, a pair with itself included.
  for (auto const& [a, ra] : youon)
    for (auto const& [b, rb] : youon) EXPECT_NE(a.second, b.first);
  // No romaji is a proper prefix of another in the same table.
  K::KanaTable const* tables[] = {&K::hiraganaRomajiTable, &K::katakanaRomajiTable};
  // Two different spellings can fit at the same place in a text only if the shorter is a prefix of
  // the longer. Ruling that out means that at most one fits, so reading romaji back needs no
  // longest-first search within a table.
  for (auto const* t : tables)
    for (auto const& [ka, ra] : *t)
      for (auto const& [kb, rb] : *t)
        if (ra != rb) {
          // Equal spellings are skipped above, as ji stands for both じ and ぢ. When rb is shorter
          // than ra, substr returns the whole of rb, which cannot equal ra.
          EXPECT_NE(rb.substr(0, ra.size()), ra);
        }
  for (auto const* t : {&K::hiraganaYouonRomajiTable, &K::katakanaYouonRomajiTable})
    for (auto const& [ka, ra] : *t)
      for (auto const& [kb, rb] : *t)
        if (ra != rb) {
          EXPECT_NE(rb.substr(0, ra.size()), ra);
        }
}

TEST(RomajiTables, ReverseLookupGivesTheRegularSyllable) {
  struct Case {
    bool katakana;
    const char32_t* romaji;
    const char32_t* kana;
  };
  // じ and ず win over ぢ and づ, which share their romaji, while wo leads back to を.
  const Case cases[] = {
      {false, U"ji", U"じ"}, {false, U"zu", U"ず"}, {true, U"ji", U"ジ"}, {true, U"zu", U"ズ"},
      {false, U"wo", U"を"}, {true, U"wo", U"ヲ"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::romajiToKana(c.katakana).syllables.at(c.romaji), c.kana);
  // しゃ and しぁ are both spelled sha, and the one with the small ゃ must win.
  const Case youon[] = {
      {false, U"sha", U"しゃ"}, {false, U"cha", U"ちゃ"}, {true, U"sha", U"シャ"},
      {true, U"cha", U"チャ"}, {false, U"tsa", U"つぁ"}, {true, U"va", U"ヴァ"},
  };
  for (auto const& c : youon) EXPECT_EQ(K::romajiToKana(c.katakana).youon.at(c.romaji), c.kana);
  EXPECT_EQ(K::romajiToKana(false).vowels.at(U"n"), U"ん");
  EXPECT_EQ(K::romajiToKana(true).vowels.at(U"o"), U"オ");
}

TEST(RomajiTables, MergeKeepsTheFirstTablesEntry) {
  K::KanaTable first{{U"か", U"ka"}, {U"き", U"ki"}};
  // か has the odd value xx here so that a merge in which the second table wins would show. The
  // shared key also makes the size 2 + 2 - 1 = 3.
  K::KanaTable second{{U"か", U"xx"}, {U"く", U"ku"}};
  K::KanaTable merged = K::mergeKanaTables(first, second);
  EXPECT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged.at(U"か"), U"ka");
  EXPECT_EQ(merged.at(U"く"), U"ku");
  K::YouonTable y1{{{U'き', U'ゃ'}, U"kya"}};
  K::YouonTable y2{{{U'き', U'ゃ'}, U"zz"}, {{U'し', U'ゃ'}, U"sha"}};
  K::YouonTable ym = K::mergeYouonTables(y1, y2);
  EXPECT_EQ(ym.size(), 2u);
  EXPECT_EQ(ym.at({U'き', U'ゃ'}), U"kya");
}

TEST(RomajiTables, YouonKeyHash) {
  K::YouonKeyHash h;
  // The second kana is shifted by one bit: 0x304D ^ 0x6106 = 0x514B. The shift makes the order
  // count, as the swapped pair would give 0x5019.
  EXPECT_EQ(h({U'き', U'ゃ'}), std::size_t{0x304D ^ (0x3083u << 1)});
  // The shift has to be done in 64 bits. The value is then 0x100000001, while a 32-bit shift would
  // lose the top bit and give 1. The braces also refuse to compile where size_t is too narrow for
  // the constant.
  EXPECT_EQ(h({0xFFFFFFFF, 0xFFFFFFFF}), std::size_t{0xFFFFFFFFull ^ 0x1FFFFFFFEull});
}

}  // namespace
