#include "razudud/search/impl/trigram_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TrigramMatch, RunsOfThreeCharactersBetweenWildcardsBecomePhrases) {
  struct Case {
    std::string text;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {"cat", "\"cat\""},
      {"A cat is", "\"A cat is\""},
      {"ca", std::nullopt},
      {"c", std::nullopt},
      {"%cat", "\"cat\""},
      {"c%t", std::nullopt},
      {"ca_", std::nullopt},
      {"I l_ke", "\"I l\""},
      {"lov_cats%too", "\"lov\" AND \"cats\" AND \"too\""},
      {"%%%", std::nullopt},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"日本語", "\"日本語\""},
      {"日本", std::nullopt},  // six bytes, two characters
      {"été", "\"été\""},
      {std::string("ca\0t", 4), std::nullopt},
      {"ab\xff", std::nullopt},          // not UTF-8
      {"abc\xe3\x81", std::nullopt},     // cut sequence
      {"abc\xc0\xaf", std::nullopt},     // overlong
      {"abc\xed\xa0\x80", std::nullopt},  // surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Search::trigramMatch(c.text), c.match);
  }
}

// The phrases hold at most 64 characters of the text in all: the start of a
// long run, then whatever whole or cut runs fit.
TEST(TrigramMatch, LongTextsGiveAtMostSixtyFourCharacters) {
  const std::string run10 = "abcdefghij";
  const std::string kana = "\xE3\x81\x82";  // one character, three bytes
  std::string tenRuns;
  for (int i = 0; i < 10; ++i) tenRuns += (i ? "%" : "") + run10;
  std::string sixRunsThen;  // 60 characters, then runs that no longer fit
  for (int i = 0; i < 6; ++i) sixRunsThen += run10 + "%";
  struct Case {
    std::string text;
    std::string match;
  };
  std::string kanaRun;
  for (int i = 0; i < 100; ++i) kanaRun += kana;
  std::string expectedTen;
  for (int i = 0; i < 6; ++i) expectedTen += (i ? " AND " : "") + ("\"" + run10 + "\"");
  const Case cases[] = {
      {std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
      {std::string(400000, 'x'), "\"" + std::string(64, 'x') + "\""},
      {kanaRun, "\"" + kanaRun.substr(0, 64 * kana.size()) + "\""},
      {tenRuns, expectedTen + " AND \"abcd\""},
      {sixRunsThen + "ab%" + run10, expectedTen + " AND \"abcd\""},
      {sixRunsThen + run10.substr(0, 2) + "x%" + "xyz", expectedTen + " AND \"abx\""},
      {std::string(62, 'y') + "%" + run10, "\"" + std::string(62, 'y') + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(Search::trigramMatch(c.text), c.match);
  }
  EXPECT_EQ(Search::trigramMatch(std::string(100, 'x') + "\xff"), std::nullopt);  // still all checked
}

}  // namespace
