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
      {"ццу", "цつ", "цツ"},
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

// What the way through Cyrillic cannot keep, besides what romaji loses too:
// ぢ and づ, を (о), a small tsu at the end, ん before a vowel written with ъ
// only in hiragana pairs, and vowels that merge.
bool losesInformation(std::u32string const& r) {
  static const std::u32string lossy = U"ぢづをゐゑゔゎゕゖゝゞーぁぃぅぇぉっ";
  if (r.find_first_of(lossy) != r.npos || K::replaceIrregularChouon(r) != r) return true;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    char32_t a = r[i], b = r[i + 1];
    if (b == U'う' && (K::isEndsWithA(a) || K::isEndsWithI(a) || K::isEndsWithU(a) || K::isEndsWithE(a) ||
                      K::isEndsWithO(a)))
      return true;  // every Polivanov vowel before у makes a colon
    if (std::u32string_view(U"あいうえお").find(b) != std::u32string_view::npos &&
        K::toRomaji(std::u32string(1, a), K::Hepburn).back() == K::toRomaji(std::u32string(1, b), K::Hepburn).back())
      return true;
    if (std::u32string_view(U"やゆよ").find(b) != std::u32string_view::npos &&
        K::toRomaji(std::u32string(1, a), K::Hepburn) == K::toRomaji(std::u32string(1, b), K::Hepburn))
      return true;  // ちゃや: я after я
    if (a == U'ん' && std::u32string_view(U"やゆよゃゅょ").find(b) != std::u32string_view::npos) return true;
  }
  return false;
}

TEST(FromKiriji, RoundTripOfRealReadings) {
  auto there = [](std::u32string const& r) { return K::toKiriji(r); };
  auto back = static_cast<velra_test::BackToKana>(K::fromKiriji);
  EXPECT_GT(velra_test::expectReadingsRoundTrip(there, back, losesInformation), 80000u);
}

}  // namespace
