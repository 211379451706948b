/*
 * Checks how a Japanese reading and its accent number become a pitch pattern. getKanaMorae splits
 * the kana into morae, parseAccentTypes turns a comma-separated text into accent numbers, and a
 * number together with the mora count decides the pitch of each mora, the category and the pitch
 * of a following particle. The dictionary rows run the main steps in sequence; the other tables
 * check each step by itself, invalid input included.
 */
#include "razudud/reading_aids/pitch_accent.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Razudud::PitchCategory;

TEST(KanaMorae, SplitsReadings) {
  struct Case {
    std::string kana;
    std::vector<std::string> morae;
  };
  // Small kana such as ゃ, ょ and ぁ join the character before them, while っ, ん and ー are morae of
  // their own. So きょう has two morae and がっこう four.
  const Case cases[] = {
      {"きょう", {"きょ", "う"}},
      {"がっこう", {"が", "っ", "こ", "う"}},
      {"コーヒー", {"コ", "ー", "ヒ", "ー"}},
      {"しんぶん", {"し", "ん", "ぶ", "ん"}},
      {"ゃあ", {"ゃ", "あ"}},            // nothing to attach to
      {"きゃぁ", {"きゃぁ"}},            // a run of small kana joins one mora
      {"ティーヴァ", {"ティ", "ー", "ヴァ"}},
      {"クヮ", {"クヮ"}},
      {"ヶヵゕゖ", {"ヶ", "ヵ", "ゕ", "ゖ"}},  // these stand alone
      {"日本ご", {"日", "本", "ご"}},
      {"ab", {"a", "b"}},
      {"", {}},
      {"き\xE3\x82", {"き"}},            // the truncated last character is dropped
      {"き\xE3", {"き"}},
      {"\x80\x80ゃ", {"\x80\x80ゃ"}},    // a stray continuation leads a two-byte character
      {"😀ゃ", {"😀ゃ"}},
  };
  for (auto const& c : cases) EXPECT_EQ(Razudud::getKanaMorae(c.kana), c.morae) << c.kana;
}

TEST(AccentTypes, ParsesUniDicTexts) {
  struct Case {
    std::string text;
    std::vector<int> types;
  };
  // A field counts only if it consists wholly of ASCII digits and its value fits an int. Other
  // fields are skipped without affecting their neighbours: "1a,2" gives 2, and "0, 1" gives 0
  // because of the space. Leading zeros do not count towards overflow, and order and duplicates
  // are kept.
  const Case cases[] = {
      {"0", {0}},        {"1,0", {1, 0}},   {"2,,3", {2, 3}},     {",1", {1}},
      {"1,", {1}},       {"0, 1", {0}},     {"-1", {}},           {"+1", {}},
      {"007", {7}},      {"2147483647", {2147483647}},            {"2147483648", {}},
      {"99999999999999999999999", {}},      {"0000000000000000000000003", {3}},
      {"*", {}},         {"*,1", {1}},      {"", {}},             {",,", {}},
      {"1,1", {1, 1}},   {"1a,2", {2}},     {"１", {}},
  };
  for (auto const& c : cases) EXPECT_EQ(Razudud::parseAccentTypes(c.text), c.types) << c.text;
}

// aType and kana columns of real rows of UniDic 3.1.1's lex_3_1.csv
// (Debian unidic-mecab), and what the learner is shown for them.
TEST(AccentTypes, RealUniDicRows) {
  struct Row {
    std::string kana;
    std::string aType;
    std::vector<int> pitches;  // of the first accent type
    PitchCategory category;
  };
  const Row rows[] = {
      {"ガッコウ", "0", {0, 1, 1, 1}, PitchCategory::Heiban},        // 学校
      {"シンブン", "0", {0, 1, 1, 1}, PitchCategory::Heiban},        // 新聞
      {"キョウ", "1", {1, 0}, PitchCategory::Atamadaka},              // 今日
      {"コーヒー", "3", {0, 1, 1, 0}, PitchCategory::Nakadaka},      // コーヒー
      {"オトウト", "4", {0, 1, 1, 1}, PitchCategory::Odaka},         // 弟
      {"ツマ", "2", {0, 1}, PitchCategory::Odaka},                    // 端 (つま)
      {"アア", "1,0", {1, 0}, PitchCategory::Atamadaka},              // ああ
  };
  for (auto const& r : rows) {
    const auto types = Razudud::parseAccentTypes(r.aType);
    // types[0] is read below, which would be out of bounds for an empty result.
    ASSERT_FALSE(types.empty()) << r.kana;
    // Accent numbers count morae, not characters: キョウ has three characters but two morae, so type
    // 1 gives one high and one low.
    const std::size_t morae = Razudud::getKanaMorae(r.kana).size();
    EXPECT_EQ(Razudud::getMoraPitches(types[0], morae), r.pitches) << r.kana;
    EXPECT_EQ(Razudud::getPitchCategory(types[0], morae), r.category) << r.kana;
  }
  // The suffix row of 橋 (キョウ) has no accent type.
  EXPECT_TRUE(Razudud::parseAccentTypes("*").empty());
}

TEST(MoraPitches, PatternsAndCategories) {
  struct Case {
    int type;
    std::size_t morae;
    std::vector<int> pitches;
    std::optional<PitchCategory> category;
  };
  // Type 0 is low on the first mora and high afterwards; type 1 is high on the first only; a
  // higher type n rises after the first mora and falls after mora n, so type 2 with 4 morae gives
  // 0, 1, 0, 0. Types outside 0 to the mora count, and words without morae, give no pitches and no
  // category.
  const Case cases[] = {
      {0, 3, {0, 1, 1}, PitchCategory::Heiban},
      {1, 3, {1, 0, 0}, PitchCategory::Atamadaka},
      {2, 4, {0, 1, 0, 0}, PitchCategory::Nakadaka},
      {2, 3, {0, 1, 0}, PitchCategory::Nakadaka},
      {3, 3, {0, 1, 1}, PitchCategory::Odaka},  // like heiban; only the particle differs
      {0, 1, {0}, PitchCategory::Heiban},
      {1, 1, {1}, PitchCategory::Atamadaka},     // n equals m, still head-high
      {4, 3, {}, std::nullopt},
      {-1, 3, {}, std::nullopt},
      {0, 0, {}, std::nullopt},
      {std::numeric_limits<int>::max(), 5, {}, std::nullopt},
      {std::numeric_limits<int>::min(), 5, {}, std::nullopt},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Razudud::getMoraPitches(c.type, c.morae), c.pitches) << c.type << "/" << c.morae;
    EXPECT_EQ(Razudud::getPitchCategory(c.type, c.morae), c.category) << c.type << "/" << c.morae;
  }
}

TEST(MoraPitches, ParticleIsHighOnlyAfterFlat) {
  struct Case {
    int type;
    std::size_t morae;
    bool high;
  };
  // Type 0 is high even with 0 morae, where getMoraPitches gives an empty list.
  const Case cases[] = {{0, 3, true}, {0, 0, true}, {0, 100, true}, {1, 3, false},
                        {3, 3, false}, {-1, 3, false}, {4, 3, false}};
  for (auto const& c : cases)
    EXPECT_EQ(Razudud::isFollowingParticleHigh(c.type, c.morae), c.high) << c.type << "/" << c.morae;
}

TEST(PitchCategoryTexts, NamesAndDescriptions) {
  struct Case {
    PitchCategory category;
    std::string name, japanese, description;
  };
  const Case cases[] = {
      {PitchCategory::Heiban, "heiban", "平板",
       "Flat: low on the first mora, high for the rest, and a particle after the word stays high."},
      {PitchCategory::Atamadaka, "atamadaka", "頭高",
       "Head-high: the first mora is high, everything after it is low."},
      {PitchCategory::Nakadaka, "nakadaka", "中高",
       "Middle-high: it rises after the first mora and falls again inside the word."},
      {PitchCategory::Odaka, "odaka", "尾高",
       "Tail-high: high to the end of the word, but a particle after it drops."},
      {static_cast<PitchCategory>(4), "unknown", "", ""},
      {static_cast<PitchCategory>(-1), "unknown", "", ""},
  };
  for (auto const& c : cases) {
    // Converting to std::string makes the check compare text, not addresses, if a plain C string
    // comes back.
    EXPECT_EQ(std::string(Razudud::pitchCategoryName(c.category)), c.name);
    EXPECT_EQ(std::string(Razudud::pitchCategoryJapanese(c.category)), c.japanese);
    EXPECT_EQ(std::string(Razudud::pitchCategoryDescription(c.category)), c.description);
  }
}

}  // namespace
