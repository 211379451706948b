/*
 * Checks the conversion of Latin text to hiragana and katakana. Most tests are tables whose rows
 * give one romaji spelling and the text expected in both scripts, handed to a shared helper
 * together with the converter. One test captures the debug log to pin the lines that empty,
 * undecodable and ordinary input write, and in what order. The last two go the opposite way first,
 * from kana to Hepburn romaji, and then require the converter to restore the kana.
 */
#include <string>

#include <gtest/gtest.h>

#include "razudud/kana/kana_classes.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/kana_cases.h"
#include "tinylog/tinylog.h"

namespace K = KanaProc;

namespace {

using velra_test::ScriptCase;

// fromRomaji takes both std::string and std::u32string, so its bare name is ambiguous and cannot
// initialise an auto variable. The cast to a function type selects one overload.
auto const fromRomajiUtf8 = static_cast<velra_test::ToKana>(K::fromRomaji);

TEST(FromRomaji, EdgeCases) {
  // Rows that differ by little show where a rule turns. In "kinen" the n joins the e and gives
  // きねん, while the apostrophe of "kin'en" closes ん and leaves え alone. That apostrophe is consumed
  // only before a vowel or y: "kon'nichiwa" and "n'" keep it. A spelled-out "ou" stays トウ in
  // katakana, but ō and "o:" become トー. Letters that form no syllable pass through, so "kk" stays
  // as it is while "kka" gives っか.
  const ScriptCase cases[] = {
      {"kana", "かな", "カナ"},
      {"KANA", "かな", "カナ"},
      {"Kana", "かな", "カナ"},
      {"toukyou", "とうきょう", "トウキョウ"},
      {"kon'ya", "こんや", "コンヤ"},
      {"konya", "こにゃ", "コニャ"},
      {"kin'en", "きんえん", "キンエン"},
      {"kinen", "きねん", "キネン"},
      {"konnichiwa", "こんにちわ", "コンニチワ"},
      {"kon'nichiwa", "こん'にちわ", "コン'ニチワ"},
      {"n", "ん", "ン"},
      {"n'", "ん'", "ン'"},
      {"ji", "じ", "ジ"},
      {"zu", "ず", "ズ"},
      {"wo", "を", "ヲ"},
      {"o", "お", "オ"},
      {"sha", "しゃ", "シャ"},
      {"tsa", "つぁ", "ツァ"},
      {"va", "vあ", "ヴァ"},
      {"vyo", "vよ", "ヴョ"},
      {"matcha", "まっちゃ", "マッチャ"},
      {"kitte", "きって", "キッテ"},
      {"wasshoi", "わっしょい", "ワッショイ"},
      {"shinbun", "しんぶん", "シンブン"},
      {"xyz", "xyz", "xyz"},
      {"日本 kana", "日本 かな", "日本 カナ"},
      {"tōkyō", "とうきょう", "トーキョー"},
      {"TŌKYŌ", "とうきょう", "トーキョー"},
      {"to:kyo:", "とうきょう", "トーキョー"},
      {"ōkii", "おおきい", "オーキイ"},
      {"oukii", "おおきい", "オウキイ"},
      {"nēsan", "ねえさん", "ネーサン"},
      {"kōhī", "こうひい", "コーヒー"},
      {"rāmen", "らあめん", "ラーメン"},
      {"she", "しぇ", "シェ"},
      {"kye", "kっえ", "キェ"},
      {"che", "ちぇ", "チェ"},
      {"je", "じぇ", "ジェ"},
      {"n'yo", "んよ", "ンヨ"},
      {"lqx", "lqx", "lqx"},
      {"ca", "cあ", "cア"},
      {"123 abc!", "123 あbc!", "123 アbc!"},
      {"kk", "kk", "kk"},
      {"tt", "tt", "tt"},
      {"ttsu", "っつ", "ッツ"},
      {"kka", "っか", "ッカ"},
      {"tchi", "っち", "ッチ"},
      {"ppa", "っぱ", "ッパ"},
      {":", ":", "ー"},
  };
  velra_test::expectScriptCases(fromRomajiUtf8, cases);
}

TEST(FromRomaji, RealWords) {
  // Hiragana has to spell a macron vowel with a second kana, and that kana depends on the word: ō
  // is おお in "ōsaka" but とう in "tōri", and ē is ねえ in "onēsan" but れい in "chokorēto". Katakana
  // writes ー in all four. A change to the long-vowel rule should be checked against these pairs.
  const ScriptCase cases[] = {
      {"arigatou", "ありがとう", "アリガトウ"},
      {"sayounara", "さようなら", "サヨウナラ"},
      {"gakkou", "がっこう", "ガッコウ"},
      {"shashin", "しゃしん", "シャシン"},
      {"jitensha", "じてんしゃ", "ジテンシャ"},
      {"chuugoku", "ちゅうごく", "チュウゴク"},
      {"hyaku", "ひゃく", "ヒャク"},
      {"ryokou", "りょこう", "リョコウ"},
      {"byouin", "びょういん", "ビョウイン"},
      {"gyuunyuu", "ぎゅうにゅう", "ギュウニュウ"},
      {"kippu", "きっぷ", "キップ"},
      {"issho", "いっしょ", "イッショ"},
      {"chotto", "ちょっと", "チョット"},
      {"happyaku", "はっぴゃく", "ハッピャク"},
      {"mittsu", "みっつ", "ミッツ"},
      {"roppongi", "ろっぽんぎ", "ロッポンギ"},
      {"hokkaidō", "ほっかいどう", "ホッカイドー"},
      {"shinjuku", "しんじゅく", "シンジュク"},
      {"ōsaka", "おおさか", "オーサカ"},
      {"kyōto", "きょうと", "キョート"},
      {"fujisan", "ふじさん", "フジサン"},
      {"zen'in", "ぜんいん", "ゼンイン"},
      {"kin'yōbi", "きんようび", "キンヨービ"},
      {"hon'ya", "ほんや", "ホンヤ"},
      {"denwa", "でんわ", "デンワ"},
      {"senpai", "せんぱい", "センパイ"},
      {"gakusei", "がくせい", "ガクセイ"},
      {"sensei", "せんせい", "センセイ"},
      {"benkyou", "べんきょう", "ベンキョウ"},
      {"yukkuri", "ゆっくり", "ユックリ"},
      {"nippon", "にっぽん", "ニッポン"},
      {"watashi wa gakusei desu", "わたし わ がくせい です", "ワタシ ワ ガクセイ デス"},
      {"sūpā", "すうぱあ", "スーパー"},
      {"konpyūtā", "こんぴゅうたあ", "コンピューター"},
      {"chokorēto", "ちょこれいと", "チョコレート"},
      {"onēsan", "おねえさん", "オネーサン"},
      {"ōkami", "おおかみ", "オーカミ"},
      {"tōri", "とうり", "トーリ"},
      {"Tanaka-san", "たなか-さん", "タナカ-サン"},
  };
  velra_test::expectScriptCases(fromRomajiUtf8, cases);
}

// The romaji of real readings: no Latin letter stays between kana.
TEST(FromRomaji, DoubledLettersAndSyllablesOfRealReadings) {
  // っち is accepted as "cch" here and as "tch" in the edge cases, and "hu" reads the same as the
  // "fu" in "baffu". In "fan" and "cacao" the f and c begin no known syllable, so they are copied
  // and the vowel after them is read alone.
  const ScriptCase cases[] = {
      {"ejji", "えっじ", "エッジ"},
      {"bajji", "ばっじ", "バッジ"},
      {"burijji", "ぶりっじ", "ブリッジ"},
      {"ecchi", "えっち", "エッチ"},
      {"kocchi", "こっち", "コッチ"},
      {"baffu", "ばっふ", "バッフ"},
      {"sherukōzō", "しぇるこうぞう", "シェルコーゾー"},
      {"chekku", "ちぇっく", "チェック"},
      {"jetto", "じぇっと", "ジェット"},
      {"hu", "ふ", "フ"},
      {"huku", "ふく", "フク"},
      {"vvo", "vvお", "ッヴォ"},
      {"fan", "fあん", "fアン"},
      {"cacao", "cあcあお", "cアcアオ"},
  };
  velra_test::expectScriptCases(fromRomajiUtf8, cases);
}

TEST(FromRomaji, EmptyInputAndTheDebugLines) {
  // The capture must exist before the first call, since the indexes below count lines from there.
  tinylog::Capture cap;
  EXPECT_EQ(K::fromRomaji(std::u32string(), K::Hiragana), U"");
  EXPECT_EQ(K::fromRomaji(std::string(), K::Katakana), "");
  // These two bytes are a cut-off UTF-8 sequence: the string is not empty but decodes to nothing.
  // The call therefore logs "Input is empty" and then its own line, which quotes the raw bytes.
  EXPECT_EQ(K::fromRomaji(std::string("\xE3\x81"), K::Hiragana), "");
  EXPECT_EQ(K::fromRomaji(std::string("kana"), K::Katakana), "カナ");
  EXPECT_EQ(K::fromRomaji(std::string("kana"), static_cast<K::KanaType>(5)), "かな");
  auto debug = cap.texts(tinylog::debug);
  // The UTF-32 call logs one line, the two narrow calls with nothing to convert log two each, and
  // the two "kana" calls one each: 1 + 2 + 2 + 1 + 1 = 7. The assertion stops the test before an
  // index could run past the end.
  ASSERT_EQ(debug.size(), 7u);
  EXPECT_EQ(debug[0], "Input is empty");
  EXPECT_EQ(debug[1], "Input is empty");
  EXPECT_EQ(debug[2], "Transliterate from romaji to 'katakana':\n''\n''\n");
  EXPECT_EQ(debug[3], "Input is empty");
  EXPECT_EQ(debug[4], "Transliterate from romaji to 'hiragana':\n'\xE3\x81'\n''\n");
  EXPECT_EQ(debug[5], "Transliterate from romaji to 'katakana':\n'kana'\n'カナ'\n");
  // Any script value but 1 writes hiragana; the line names the value's script.
  EXPECT_EQ(debug[6], "Transliterate from romaji to 'katakana':\n'kana'\n'かな'\n");
}

// What the romaji drops by its declared style: a small vowel kana is its
// vowel (ふぁ is fua), and a small tsu that ends the text is not written.
bool losesInformation(std::u32string const& r) {
  // The reading must not be empty, because back() needs a last character. を is not listed: "wo"
  // and "o" are read as different kana, so readings with を have to come back too.
  return r.find_first_of(U"ぁぃぅぇぉ") != r.npos || r.back() == U'っ';
}

// Every other hiragana reading of the real word list comes back, up to what
// the long-vowel marks themselves cannot tell apart (おう and おお are both ō).
TEST(FromRomaji, RoundTripOfRealReadings) {
  // The lambda fixes the Hepburn style, which leaves a function of the reading alone for the
  // helper to call.
  auto there = [](std::u32string const& r) { return K::toRomaji(r, K::Hepburn); };
  auto back = static_cast<velra_test::BackToKana>(K::fromRomaji);
  // The floor on the returned count makes the test fail if the helper covers too few readings, for
  // example because the filter above grew too wide.
  EXPECT_GT(velra_test::expectReadingsRoundTrip(there, back, losesInformation, velra_test::sameUpToLongVowels),
            189000u);
}

// Katakana words with long marks come back through macron vowels.
TEST(FromRomaji, KatakanaRoundTrip) {
  // Only katakana output can restore these words: "kōhī" gives コーヒー there but こうひい in hiragana.
  const char* words[] = {"コーヒー", "ラーメン", "スーパー", "コンピューター", "チョコレート",
                         "ノート", "ケーキ", "ビール", "メール", "ボールペン", "サッカー",
                         "ヨーロッパ", "シャツ", "ジュース", "キャンプ", "ニュース", "ベッド",
                         "テレビ", "パソコン", "ヴァイオリン", "シェフ", "ジェット", "チェック"};
  for (const char* w : words)
    EXPECT_EQ(K::fromRomaji(K::toRomaji(std::string(w), K::Hepburn), K::Katakana), w) << w;
}

}  // namespace
