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

}  // namespace
