#include <string>

#include <gtest/gtest.h>

#include "razudud/kana/kana_classes.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/kana_cases.h"
#include "tinylog/tinylog.h"

namespace K = KanaProc;

namespace {

using velra_test::ScriptCase;

auto const fromKirijiUtf8 = static_cast<velra_test::ToKana>(K::fromKiriji);

TEST(FromKiriji, EdgeCases) {
  const ScriptCase cases[] = {
      {"то:кё:", "とうきょう", "トーキョー"},
      {"о:ки:", "おおきい", "オーキー"},
      {"ТОКИО", "ときお", "トキオ"},
      {"синъити", "しんいち", "シンイチ"},
      {"конъя", "こんや", "コンヤ"},
      {"хон", "ほん", "ホン"},
      {"ватаси", "わたし", "ワタシ"},
      {"дза", "ざ", "ザ"},
      {"ва", "わ", "ワ"},
      {"ви", "ゔぃ", "ッイ"},  // katakana has no ヴ pairs: в before イ is a small tsu
      {"дзи", "じ", "ジ"},
      {"дзё", "じょ", "ジョ"},
      {"дзу", "ず", "ズ"},
      {"о", "お", "オ"},
      {"кка", "っか", "ッカ"},
      {"ццу", "っつ", "ッツ"},
      {"ффу", "っふ", "ッフ"},
      {"цта", "цた", "цタ"},
      {"abc", "abc", "abc"},
      {"Ёж", "よж", "ヨж"},
      {"нъя", "んや", "ンヤ"},
      {"нъ", "んъ", "ンъ"},  // ъ outside нъ before a vowel stays
      {"н", "ん", "ン"},
      {"к", "к", "к"},
      {"шыь", "шыь", "шыь"},
      {"э", "え", "エ"},
      {"е", "е", "е"},
      {":", ":", "ー"},
      {"ка:", "かあ", "カー"},
      {"нэ:сан", "ねえさん", "ネーサン"},
      {"日本 кана", "日本 かな", "日本 カナ"},
  };
  velra_test::expectScriptCases(fromKirijiUtf8, cases);
}

TEST(FromKiriji, RealWords) {
  const ScriptCase cases[] = {
      {"суси", "すし", "スシ"},
      {"Фудзисан", "ふじさん", "フジサン"},
      {"тю:гоку", "ちゅうごく", "チューゴク"},
      {"сясин", "しゃしん", "シャシン"},
      {"гакко:", "がっこう", "ガッコー"},
      {"иссё", "いっしょ", "イッショ"},
      {"тётто", "ちょっと", "チョット"},
      {"Хоккаидо:", "ほっかいどう", "ホッカイドー"},
      {"Кё:то", "きょうと", "キョート"},
      {"О:сака", "おおさか", "オーサカ"},
      {"Синдзюку", "しんじゅく", "シンジュク"},
      {"кинъё:би", "きんようび", "キンヨービ"},
      {"гэнъин", "げんいん", "ゲンイン"},
      {"дэнва", "でんわ", "デンワ"},
      {"ниппон", "にっぽん", "ニッポン"},
      {"ко:хи:", "こうひい", "コーヒー"},
      {"ра:мэн", "らあめん", "ラーメン"},
      {"сэнсэи", "せんせい", "センセイ"},
      {"аригато:", "ありがとう", "アリガトー"},
  };
  velra_test::expectScriptCases(fromKirijiUtf8, cases);
}

TEST(FromKiriji, EmptyInputAndTheDebugLines) {
  tinylog::Capture cap;
  EXPECT_EQ(K::fromKiriji(std::u32string(), K::Hiragana), U"");
  EXPECT_EQ(K::fromKiriji(std::string("кана"), K::Katakana), "カナ");
  EXPECT_EQ(K::fromKiriji(std::string("кана"), static_cast<K::KanaType>(3)), "かな");
  EXPECT_EQ(K::fromKiriji(std::string("\xD0"), K::Hiragana), "");
  auto debug = cap.texts(tinylog::debug);
  ASSERT_EQ(debug.size(), 5u);
  EXPECT_EQ(debug[0], "Input is empty");
  EXPECT_EQ(debug[1], "Transliterate from kiriji to 'katakana':\n'кана'\n'カナ'\n");
  EXPECT_EQ(debug[2], "Transliterate from kiriji to 'hiragana':\n'кана'\n'かな'\n");
  EXPECT_EQ(debug[3], "Input is empty");
  EXPECT_EQ(debug[4], "Transliterate from kiriji to 'hiragana':\n'\xD0'\n''\n");
}

// What Cyrillic drops by the tables' choices: を is о, a small vowel kana is
// its vowel, and a small tsu that ends the text is not written.
bool losesInformation(std::u32string const& r) {
  return r.find_first_of(U"をぁぃぅぇぉ") != r.npos || r.back() == U'っ';
}

// Every other hiragana reading comes back, up to what the colon cannot tell
// apart (о: is おう or おお).
TEST(FromKiriji, RoundTripOfRealReadings) {
  auto there = [](std::u32string const& r) { return K::toKiriji(r); };
  auto back = static_cast<velra_test::BackToKana>(K::fromKiriji);
  EXPECT_GT(velra_test::expectReadingsRoundTrip(there, back, losesInformation, velra_test::sameUpToLongVowels),
            180000u);
}

}  // namespace
