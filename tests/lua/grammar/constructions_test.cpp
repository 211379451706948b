// The Lua module Constructions and Grammar::ConstructionFinder, over real
// JMdict entries, with stand-in modules for the finder's reading rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "grammar/construction_finder.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "support/grammar_lua.h"
#include "support/lua_helpers.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::expectCases;

class Constructions : public velra_test::GrammarLua {};

// The text goes into a Lua long string, so quotes need no escaping, but a text with ]] would end
// it early. The result keeps its Lua quotes: no match gives two quote characters, not an empty
// string.
std::string ids(const std::string& text) {
  velra_test::LuaOutcome got = velra_test::evalLua(
      "local out = {}\nfor _, m in ipairs(require('Constructions').find([[" + text +
      "]])) do out[#out + 1] = m.id .. '@' .. m.from .. '-' .. m.to end\nreturn table.concat(out, ' ')");
  EXPECT_EQ(got.error, "") << text;
  return got.value;
}

// Offsets count characters from 0 with an exclusive end: 食べ takes 0 and 1, なければならない takes 2 to 9,
// hence 2-10.
TEST_F(Constructions, Matches) {
  EXPECT_EQ(ids("食べなければならない"), "\"obligation@2-10\"");
  EXPECT_EQ(ids("なきゃいけない"), "\"obligation@0-7\"");
  EXPECT_EQ(ids(""), "\"\"");
  expectCases({
      {"#require('Constructions').patternIds()", "77", ""},
      {"require('Constructions').patternIds()[1]", "\"ability\"", ""},
      {"require('Constructions').find(12)", "{}", ""},
      {"require('Constructions').find('食べなければならない')[1].surface", "\"なければならない\"", ""},
  });
}

TEST_F(Constructions, TheFinderReadsTheMatches) {
  Grammar::ConstructionFinder finder;
  const auto matches = finder.find("食べなければならない");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].id, "obligation");
  EXPECT_EQ(matches[0].name, "～なければならない (obligation)");
  EXPECT_EQ(matches[0].meaning, "must do; have to do");
  EXPECT_EQ(matches[0].from, 2u);
  EXPECT_EQ(matches[0].to, 10u);
  EXPECT_TRUE(finder.find("").empty());
  // The capture must exist before the failing call. Invalid UTF-8 raises a Lua error, which the
  // finder logs and answers with no matches.
  tinylog::Capture capture;
  EXPECT_TRUE(finder.find("\xff\xfe").empty());
  EXPECT_TRUE(capture.contains("ConstructionFinder Lua exception: "));
  EXPECT_EQ(velra_test::timedCalls("find"), 3u);
}

TEST_F(Constructions, NotesForTheFirstThreeMatchesAndOffsetsBelowOneAsZero) {
  // Two of the six entries are dropped: the one with an empty surface and the plain string. In the
  // others, -3 and the fractional 2.5 both become 0.
  velra_test::definePreloadModule("Constructions", R"(
    return { find = function()
      return { { surface = 'a', id = 'i1', name = 'N1', meaning = 'M1', from = -3, to = 0 },
               { surface = '', id = 'x', name = 'dropped', meaning = '' },
               'not a table',
               { surface = 'b', id = 'i2', name = 'N2', meaning = 'M2', from = 1, to = 2.5 },
               { surface = 'c', id = 'i3', name = 'N3', meaning = 'M3', from = 2, to = 3 },
               { surface = 'd', id = 'i4', name = 'N4', meaning = 'M4', from = 3, to = 4 } }
    end })");
  Grammar::ConstructionFinder finder;
  const auto matches = finder.find("x");
  ASSERT_EQ(matches.size(), 4u);
  EXPECT_EQ(matches[0].from, 0u);
  EXPECT_EQ(matches[0].to, 0u);
  EXPECT_EQ(matches[1].to, 0u);
  const Grammar::WordAnalyzer::Impl impl(nullptr);
  Grammar::WordAnalysisResult result;
  result.note = "Validated via JMdict";
  impl.annotateConstructions("x", result);
  EXPECT_EQ(result.note,
            "Validated via JMdict; Grammar pattern N1 \u2014 M1; Grammar pattern N2 \u2014 M2; Grammar pattern N3 \u2014 M3");
}

}  // namespace

namespace {

// The text around a pattern decides: そうだ counts after 降る but not alone, and ため counts at the end
// but not inside ため息.
TEST_F(Constructions, Guards) {
  struct Case {
    const char* text;
    const char* ids;
  } cases[] = {
      {"そうだ", ""},
      {"降るそうだ", "hearsay@2-5"},
      {"食べるため", "purpose@3-5"},
      {"食べるため息", ""},
      {"食べている", "progressive@2-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.text), std::string("\"") + c.ids + "\"") << c.text;
}

TEST_F(Constructions, AConfirmGuardNeedsTheStemmer) {
  velra_test::definePreloadModule("Stemmer", "error('no stemmer')");
  EXPECT_EQ(ids("食べている"), "\"\"");
}

TEST_F(Constructions, ANotLexicalGuardFailsWhenNoLookupCanBeAsked) {
  // Any field read from this table raises an error. The search must still return normally, only
  // without while-doing.
  ASSERT_EQ(velra_test::runLua("JmdictSearch = setmetatable({}, { __index = function() error('gone') end })"), "");
  velra_test::LuaOutcome all = velra_test::evalLua(
      "local out = {}\nfor _, e in ipairs({}) do end\n"
      "for _, m in ipairs(require('Constructions').find('読みながら')) do out[#out + 1] = m.id end\n"
      "return table.concat(out, ' ')");
  EXPECT_EQ(all.error, "");
  EXPECT_EQ(all.value.find("while-doing"), std::string::npos) << all.value;
}

}  // namespace
