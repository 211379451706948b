#include "razudud/reading_aids/furigana.h"

#include <string>

#include <gtest/gtest.h>

#include "metrics/metrics.h"

namespace {

using Razudud::FuriganaSegments;

TEST(DistributeFurigana, Words) {
  struct Case {
    std::string written, reading;
    FuriganaSegments segments;
  };
  const Case cases[] = {
      {"取り扱い", "とりあつかい", {{"取", "と"}, {"り", ""}, {"扱", "あつか"}, {"い", ""}}},
      // お matches オ under folding; the reading keeps the given katakana.
      {"お茶", "オチャ", {{"お", ""}, {"茶", "チャ"}}},
      {"カタカナ語", "かたかなご", {{"カタカナ", ""}, {"語", "ご"}}},
      {"日本", "にほん", {{"日本", "にほん"}}},
      {"見る", "", {{"見る", ""}}},
      {"ひらがな", "ひらがな", {{"ひらがな", ""}}},
      {"ひらがな", "ぜんぜんちがう", {{"ひらがな", ""}}},  // all kana: nothing to draw
      {"食べる", "たべる", {{"食", "た"}, {"べる", ""}}},
      // A last non-kana run takes the whole rest of the reading.
      {"漢字", "かんじじ", {{"漢字", "かんじじ"}}},
      {"飛び込み台", "とびこみだい", {{"飛", "と"}, {"び", ""}, {"込", "こ"}, {"み", ""}, {"台", "だい"}}},
      {"々木", "のき", {{"々木", "のき"}}},  // 々 is not kana
      {"お見舞い", "おみまい", {{"お", ""}, {"見舞", "みま"}, {"い", ""}}},
      {"ー日", "ーにち", {{"ー", ""}, {"日", "にち"}}},  // ー is katakana
      // Falls back to the whole word: the kana after 言 is found at the
      // current position, leaving 言 without reading.
      {"言い合い", "いいあい", {{"言い合い", "いいあい"}}},
      // A kana run missing from the reading, reading left over, a kana run
      // not at its place.
      {"食べる", "たぺる", {{"食べる", "たぺる"}}},
      {"お茶お", "おちゃおお", {{"お茶お", "おちゃおお"}}},
      {"お茶", "ちゃ", {{"お茶", "ちゃ"}}},
      {"取り", "とりり", {{"取り", "とりり"}}},
      {"", "よみ", {}},
      {"", "", {}},
      {"\xFF茶", "ちゃ", {}},                 // invalid written form: nothing
      {"お茶", "\xE3\x81", {{"お茶", ""}}},    // invalid reading: no reading
  };
  for (auto const& c : cases)
    EXPECT_EQ(Razudud::distributeFurigana(c.written, c.reading), c.segments) << c.written << " / " << c.reading;
}

TEST(DistributeFurigana, JoinedSegmentsGiveTheWrittenForm) {
  const std::pair<std::string, std::string> words[] = {
      {"取り扱い", "とりあつかい"}, {"言い合い", "いいあい"}, {"お茶", "オチャ"}, {"食べる", "xyz"}};
  for (auto const& [written, reading] : words) {
    std::string joined;
    for (auto const& segment : Razudud::distributeFurigana(written, reading)) joined += segment.first;
    EXPECT_EQ(joined, written);
  }
}

TEST(DistributeFuriganaInflected, SurfaceForms) {
  struct Case {
    std::string surface, dictionary, reading;
    FuriganaSegments segments;
  };
  const Case cases[] = {
      {"食べた", "食べる", "たべる", {{"食", "た"}, {"べ", ""}, {"た", ""}}},
      {"行った", "行く", "いく", {{"行", "い"}, {"った", ""}}},
      {"来た", "来る", "くる", {{"来", "く"}, {"た", ""}}},  // the stem keeps the dictionary reading
      {"食べる", "食べる", "たべる", {{"食", "た"}, {"べる", ""}}},
      {"取り扱った", "取り扱う", "とりあつかう",
       {{"取", "と"}, {"り", ""}, {"扱", "あつか"}, {"った", ""}}},
      {"タベタ", "食べる", "たべる", {{"タベタ", ""}}},
      {"たべた", "食べる", "たべる", {{"たべた", ""}}},  // no common prefix
      {"食べ物", "食べる", "たべる", {{"食べ物", ""}}},  // a kanji after the common prefix
      {"食べた", "食べる", "", {{"食べた", ""}}},
      {"食べた", "", "たべる", {{"食べた", ""}}},
      {"食べた", "食べる", "\xC0\x80", {{"食べた", ""}}},
      {"", "食べる", "たべる", {}},
      {"\xE3\x81", "食べる", "たべる", {}},
      // The dictionary ending is longer than its reading.
      {"見た", "見ますます", "みる", {{"見た", ""}}},
      // The stem alone cannot be read: falls back to the stem's whole-word reading.
      {"言い合った", "言い合う", "いいあう", {{"言い合", "いいあ"}, {"った", ""}}},
  };
  for (auto const& c : cases)
    EXPECT_EQ(Razudud::distributeFuriganaInflected(c.surface, c.dictionary, c.reading), c.segments)
        << c.surface << " / " << c.dictionary << " / " << c.reading;
}

TEST(DistributeFuriganaForDisplay, ChoosesTheForm) {
  struct Case {
    std::string surface, dictionary, reading;
    FuriganaSegments segments;
  };
  const Case cases[] = {
      {"", "食べる", "たべる", {{"食", "た"}, {"べる", ""}}},
      {"食べる", "食べる", "たべる", {{"食", "た"}, {"べる", ""}}},
      {"食べた", "食べる", "たべる", {{"食", "た"}, {"べ", ""}, {"た", ""}}},
      {"", "", "", {}},
  };
  for (auto const& c : cases)
    EXPECT_EQ(Razudud::distributeFuriganaForDisplay(c.surface, c.dictionary, c.reading), c.segments)
        << c.surface << " / " << c.dictionary;
}

}  // namespace

namespace {

// The reading aids open no timing site, also through the kana tests they use.
TEST(DistributeFurigana, OpensNoTimingSite) {
  Velra::Metrics::reset();
  Razudud::distributeFurigana("取り扱い", "とりあつかい");
  Razudud::distributeFurigana("カタカナ語", "かたかなご");
  Razudud::distributeFuriganaInflected("食べた", "食べる", "たべる");
  EXPECT_EQ(Velra::Metrics::siteCount(), 0u);
}

}  // namespace
