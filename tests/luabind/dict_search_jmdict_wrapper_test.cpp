// The JmdictSearch and SynonymsSearch tables and the SearchRequest module, in
// the shared state over the word corpus installed as the main corpus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

#include "luabind/lua_context.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/timed_calls.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;
using velra_test::evalExpression;
using velra_test::evalLua;
using velra_test::expectCases;

class JmdictWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(velra_test::makeWordCorpus(
        velra_test::sourceFolder(env), velra_test::SenseNumbers::Recorded, velra_test::CorpusForm::Merged));
    // Create the shared state now, so that the registration lines stay out of
    // what each test captures.
    LuaScripting::LuaContextManager::getInstance();
  }

  velra_test::SettingsEnv env;
};

// `search` of a request made by createSearchRequest, edited by `edit`.
std::string searchWith(const std::string& edit) {
  // The edit runs in the same chunk as the local r, so it can change single fields or replace the
  // whole request, as r = nil does. The line break before return keeps the edit apart from the
  // last statement. What comes back is the rendered return values: {1467640} for one id, {} for an
  // empty list, and an empty string when search returns no value at all.
  velra_test::LuaOutcome got = evalLua(
      "require('SearchRequest')\n"
      "local r = createSearchRequest()\n" +
      edit + "\nreturn JmdictSearch.search(r)");
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
  // compile in a function that returns a string. After a failure the caller still gets the value
  // to compare.
  EXPECT_EQ(got.error, "") << edit;
  return got.value;
}

TEST_F(JmdictWrapper, SearchRequestModuleSetsItsGlobalOnFirstRequire) {
  // Row order matters because the rows share one Lua state: the first must see the global as nil
  // before the second requires the module, and the later rows call the function without requiring
  // it again. The last row compares two tables, which Lua does by identity, so it shows that each
  // call builds a new request and that editing one leaves the other alone.
  expectCases({
      {"createSearchRequest", "nil", ""},
      {"require('SearchRequest') == createSearchRequest", "true", ""},
      {"createSearchRequest()",
       R"({language="eng",searchInExamples=false,searchInGlossary=false,searchInKana=false,)"
       R"(searchInKanji=false,searchInReading=false,stringToSearch=""})",
       ""},
      {"createSearchRequest() ~= createSearchRequest()", "true", ""},
  });
}

// The first wrong field is logged at the info level and the call gives no
// value (not even nil); no Lua error is raised.
TEST_F(JmdictWrapper, SearchChecksTheRequestFieldsInOrder) {
  // The row with both a wrong language and a wrong searchInKanji fixes the order of the checks:
  // only language is reported. The wrong value for stringToSearch is a table because a number
  // would pass, Lua being able to turn it into text. The flags get no such leeway: 1, 0 and 'true'
  // count as true in a Lua condition but are still refused here.
  struct FieldCase {
    const char* edit;
    const char* reason;
  } cases[] = {
      {"r = 'ねこ'", "Expected a table as argument."},
      {"r = nil", "Expected a table as argument."},
      {"r.stringToSearch = nil", "'stringToSearch' field is not a string."},
      {"r.stringToSearch = {}", "'stringToSearch' field is not a string."},
      {"r.language = true", "'language' field is not a string."},
      {"r.language = true; r.searchInKanji = 1", "'language' field is not a string."},
      {"r.searchInKanji = nil", "'searchInKanji' field is not a boolean."},
      {"r.searchInKanji = 1", "'searchInKanji' field is not a boolean."},
      {"r.searchInKana = nil", "'searchInKana' field is not a boolean."},
      {"r.searchInReading = 'true'", "'searchInReading' field is not a boolean."},
      {"r.searchInGlossary = 0", "'searchInGlossary' field is not a boolean."},
      {"r.searchInExamples = nil", "'searchInExamples' field is not a boolean."},
  };
  for (const FieldCase& c : cases) {
    tinylog::Capture cap;
    EXPECT_EQ(searchWith(c.edit), "") << c.edit;
    std::vector<std::string> info = cap.texts(tinylog::info);
    // ASSERT leaves the test at once when the count is wrong; with an empty vector the reads of
    // info[0] below would be out of bounds.
    ASSERT_EQ(info.size(), 1u) << c.edit;
    // The message is the reason, a space, and then a source path with the function name. The
    // directories in the middle depend on where the build ran, so only the two ends are compared.
    EXPECT_THAT(info[0], StartsWith(std::string("[Lua Error]: ") + c.reason + " /")) << c.edit;
    EXPECT_THAT(info[0], EndsWith("/dict_search_jmdict_wrapper.cpp::DictSearch_JMDICT_search()\n"));
    // An accepted search writes a debug line that starts with "[LUA] ". Its absence shows that a
    // refused request is dropped before that point.
    EXPECT_FALSE(cap.contains("[LUA] ")) << c.edit;
  }
  // The count equals the number of rows, so a refused request is timed like any other call. This
  // has to stay above the search below, which adds one more call on the same site.
  EXPECT_EQ(velra_test::timedCalls("DictSearch_JMDICT_search"), std::size(cases));
  // The stack is left clean: a later search in the same state still works.
  EXPECT_EQ(searchWith("r.stringToSearch = 'ねこ'; r.searchInReading = true"), "{1467640}");
}

TEST_F(JmdictWrapper, SearchTranslatesWildcardsAndTakesTheFlags) {
  // A star stands for any run of characters and a question mark for exactly one, so 'ね*' and '?こ'
  // both reach ねこ. In 'ねこ\0*' the text ends at the zero byte: the star is never seen and the
  // search is for plain ねこ. The row with searchInExamples gives the same two ids as the one
  // without it, and an empty language matches no gloss instead of standing for every language.
  struct SearchCase {
    const char* edit;
    const char* ids;
  } cases[] = {
      {"r.stringToSearch = 'ねこ'", "{}"},  // every flag false
      {"r.stringToSearch = 'ねこ'; r.searchInKana = true", "{}"},
      {"r.stringToSearch = 'ねこ'; r.searchInReading = true", "{1467640}"},
      {"r.stringToSearch = 'ね*'; r.searchInReading = true", "{1467640}"},
      {"r.stringToSearch = '?こ'; r.searchInReading = true", "{1467640}"},
      {"r.stringToSearch = 'く?'; r.searchInReading = true", "{1012870,1358300}"},
      {"r.stringToSearch = 'ね＊'; r.searchInReading = true", "{}"},  // full-width: kept
      {"r.stringToSearch = '？こ'; r.searchInReading = true", "{}"},
      {"r.stringToSearch = '食*'; r.searchInKanji = true", "{1358280,1358300}"},
      {"r.stringToSearch = '食*'; r.searchInReading = true", "{}"},
      {"r.stringToSearch = 'ねこ\\0*'; r.searchInReading = true", "{1467640}"},
      {"r.stringToSearch = 'to eat'; r.searchInGlossary = true", "{1358280,1358300}"},
      {"r.stringToSearch = 'to eat'; r.searchInGlossary = true; r.language = 'rus'", "{}"},
      {"r.stringToSearch = 'есть'; r.searchInGlossary = true; r.language = 'rus'", "{1358280}"},
      {"r.stringToSearch = 'to eat'; r.searchInGlossary = true; r.language = ''", "{}"},
      {"r.stringToSearch = 'to eat'; r.searchInGlossary = true; r.searchInExamples = true",
       "{1358280,1358300}"},
      // Written forms, readings and glosses united, ascending and once each.
      {"r.stringToSearch = '*る'; r.searchInKanji = true; r.searchInReading = true",
       "{1270190,1352290,1352300,1352310,1352320,1358280,1587210}"},
  };
  // searchWith also checks that no Lua error came up, so an expected {} means a search that ran
  // and found nothing. A refused request would give an empty string instead.
  for (const SearchCase& c : cases) EXPECT_EQ(searchWith(c.edit), c.ids) << c.edit;
}

// The debug line carries the text as passed, before its wildcards change.
TEST_F(JmdictWrapper, SearchLogsTheTextAsPassed) {
  // The number 42 is accepted and logged as text, and 'a\0b' is cut at the zero byte, so just the
  // a is searched and logged.
  struct LogCase {
    const char* edit;
    const char* line;
  } cases[] = {
      {"r.stringToSearch = 'ね*'", "[LUA] Search for entries for the input 'ね*'\n"},
      {"r.stringToSearch = 42", "[LUA] Search for entries for the input '42'\n"},
      {"r.stringToSearch = 'a\\0b'", "[LUA] Search for entries for the input 'a'\n"},
  };
  for (const LogCase& c : cases) {
    tinylog::Capture cap;
    // The edits set the text alone and leave each flag false, so the list is empty. The debug line
    // is still expected, which shows that it does not depend on a flag or on a match.
    EXPECT_EQ(searchWith(c.edit), "{}") << c.edit;
    EXPECT_TRUE(cap.contains(c.line)) << c.edit;
  }
}

// A request whose fields come through a metatable is read like a plain one.
TEST_F(JmdictWrapper, SearchReadsFieldsThroughIndex) {
  // The new r has no fields of its own; each one is found through __index in base. If the wrapper
  // read the raw fields, stringToSearch would be missing, the request would be refused and the
  // result would be an empty string.
  EXPECT_EQ(searchWith("local base = r\n"
                       "base.stringToSearch, base.searchInKanji = '猫', true\n"
                       "r = setmetatable({}, {__index = base})"),
            "{1467640}");
}

TEST_F(JmdictWrapper, MembersReturnTablesOrNil) {
  // A member that finds nothing keeps to its shape: id lists come back as {} and string lists as
  // nil, so a script has to test the latter before indexing. Ids from the IDby members are not
  // sorted the way search sorts them: 'archaic' gives 1578850 before 1270190. A field with two
  // values is one text with a line break in it, so 'sports' alone does not match. The renderer
  // writes that break as a backslash followed by a real line break.
  expectCases({
      {"JmdictSearch.IDbyKanji('猫')", "{1467640}", ""},
      {"JmdictSearch:search(setmetatable({stringToSearch = 'ねこ', searchInReading = true}, "
       "{__index = require('SearchRequest')()}))",
       "{1467640}", ""},
      {"JmdictSearch:IDbyKanji('猫')", "{1467640}", ""},
      {"JmdictSearch.IDbyKanji('猫*')", "{}", ""},  // exact forms, no wildcards
      {"JmdictSearch.IDbyReading('あがる')", "{1352290,1352310}", ""},
      {"JmdictSearch.IDbyReading('ない')", "{}", ""},
      {"JmdictSearch.IDbyGloss('cat')", "{1467640}", ""},
      {"JmdictSearch.IDbyField('sports\\nbaseball')", "{1352310}", ""},
      {"JmdictSearch.IDbyField('sports')", "{}", ""},
      {"JmdictSearch.IDbyPOS('Ichidan verb')", "{1358280}", ""},
      {"JmdictSearch.IDbyMisc('archaic')", "{1578850,1270190}", ""},
      {"JmdictSearch.IDbyDialect('Kansai-ben')", "{1001230}", ""},
      {"JmdictSearch.kanjiByID(1467640)", R"({"猫"})", ""},
      {"JmdictSearch:kanjiByID(1467640)", R"({"猫"})", ""},
      {"JmdictSearch.kanjiByID(1225940)", "nil", ""},  // kana only
      {"JmdictSearch.kanjiByID(4294967295)", "nil", ""},
      {"JmdictSearch.readingByID(1582710)", R"({"にほん","にっぽん"})", ""},
      {"JmdictSearch.readingByID(7)", "nil", ""},
      {"JmdictSearch.glossByID(1012840)", R"({"dangerous","risky"})", ""},  // slang hidden
      {"JmdictSearch.glossByID(1012870)", R"({"crap","damn"})", ""},  // all hidden: all shown
      {"JmdictSearch.miscByID(1225940)", R"({"word usually written using kana alone"})", ""},
      // One text per sense, the empty ones first.
      {"JmdictSearch.senseInfoByID(1467640)", R"({"","from the shamisen's cat skin"})", ""},
      {"JmdictSearch.senseInfoByID(1358280)", R"({"",""})", ""},
      {"JmdictSearch.senseInfoByID(7)", "nil", ""},
      {"JmdictSearch.posByID(1358280)", R"({"Ichidan verb","transitive verb"})", ""},
      {"JmdictSearch.crossRefsByID(1467640)", "{}", ""},
      {"type(JmdictSearch.crossRefsByID(1352290)[1])", R"("number")", ""},
      {"JmdictSearch.allPossibleDialectValues()", "{\"Kansai-ben\",\"Kansai-ben\\\nKyoto-ben\"}",
       ""},
      {"JmdictSearch.allPossibleFieldValues()", "{\"sports\\\nbaseball\"}", ""},
      {"#JmdictSearch.allPossiblePOSValues() > 3", "true", ""},
      {"#JmdictSearch.allPossibleMiscValues() > 3", "true", ""},
      {"SynonymsSearch.synonyms_by_word('犬')", R"({"犬","イヌ"})", ""},
      {"SynonymsSearch:synonyms_by_word('犬')", R"({"犬","イヌ"})", ""},
      {"SynonymsSearch.synonyms_by_word('猫')", R"({"ネコ","ネコ"})", ""},  // one per pair
      {"SynonymsSearch.synonyms_by_word('鳥')", "nil", ""},
      {"#SynonymsSearch.all_words()", "3", ""},
  });
}

TEST_F(JmdictWrapper, BadArgumentsRaiseLuaErrors) {
  // 4294967296 is 2^32, just above the unsigned 32-bit range. 2^40 // 1 is a float in Lua, but one
  // with an exact integer value, so it passes the conversion and fails on the range, while 1.5
  // fails on the conversion. In JmdictSearch:readingByID() the only argument is the table, so that
  // is what gets read, and Lua's message calls it a bad self. Errors caught by pcall have no
  // "test:1:" in front because the caller is then a C function without a line number.
  expectCases({
      {"JmdictSearch.kanjiByID(-1)", "",
       "test:1: bad argument #1 to 'kanjiByID' (integer out of range)"},
      {"JmdictSearch.glossByID(4294967296)", "",
       "test:1: bad argument #1 to 'glossByID' (integer out of range)"},
      {"JmdictSearch.crossRefsByID(2^40 // 1)", "",
       "test:1: bad argument #1 to 'crossRefsByID' (integer out of range)"},
      // the real position, also where Lua cannot name the function
      {"pcall(JmdictSearch.kanjiByID, 'x')",
       "false, \"bad argument #1 to '?' (number expected, got string)\"", ""},
      {"pcall(JmdictSearch.IDbyKanji, 'a', {})",
       "false, \"bad argument #2 to '?' (string expected, got table)\"", ""},
      {"JmdictSearch.posByID(1.5)", "",
       "test:1: bad argument #1 to 'posByID' (number has no integer representation)"},
      {"JmdictSearch.readingByID()", "",
       "test:1: bad argument #1 to 'readingByID' (number expected, got no value)"},
      {"JmdictSearch:readingByID()", "",
       "test:1: calling 'readingByID' on bad self (number expected, got table)"},
      {"JmdictSearch.IDbyKanji({})", "",
       "test:1: bad argument #1 to 'IDbyKanji' (string expected, got table)"},
      {"SynonymsSearch.synonyms_by_word()", "",
       "test:1: bad argument #1 to 'synonyms_by_word' (string expected, got no value)"},
      // Extra leading arguments are ignored: the id is read at the top.
      {"JmdictSearch.kanjiByID('ignored', 1467640)", R"({"猫"})", ""},
      {"JmdictSearch.IDbyReading(12, 'ねこ')", "{1467640}", ""},
  });
}

TEST_F(JmdictWrapper, MembersLogTheirCallAndTimeThemselves) {
  // Each member appears once, because the loop below expects exactly one timed call per site. The
  // row with 4294967295 also shows that the largest accepted id is logged as an unsigned number
  // and not as -1.
  struct MemberCase {
    const char* call;
    const char* site;
    const char* line;  // the "[LUA] " debug line, or "" for none
  } cases[] = {
      {"IDbyKanji('猫')", "DictSearch_JMDICT_id_by_kanji", "[LUA] Possible IDs for the word 猫\n"},
      {"IDbyReading('ねこ')", "DictSearch_id_by_reading", ""},
      {"IDbyGloss('cat')", "DictSearch_id_by_gloss", ""},
      {"IDbyField('x')", "DictSearch_id_by_field", ""},
      {"IDbyPOS('x')", "DictSearch_id_by_pos", ""},
      {"IDbyMisc('x')", "DictSearch_id_by_misc", ""},
      {"IDbyDialect('x')", "DictSearch_id_by_dialect", ""},
      {"kanjiByID(1467640)", "DictSearch_JMDICT_kanji_by_id", "[LUA] Writing by ID 1467640\n"},
      {"readingByID(7)", "DictSearch_JMDICT_reading_by_id", "[LUA] Reading by ID 7\n"},
      {"glossByID(7)", "DictSearch_JMDICT_gloss_by_id", "[LUA] Gloss by ID 7\n"},
      {"miscByID(7)", "DictSearch_JMDICT_misc_by_id", ""},
      {"senseInfoByID(7)", "DictSearch_JMDICT_sense_info_by_id", "[LUA] Sense by ID 7\n"},
      {"posByID(4294967295)", "DictSearch_JMDICT_pos_by_id", "[LUA] POS by ID 4294967295\n"},
      {"crossRefsByID(7)", "DictSearch_JMDICT_cross_refs_by_id", "[LUA] Cross-reference by ID 7\n"},
      {"allPossiblePOSValues()", "DictSearch_JMDICT_all_possible_pos_values", ""},
      {"allPossibleFieldValues()", "DictSearch_JMDICT_all_possible_field_values", ""},
      {"allPossibleDialectValues()", "DictSearch_JMDICT_all_possible_dialect_values", ""},
      {"allPossibleMiscValues()", "DictSearch_JMDICT_all_possible_misc_values", ""},
  };
  for (const MemberCase& c : cases) {
    tinylog::Capture cap;
    // The call runs as a bare statement, so its results are dropped and only an error counts.
    // ASSERT ends the test there, since the log and timing checks have no meaning after a failed
    // call.
    ASSERT_EQ(evalLua(std::string("JmdictSearch.") + c.call).error, "") << c.call;
    std::vector<std::string> lua;
    // Other debug lines may be captured during the call, so only those with the wrapper's own
    // prefix are kept for the comparison.
    for (const std::string& text : cap.texts(tinylog::debug))
      if (text.starts_with("[LUA] ")) lua.push_back(text);
    // An empty string has the terminating zero as its first character, so the condition is false
    // and no "[LUA] " line may appear. Otherwise ElementsAre wants exactly one line, and a call
    // that logged twice would fail.
    if (*c.line)
      EXPECT_THAT(lua, ElementsAre(c.line)) << c.call;
    else
      EXPECT_TRUE(lua.empty()) << c.call;
    EXPECT_EQ(velra_test::timedSites(c.site), 1) << c.site;
    // This counts the calls made so far in this test, so a member that called another wrapper
    // member of the table would show up as a second call on that member's site.
    EXPECT_EQ(velra_test::timedCalls(c.site), 1u) << c.site;
  }
}

// Overview road: request, search, then the entry's forms and senses by id.
TEST_F(JmdictWrapper, ALookupFromRequestToGlosses) {
  // The reading pattern finds one entry, and its id is the key for the calls that follow. The
  // glosses leave out the slang sense, yet miscByID still lists "slang": hiding works on the
  // glosses and not on the other texts of the entry.
  velra_test::LuaOutcome got = evalLua(R"(
    require('SearchRequest')
    local request = createSearchRequest()
    request.stringToSearch = 'やば?'
    request.searchInReading = true
    request.searchInGlossary = true
    local ids = JmdictSearch.search(request)
    local id = ids[1]
    return #ids, JmdictSearch.kanjiByID(id), JmdictSearch.readingByID(id),
           JmdictSearch.glossByID(id), JmdictSearch.miscByID(id), JmdictSearch.posByID(id)
  )");
  EXPECT_EQ(got.error, "");
  // The raw strings use the delimiter x because the text holds a closing bracket followed by a
  // quote, after keiyoushi, which would end a plain raw string too early.
  EXPECT_EQ(got.value,
            R"x(1, {"矢場い"}, {"やばい"}, {"dangerous","risky"}, )x"
            R"x({"","slang","word usually written using kana alone"}, {"adjective (keiyoushi)"})x");
}

// With no sense group hidden, the same entry gives every gloss.
TEST_F(JmdictWrapper, GlossesFollowTheHiddenSenseSetting) {
  // The hidden list now holds only dialect, so the slang glosses "cool" and "awesome" of 1012840
  // come back ahead of the other two. Entry 1001230 is marked Kansai-ben and still gives its gloss
  // although dialect is in the list, because an entry with all its senses hidden shows them all.
  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    doc["dictionary"]["senses"]["hide"] = std::vector<std::string>{"dialect"};
  });
  // The file has to be written before it is reloaded, and a failed reload has to stop the test, as
  // the rows below would then be judged against the old setting.
  ASSERT_TRUE(Settings::SettingsManager::get().reloadFromFile(env.configPath, false));
  expectCases({
      {"JmdictSearch.glossByID(1012840)", R"({"cool","awesome","dangerous","risky"})", ""},
      {"JmdictSearch.glossByID(1001230)", R"({"very much"})", ""},
  });
}

// Without a corpus the searches answer empty: id lists as empty tables,
// string lists as nil.
TEST(JmdictWrapperWithoutCorpus, EmptyResultsKeepTheirShapes) {
  velra_test::SettingsEnv env;
  // The overrides must be in place before the first row is evaluated. The request in that row is
  // written out with all its fields because a missing one would have it refused, giving no value
  // where an empty table is expected.
  Settings::setDatabasePathOverrides(env.dir.file("missing/corpus.db3"), env.dir.file("user"));
  expectCases({
      {"JmdictSearch.search({stringToSearch = 'ねこ', language = 'eng', searchInKanji = true, "
       "searchInKana = true, searchInReading = true, searchInGlossary = true, "
       "searchInExamples = false})",
       "{}", ""},
      {"JmdictSearch.IDbyKanji('猫')", "{}", ""},
      {"JmdictSearch.kanjiByID(1467640)", "nil", ""},
      {"JmdictSearch.allPossiblePOSValues()", "nil", ""},
      {"SynonymsSearch.all_words()", "nil", ""},
  });
}

}  // namespace
