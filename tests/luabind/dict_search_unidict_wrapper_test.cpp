// The UnidicSearch table in the shared state, on the real lexicon slice
// merged into the main corpus.
#include <string>

#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/timed_calls.h"
#include "support/unidic_test_corpus.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::evalExpression;

using velra_test::expectCases;
using Case = velra_test::LuaCase;

// Evaluates expressions on the UnidicSearch table and checks printed values, errors, log lines and
// call counts. The fixture installs the merged lexicon corpus before each test, so ids such as 38
// and 55 stay tied to known entries. The tests fall into members that leave argument errors to Lua
// and the two lookups that handle a wrong argument themselves and only log it. The entry text
// below is what both lookupFirst and getEntry must print for id 38, with its keys in alphabetical
// order.
constexpr char kTaberuEntry[] =
    R"({conjugation_form="終止形-一般",conjugation_type="下一段-バ行",found=true,id=38,)"
    R"(lemma="食べる",pos1="動詞",pos2="一般",pos3="*",pos4="*",reading="タベル",surface="食べる"})";

class UnidicSearchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(
        velra_test::makeUniDicTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  }
  // Built before SetUp runs, which needs it for the source folder, and kept until the test ends.
  velra_test::SettingsEnv env;
};

TEST_F(UnidicSearchTable, HasItsThirteenMembers) {
  // A loop is a statement, so it sits in a function that is called on the spot; evalExpression
  // then gets a single expression.
  EXPECT_EQ(evalExpression("(function() local n = 0 for _ in pairs(UnidicSearch) do n = n + 1 end "
                           "return n end)()")
                .value,
            "13");
  // Read after the evaluation above, which needs the shared state and so makes sure the
  // registration has happened. One call means the table was registered once.
  EXPECT_EQ(velra_test::timedCalls("registerUnidicSearch"), 1u);
}

TEST_F(UnidicSearchTable, IdListsAndEntries) {
  // 食べる has two entries, 38 and 41, and lookupFirst returns the one with id 38. A miss is {} from
  // the members that return id lists but {found=false} from those that return an entry, so a
  // script has to test the found field and not the table itself.
  const Case cases[] = {
      {"UnidicSearch.IDbySurface('食べる')", "{38,41}", ""},
      {"UnidicSearch.IDbyLemma('ショート-short')", "{24,25,26}", ""},
      {"UnidicSearch.lookup('猫')", "{55}", ""},
      {"UnidicSearch.lookup('犬'), UnidicSearch.IDbySurface('犬')", "{}, {}", ""},
      {"UnidicSearch.lookup(12)", "{}", ""},  // a number is text to the lookups
      {"UnidicSearch.lookupFirst('食べる')", kTaberuEntry, ""},
      {"UnidicSearch.getEntry(38)", kTaberuEntry, ""},
      {"UnidicSearch.lookupFirst('犬')", "{found=false}", ""},
      {"UnidicSearch.getEntry(0)", "{found=false}", ""},
      {"UnidicSearch:getEntry(38).id", "38", ""},  // method form reads the top too
  };
  expectCases(cases);
}

TEST_F(UnidicSearchTable, FieldsByIdAndCosts) {
  // An id that fits 32 bits but has no entry, such as 100000, gives empty text; -1 and 4294967296
  // raise instead. Costs can be negative, -2903 for 日本, so an unknown surface gives nil and not a
  // number that could be mistaken for a cost.
  const Case cases[] = {
      {"UnidicSearch.surfaceByID(55)", R"("猫")", ""},
      {"UnidicSearch.lemmaByID(24)", R"("ショート-short")", ""},
      {"UnidicSearch.lemmaReadingByID(55)", R"("ネコ")", ""},
      {"UnidicSearch.pos1ByID(55), UnidicSearch.pos2ByID(55)", R"("名詞", "普通名詞")", ""},
      {"UnidicSearch.conjugationTypeByID(38)", R"("下一段-バ行")", ""},
      {"UnidicSearch.conjugationFormByID(38)", R"("終止形-一般")", ""},
      {"UnidicSearch.surfaceByID(100000)", R"("")", ""},
      {"UnidicSearch.surfaceByID(4294967295)", R"("")", ""},
      {"UnidicSearch.surfaceByID(-1)", "",
       "test:1: bad argument #1 to 'surfaceByID' (integer out of range)"},
      {"UnidicSearch.getEntry(4294967296)", "",
       "test:1: bad argument #1 to 'getEntry' (integer out of range)"},
      {"UnidicSearch.lemmaByID('x')", "",
       "test:1: bad argument #1 to 'lemmaByID' (number expected, got string)"},
      {"UnidicSearch.surfaceCost('日本')", "-2903", ""},
      {"UnidicSearch:surfaceCost('食べる')", "5078", ""},
      {"UnidicSearch.surfaceCost('犬')", "nil", ""},
      {"UnidicSearch.IDbySurface({})", "",
       "test:1: bad argument #1 to 'IDbySurface' (string expected, got table)"},
  };
  expectCases(cases);
}

// Members that read the top of the stack read position 1 when there is none.
TEST_F(UnidicSearchTable, ACallWithoutArgumentsHasNoValue) {
  // lookup and lookupFirst are left out here because they do not raise on a bad argument; the next
  // test covers them.
  const Case cases[] = {
      {"UnidicSearch.getEntry()", "",
       "test:1: bad argument #1 to 'getEntry' (number expected, got no value)"},
      {"UnidicSearch.surfaceByID()", "",
       "test:1: bad argument #1 to 'surfaceByID' (number expected, got no value)"},
      {"UnidicSearch.IDbySurface()", "",
       "test:1: bad argument #1 to 'IDbySurface' (string expected, got no value)"},
      {"UnidicSearch.surfaceCost()", "",
       "test:1: bad argument #1 to 'surfaceCost' (string expected, got no value)"},
  };
  expectCases(cases);
}

TEST_F(UnidicSearchTable, TheLookupsRejectANonTextArgumentThemselves) {
  tinylog::Capture cap;
  // None of these calls raises. lookup returns no value at all for a table, while lookupFirst
  // answers as for an unknown word, so the log is the only place where the mistake shows. The
  // capture above has to exist before they run.
  const Case cases[] = {
      {"UnidicSearch.lookup({})", "", ""},
      {"UnidicSearch.lookupFirst({})", "{found=false}", ""},
      {"UnidicSearch.lookupFirst()", "{found=false}", ""},
  };
  expectCases(cases);
  const std::string file = "dict_search_unidict_wrapper.cpp::";
  int rejected = 0;
  // Other info lines may be captured too, so only those with the rejection prefix are counted.
  // Each must also name the source file and a function, which tells a script's author which
  // binding refused the argument.
  for (const std::string& text : cap.texts(tinylog::info)) {
    if (!text.starts_with("[Lua Error]: Expected string argument. ")) continue;
    ++rejected;
    EXPECT_NE(text.find(file + "DictSearch_UNIDICT_"), std::string::npos) << text;
  }
  // One for each of the three expressions above.
  EXPECT_EQ(rejected, 3);
  // The parentheses keep lookup apart from lookup_first, so each function has to log under its own
  // name.
  EXPECT_TRUE(cap.contains("DictSearch_UNIDICT_lookup()\n"));
  EXPECT_TRUE(cap.contains("DictSearch_UNIDICT_lookup_first()\n"));
}

TEST_F(UnidicSearchTable, CallsAreLoggedWithTheirTextOrId) {
  evalExpression("UnidicSearch.lookup('猫')");  // builds the state before the capture
  tinylog::Capture cap;
  evalExpression("UnidicSearch.lookupFirst('食べる'), UnidicSearch.lookupFirst('犬'), "
                 "UnidicSearch.getEntry(38), UnidicSearch.IDbyLemma('猫'), UnidicSearch.pos2ByID(7)");
  // A hit logs twice, once for the query and once for what was found. Each line is looked for on
  // its own, so neither their order nor further lines in the log matter.
  const char* lines[] = {
      "[LUA] Unidict lookup_first for '食べる'\n",
      "[LUA] Unidict lookup_first - Found: POS1='動詞', lemma='食べる'\n",
      "[LUA] Unidict lookup_first - Word '犬' not found\n",
      "[LUA] Unidict get_entry for ID 38\n",
      "[LUA] Unidict id_by_lemma for '猫'\n",
      "[LUA] Unidict pos2_by_id for ID 7\n",
  };
  for (const char* line : lines) EXPECT_TRUE(cap.contains(line)) << line;
}

}  // namespace
