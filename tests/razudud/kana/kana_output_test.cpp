/*
 * Checks the steps that finish kana output: a colon or macron becomes a written long vowel, listed
 * words get おお or ええ in place of おう or えい, and a consonant left before a kana becomes っ or ッ.
 * Hiragana takes two steps, as addChouonHiragana writes the regular vowel and then calls
 * replaceIrregularChouon, so お:きい passes through おうきい to おおきい. Katakana writes ー and leaves ねいさん
 * alone. The list sizes are fixed here, so a change to a word list needs new totals in two tests.
 */
#include "razudud/kana/kana_output.h"

#include <set>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "support/timed_calls.h"
#include "razudud/kana/irregular_chouon_words.h"
#include "razudud/kana/romaji.h"

namespace K = KanaProc;

namespace {

struct Case {
  const char32_t* in;
  const char32_t* out;
};

// The colon takes the vowel that lengthens the kana before it, い after け and う after こ. With no
// such kana before it, as at the start or after ん, っ or 日, it stays. Latin a counts as ending in
// a, so ka: gives kaあ, yet the colon written out of ā stays, and the look-alike Cyrillic а is not
// matched.
TEST(KanaOutput, AddChouonHiragana) {
  const Case cases[] = {
      {U"", U""},           {U"か:", U"かあ"},     {U"け:", U"けい"},   {U"き:", U"きい"},
      {U"こ:", U"こう"},    {U"く:", U"くう"},     {U"きょ:", U"きょう"}, {U"ん:", U"ん:"},
      {U":", U":"},         {U":か", U":か"},      {U"ō", U"o:"},       {U"ā", U"a:"},
      {U"tōkyō", U"to:kyo:"}, {U"と:きょ:", U"とうきょう"}, {U"ね:さん", U"ねえさん"},
      {U"お:きい", U"おおきい"}, {U"せ:せ:", U"せいせい"}, {U"っ:", U"っ:"},
      {U"ka:", U"kaあ"},    {U"а:", U"а:"},        {U"日:", U"日:"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::addChouonHiragana(c.in), c.out) << std::u32string(c.in).size();
}

// ー does not depend on a vowel before it, so a colon turns into it even at the start or after ン.
// Lower-case macron letters open into letter plus ー, while Ā and Ī stay.
TEST(KanaOutput, AddChouonKatakana) {
  const Case cases[] = {
      {U"", U""},         {U"カ:", U"カー"},   {U":", U"ー"},         {U"ō", U"oー"},
      {U"ン:", U"ンー"},  {U"日:", U"日ー"},   {U"ト:キョ:", U"トーキョー"}, {U"ねいさん", U"ねいさん"},
      {U"ĀĪ", U"ĀĪ"},     {U"āīūēō", U"aーiーuーeーoー"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::addChouonKatakana(c.in), c.out);
}

TEST(KanaOutput, ReplaceIrregularChouon) {
  const Case cases[] = {
      {U"", U""},
      {U"ねいさん", U"ねえさん"},
      {U"おうきい", U"おおきい"},
      {U"おうきいです", U"おうきいです"},  // only the whole text is matched
      {U"とうきょう", U"とうきょう"},
      {U"おう", U"おお"},
      {U"ええ", U"ええ"},
      {U"えい", U"ええ"},
      {U"ねい", U"ねえ"},
      {U"せんせい", U"せんせい"},
      {U"おうさか", U"おおさか"},
      {U"おうやけ", U"おおやけ"},
      {U"おねいギャル", U"おねえギャル"},
      {U"ええかっこしぃ", U"ええかっこしぃ"},
      {U"えいかっこしぃ", U"ええかっこしぃ"},
      {U"タスマニアおうかみ", U"タスマニアおおかみ"},
      {U"おうウソ", U"おおウソ"},
      {U"オウキイ", U"オウキイ"},
      {U"ぜいぜい", U"ぜえぜえ"},
      {U"おれつえいい", U"おれつえええ"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::replaceIrregularChouon(c.in), c.out) << std::u32string(c.in).size();
}

TEST(KanaOutput, WordListsAsListed) {
  EXPECT_EQ(K::irregularEeWords.size(), 119u);
  EXPECT_EQ(K::irregularOoWords.size(), 829u);
  // A set drops repeats, so equal sizes prove that no word is listed twice.
  EXPECT_EQ(std::set<std::u32string>(K::irregularEeWords.begin(), K::irregularEeWords.end()).size(), 119u);
  EXPECT_EQ(std::set<std::u32string>(K::irregularOoWords.begin(), K::irregularOoWords.end()).size(), 829u);
  EXPECT_EQ(K::irregularEeWords.front(), U"ええ");
  EXPECT_EQ(K::irregularEeWords.back(), U"どんべえ");
  EXPECT_EQ(K::irregularOoWords.front(), U"しおおせる");
  EXPECT_EQ(K::irregularOoWords.back(), U"おおさかとういん");
  for (auto const& w : K::irregularOoWords) EXPECT_NE(w.find(U"おお"), std::u32string::npos);
  int katakana = 0, smallI = 0;
  for (auto const& w : K::irregularEeWords) {
    // Each comparison adds 0 or 1, so this counts words that hold katakana, not characters.
    katakana += w.find_first_of(U"ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロワヲンー") != w.npos;
    smallI += w.find(U'ぃ') != w.npos;
  }
  EXPECT_EQ(katakana, 3);
  EXPECT_EQ(smallI, 1);
}

// The regular spelling of a listed word: え after an e-kana as い, お after
// an o-kana as う.
std::u32string regularSpelling(std::u32string const& word, char32_t from, char32_t to, bool (*endsWith)(char32_t)) {
  std::u32string out = word;
  // Neighbours are read from word and not from out, so a run changes as a whole: both later え of
  // おれつえええ follow an え, which gives おれつえいい. Starting at 1 keeps word[i - 1] in range.
  for (std::size_t i = 1; i < word.size(); ++i)
    if (word[i] == from && endsWith(word[i - 1])) out[i] = to;
  return out;
}

// A listed word comes back from its い or う spelling unless the word holds a
// regular えい or おう elsewhere that the whole-text rewrite also turns.
TEST(KanaOutput, EveryListedWordIsRestoredOrLeftAlone) {
  std::size_t restored = 0, unchanged = 0;
  auto check = [&](std::u32string const& word, std::u32string const& spelled) {
    std::u32string got = K::replaceIrregularChouon(spelled);
    // Compared with word first, so a word that has no regular spelling of its own counts as
    // restored.
    if (got == word)
      ++restored;
    else if (got == spelled)
      ++unchanged;
    else
      ADD_FAILURE() << "rewritten into another text";
  };
  for (auto const& w : K::irregularEeWords) check(w, regularSpelling(w, U'え', U'い', K::isEndsWithE));
  for (auto const& w : K::irregularOoWords)
    check(w, regularSpelling(regularSpelling(w, U'お', U'う', K::isEndsWithO), U'え', U'い', K::isEndsWithE));
  // Together the totals cover both lists: 814 + 134 = 948 = 119 + 829.
  EXPECT_EQ(restored, 814u);
  EXPECT_EQ(unchanged, 134u);
  // Some that cannot come back, for the reason above.
  const Case alone[] = {
      {U"おうそうじ", U"おうそうじ"},      // the そう of 掃除 is rewritten too
      {U"しびれいい", U"しびれいい"},      // the final い would become え
      {U"ちょうおうがた", U"ちょうおうがた"},
  };
  for (auto const& c : alone) EXPECT_EQ(K::replaceIrregularChouon(c.in), c.out);
}

TEST(KanaOutput, ReplaceIrregularChouonIsTimed) {
  Velra::Metrics::reset();
  K::addChouonHiragana(U"か:");
  EXPECT_EQ(velra_test::timedCalls("replaceIrregularChouon"), 1u);
}

TEST(KanaOutput, AddSokuon) {
  struct S {
    const char32_t* in;
    const char32_t* hiragana;
    const char32_t* katakana;
  };
  // Only the consonant right before a kana of the wanted script changes, so ttて keeps its first t.
  // Most consonants ignore the sound of that kana, and kア gives ッア.
  const S cases[] = {
      {U"", U"", U""},
      {U"кか", U"っか", U"кか"},
      {U"kか", U"っか", U"kか"},
      {U"кカ", U"кカ", U"ッカ"},
      {U"tて", U"って", U"tて"},
      {U"Kか", U"っか", U"Kか"},
      {U"Кか", U"っか", U"Кか"},
      // c, f, j, v, ц and ф only doubled: before the kana of their own sound
      {U"цつ", U"っつ", U"цつ"},
      {U"cち", U"っち", U"cち"},
      {U"Cチ", U"Cチ", U"ッチ"},
      {U"fふ", U"っふ", U"fふ"},
      {U"jじ", U"っじ", U"jじ"},
      {U"jぢ", U"っぢ", U"jぢ"},
      {U"vヴ", U"vヴ", U"ッヴ"},
      {U"фふ", U"っふ", U"фふ"},
      {U"cあ", U"cあ", U"cあ"},
      {U"fア", U"fア", U"fア"},
      {U"jか", U"jか", U"jか"},
      {U"цた", U"цた", U"цた"},
      {U"かk", U"かk", U"かk"},
      {U"ttて", U"tって", U"ttて"},
      {U"sしょ", U"っしょ", U"sしょ"},
      {U"pぱ", U"っぱ", U"pぱ"},
      {U"kア", U"kア", U"ッア"},
      {U"わsしょい", U"わっしょい", U"わsしょい"},
      {U"まtちゃ", U"まっちゃ", U"まtちゃ"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(K::addSokuonToHiragana(c.in), c.hiragana) << std::u32string(c.in).size();
    EXPECT_EQ(K::addSokuonToKatakana(c.in), c.katakana) << std::u32string(c.in).size();
  }
}

TEST(KanaOutput, SokuonConsonants) {
  const std::u32string listed = U"kgsztdnhbpmyrwKGSZTDNHBPMYRWКГСЗТДНХБПМРВкгсзтднхбпмрв";
  // Fourteen Latin and thirteen Cyrillic letters, each in two cases: 28 + 26 = 54.
  EXPECT_EQ(listed.size(), 54u);
  for (char32_t c : listed) EXPECT_TRUE(K::isSokuonConsonant(c)) << std::hex << unsigned(c);
  for (char32_t c : std::u32string(U"aeioucfjlqvxCFJVцфЦФйЙaあっ:'")) EXPECT_FALSE(K::isSokuonConsonant(c));
}

}  // namespace
