/*
 * Checks the quoting of one Anki search term: the whole term goes in quotes, and quotes,
 * backslashes, stars and underscores inside it are escaped, while colons stay.
 */
#include "anki/ac_search_term.h"

#include <gtest/gtest.h>

namespace {

TEST(AnkiSearchTerm, EscapesSearchSyntax) {
  struct Case {
    std::string term, quoted;
  };
  Case const cases[] = {
      {"deck:VelraDesk", R"("deck:VelraDesk")"},
      {"deck:My \"JP\" deck", R"("deck:My \"JP\" deck")"},
      {"Expression:C++_言語", R"("Expression:C++\_言語")"},
      {"deck:a*b\\c", R"("deck:a\*b\\c")"},
      {"", R"("")"},
      {"tag:JLPT::N3", R"("tag:JLPT::N3")"},
  };
  for (auto const& c : cases) EXPECT_EQ(Anki::ankiSearchTerm(c.term), c.quoted) << c.term;
}

}  // namespace
