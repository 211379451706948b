#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "razudud/kana/kiriji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/edict_words.h"
#include "support/timed_calls.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace K = KanaProc;

namespace {

struct Case {
  const char* kana;
  const char* kiriji;
};

TEST(ToKiriji, EdgeCases) {
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"日本語", "日本語"},
      {"ｶﾀｶﾅ", "ｶﾀｶﾅ"},
      {"!?", "!?"},
      {"東京タワー", "東京тава:"},
      {"とうきょう", "то:кё:"},
      {"ラーメン", "ра:мэн"},
      {"ああ", "а:"},
      {"あい", "аи"},
      {"あう", "ау"},
      {"きって", "киттэ"},
      {"ざっし", "дзасси"},
      {"ざ", "дза"},
      {"こんや", "конъя"},
      {"ぜんいん", "дзэнъин"},
      {"かんしゃ", "канся"},
      {"しんぶん", "синбун"},
      {"ほん", "хон"},
      {"ゔぁ", "ва"},
      {"ヴァ", "ва"},
      {"ー", ":"},
      {"を", "о"},
      {"ゃ", "я"},
      {"ゔぇ", "ве"},
      {"え", "э"},
      {"ンヤ", "нъя"},
      {"ンや", "нъя"},   // no pair across scripts: ъ, then や by its own table
      {"んあ", "нъа"},
      {"んお", "нъо"},
      {"ンえ", "нъэ"},
      {"んゐ", "нゐ"},
      {"んー", "н:"},
      {"っか", "кка"},
      {"ッテ", "ттэ"},
      {"っつ", "ццу"},
      {"かっ", "ка"},
      {"ざぁ", "дза"},
      {"えい", "эи"},
      {"おう", "о:"},
      {"きゅう", "кю:"},
      {"ゐ", "ゐ"},
      {"ヴ", "ву"},  // ヴ alone and with a small vowel now have their rows
      {"ヵヶ", "ヵヶ"},
      {"・", "・"},
      {"ちぢ", "тидзи"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::toKiriji(std::string(c.kana)), c.kiriji) << c.kana;
}

TEST(ToKiriji, RealWords) {
  const Case cases[] = {
      {"すし", "суси"},
      {"ふじさん", "фудзисан"},
      {"ちゅうごく", "тю:гоку"},
      {"しゃしん", "сясин"},
      {"じてんしゃ", "дзитэнся"},
      {"がっこう", "гакко:"},
      {"いっしょ", "иссё"},
      {"ちょっと", "тётто"},
      {"ほっかいどう", "хоккаидо:"},  // い after a vowel stays и,
      {"きょうと", "кё:то"},
      {"おおさか", "о:сака"},
      {"しんじゅく", "синдзюку"},
      {"ひゃく", "хяку"},
      {"りょこう", "рёко:"},
      {"びょういん", "бё:ин"},
      {"ぎゅうにゅう", "гю:ню:"},
      {"せんせい", "сэнсэи"},
      {"ありがとう", "аригато:"},
      {"こんにちは", "коннитиха"},
      {"さようなら", "саё:нара"},
      {"きんようび", "кинъё:би"},
      {"げんいん", "гэнъин"},
      {"たんい", "танъи"},
      {"でんわ", "дэнва"},
      {"わたし", "ватаси"},
      {"ゆうびんきょく", "ю:бинкёку"},
      {"にっぽん", "ниппон"},
      {"ろっぽんぎ", "роппонги"},
      {"コーヒー", "ко:хи:"},
      {"パソコン", "пасокон"},
      {"テレビ", "тэрэби"},
      {"スーパー", "су:па:"},
      {"ジュース", "дзю:су"},
      {"チョコレート", "тёкорэ:то"},
      {"サッカー", "сакка:"},
      {"私はアンナです", "私ха:ннадэсу"},
      {"日本語を勉強しています", "日本語о勉強ситэимасу"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::toKiriji(std::string(c.kana)), c.kiriji) << c.kana;
}

// Real readings that once came out as another word: only おう, おお, うう,
// ゅう, ょう and the doubled vowels make a long vowel, a long vowel joins two
// morae only, and ン before a y-syllable of the other script keeps its ъя.
TEST(ToKiriji, VowelRunsOfRealReadings) {
  const Case cases[] = {
      {"いう", "иу"},
      {"かう", "кау"},
      {"おろしうり", "оросиури"},
      {"ゆうえい", "ю:эи"},
      {"やや", "яя"},
      {"ゆゆしい", "ююси:"},
      {"おもちゃや", "омотяя"},
      {"よよ", "ёё"},
      {"こうう", "ко:у"},
      {"ゆううつ", "ю:уцу"},
      {"ちゅううん", "тю:ун"},
      {"おおう", "о:у"},
      {"ホウー", "хо:"},
      {"いい", "и:"},
      {"ええ", "э:"},
      {"うう", "у:"},
      {"きょう", "кё:"},
      {"パンや", "панъя"},
      {"でんげんユニット", "дэнгэнъюнитто"},
      {"ンぁ", "нъа"},
      {"ズッート", "дзу:то"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::toKiriji(std::string(c.kana)), c.kiriji) << c.kana;
}

TEST(ToKiriji, Stages) {
  struct U {
    const char32_t* in;
    const char32_t* out;
  };
  const U youon[] = {
      {U"", U""}, {U"きゃ", U"кя"}, {U"ンヤ", U"нъя"}, {U"ゔぁ", U"ва"}, {U"ざぁ", U"дза"},
      {U"ヴァ", U"ва"}, {U"きゃきゅ", U"кякю"}, {U"ゃ", U"ゃ"}, {U"ぢょ", U"дзё"},
  };
  for (auto const& c : youon) EXPECT_EQ(K::handleYouonKiriji(c.in), c.out);
  const U chouon[] = {
      {U"", U""},       {U"оу", U"о:"},   {U"аа", U"а:"},   {U"кюу", U"кю:"}, {U"ау", U"ау"},
      {U"эи", U"эи"},   {U"кк", U"кк"},   {U"ー", U":"},    {U"кー", U"к:"},  {U"аーа", U"а:а"},
      {U"ее", U"ее"},   {U"ыы", U"ыы"},   {U"оуу", U"о:у"}, {U"уо", U"уо"},   {U"ёу", U"ё:"},
  };
  for (auto const& c : chouon) EXPECT_EQ(K::addChouonPolivanov(c.in), c.out);
}

TEST(ToKiriji, FormsTimingAndDebugLine) {
  Velra::Metrics::reset();
  tinylog::Capture cap;
  EXPECT_EQ(K::toKiriji(std::u32string(U"かな")), U"кана");
  EXPECT_EQ(K::toKiriji(U"かな"), U"кана");
  EXPECT_EQ(K::toKiriji(std::string("かな")), "кана");
  EXPECT_EQ(K::toKiriji(std::string("\xE3\x81")), "");
  auto debug = cap.texts(tinylog::debug);
  ASSERT_EQ(debug.size(), 2u);
  EXPECT_EQ(debug[0], "Transliterate to kiriji:\n'かな'\n'кана'\n");
  EXPECT_EQ(debug[1], "Transliterate to kiriji:\n'\xE3\x81'\n''\n");
  EXPECT_EQ(velra_test::timedSites("toKiriji"), 3);
  char32_t const* none = nullptr;
  EXPECT_THROW(K::toKiriji(none), std::logic_error);
}

// ヴ and ゔ, alone and with a small vowel, in both scripts as the other
// script's row gives them; ゐ ゑ ヰ ヱ and the iteration marks stay.
TEST(ToKiriji, TheVuRows) {
  struct Case {
    const char* kana;
    const char* kiriji;
  };
  const Case cases[] = {
      {"ヴ", "ву"},          {"ゔ", "ву"},          {"ヴァ", "ва"},       {"ゔぁ", "ва"},
      {"ヴィ", "ви"},        {"ゔぃ", "ви"},        {"ヴェ", "ве"},       {"ゔぇ", "ве"},
      {"ヴォ", "во"},        {"ゔぉ", "во"},        {"ヴュ", "вю"},       {"ヴァイオリン", "ваиорин"},
      {"ノヴゴロッド", "новугороддо"}, {"ゐゑヰヱゝヽ", "ゐゑヰヱゝヽ"},
  };
  for (const Case& c : cases) EXPECT_EQ(K::toKiriji(std::string(c.kana)), c.kiriji) << c.kana;
}

// Every reading of the real word lists (EDICT and UniDic's kana forms) comes
// out without a kana the tables hold, ヴ and ゔ included.
TEST(ToKiriji, EveryEdictAndUniDicReadingLeavesOnlyUnconvertibleKana) {
  auto const& entries = velra_test::edictEntries();
  ASSERT_GT(entries.size(), 150000u);
  std::vector<std::u32string> readings;
  for (auto const& e : entries) readings.push_back(e.reading);
  for (auto const& r : velra_test::uniDicKanaReadings()) readings.push_back(UnicodeConvert::detail::utf8ToUtf32(r));
  ASSERT_GT(readings.size(), 400000u);
  const std::u32string keep = U"ゐゑヰヱゎヮヵヶゝゞヽヾ・ヷヸヹヺゕゖ\u3099\u309A\u309B\u309C\u30A0\u30FF\u309F\u3040";
  std::size_t left = 0;
  for (auto const& reading : readings) {
    std::u32string k = K::toKiriji(reading);
    for (char32_t c : k) {
      if (c >= 0x3040 && c <= 0x30FF && keep.find(c) == keep.npos) {
        if (left++ < 5) ADD_FAILURE() << "kana left in the Cyrillic of " << UnicodeConvert::detail::utf32ToUtf8(reading);
        break;
      }
    }
  }
  EXPECT_EQ(left, 0u);
}

}  // namespace
