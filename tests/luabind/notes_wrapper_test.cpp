// The Notes table: the exported study-list functions by position, silent,
// each timed on "Notes_" and its key.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/timed_members.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::evalExpression;

// The settings environment is a member, so each test gets a new one and starts without the notes
// of the test before. The Lua state is shared and outlives the fixture.
class NotesTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // before the first call.
    std::filesystem::create_directories(env.dir.path() / "user");
    // This has to come before a test opens its log capture. Otherwise the lines logged while the
    // state is made would land in the first case and break its check for silence.
    velra_test::evalLua("return 0");  // the shared state is made, with its own log lines
  }
  velra_test::SettingsEnv env;
};

// The cases form one sequence on one database, so their order matters. The first add of kanji
// 26085 answers true and the repeat false; the export saves the list, the clear empties it, and
// the import brings 26085 back, which is why the later removal answers true.
TEST_F(NotesTable, FunctionsTakeArgumentsByPositionAndLogNothing) {
  const std::string path = env.dir.file("kanji.txt");
  struct Case {
    std::string expression;
    const char* value;
    const char* error;
  };
  // User 1099511627776 is 2^40, so an answer for it shows that user ids are not cut to 32 bits.
  // Item ids stop at 4294967295 (2^32 - 1): that value is accepted, while 4294967296 and -1 are
  // errors. Wrapping a call in select('#', ...) counts its results, so "0" means that it returns
  // nothing at all, not even nil.
  const Case cases[] = {
      {"Notes.notesAddKanji(26085, 1099511627776)", "true", ""},
      {"Notes.notesAddKanji(26085, 1099511627776)", "false", ""},
      {"Notes.notesAddKanji(4294967295, 1)", "true", ""},
      {"Notes.notesIsKanjiAdded(26085, 1099511627776)", "true", ""},
      {"Notes.notesIsKanjiAdded(26085, 1)", "false", ""},
      {"Notes.notesGetUserKanjiNotesList(1099511627776)", "{26085}", ""},
      {"Notes.notesExportKanjiList(1099511627776, '" + path + "')", "true", ""},
      {"select('#', Notes.notesKanjiNotesListClear(1099511627776))", "0", ""},
      {"Notes.notesGetUserKanjiNotesList(1099511627776)", "{}", ""},
      {"Notes.notesImportKanjiList(1099511627776, '" + path + "')", "true", ""},
      {"Notes.notesRmKanji(26085, 1099511627776)", "true", ""},
      {"Notes.notesAddWord(1000001, 2)", "true", ""},
      {"Notes.notesIsWordAdded(1000001, 2)", "true", ""},
      {"Notes.notesAddSentence(4704, 2)", "true", ""},
      {"Notes.notesIsSentenceAdded(4704, 2)", "true", ""},
      {"Notes.notesGetUserSentenceNotesList(2)", "{4704}", ""},
      {"select('#', Notes.notesSentenceNotesListClear(2))", "0", ""},
      {"Notes.notesGetUserSentenceNotesList(2)", "{}", ""},
      {"Notes.notesImportWordList(2, '" + env.dir.file("missing.txt") + "')", "false", ""},
      {"Notes.notesAddWord(4294967296, 1)", "", "test:1: bad argument #1 to 'notesAddWord' (integer out of range)"},
      {"Notes.notesRmSentence(-1, 1)", "", "test:1: bad argument #1 to 'notesRmSentence' (integer out of range)"},
      {"Notes.notesIsWordAdded(1)", "",
       "test:1: bad argument #2 to 'notesIsWordAdded' (number expected, got no value)"},
      {"Notes.notesExportWordList(1, {})", "",
       "test:1: bad argument #2 to 'notesExportWordList' (string expected, got table)"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, with only the debug bit set in its mask, so a line is blamed on
    // the expression that logged it.
    tinylog::Capture capture(1u << tinylog::debug);
    const velra_test::LuaOutcome got = evalExpression(c.expression);
    EXPECT_EQ(got.value, c.value) << c.expression;
    EXPECT_EQ(got.error, c.error) << c.expression;
    // The exemption goes by the text of the whole expression, path included, so a new case with
    // "missing" anywhere in it also loses the silence check.
    if (c.expression.find("missing") == std::string::npos) {
      EXPECT_TRUE(capture.texts().empty()) << c.expression;  // the import's own line aside
    }
  }
}

TEST_F(NotesTable, EachFunctionTimesItselfOnItsOwnSite) {
  // The quotes are part of the string because it is pasted into the calls below as a Lua literal.
  const std::string path = "'" + env.dir.file("list.txt") + "'";
  std::vector<velra_test::TimedMember> members;
  // The keys are grouped by the arguments they take: item and user here, then the user alone, then
  // user and path. In each group the site name is built from the same key as the call.
  for (const char* key : {"notesAddWord", "notesRmWord", "notesAddKanji", "notesRmKanji", "notesAddSentence",
                          "notesRmSentence", "notesIsWordAdded", "notesIsKanjiAdded", "notesIsSentenceAdded"})
    members.push_back({std::string(key) + "(1, 1)", std::string("Notes_") + key});
  for (const char* key : {"notesWordNotesListClear", "notesKanjiNotesListClear", "notesSentenceNotesListClear",
                          "notesGetUserWordNotesList", "notesGetUserKanjiNotesList", "notesGetUserSentenceNotesList"})
    members.push_back({std::string(key) + "(1)", std::string("Notes_") + key});
  for (const char* key : {"notesExportWordList", "notesExportKanjiList", "notesExportSentenceList",
                          "notesImportWordList", "notesImportKanjiList", "notesImportSentenceList"})
    members.push_back({std::string(key) + "(1, " + path + ")", std::string("Notes_") + key});
  members.push_back({"notesLastError()", "Notes_notesLastError"});
  velra_test::expectTimedMembers("Notes", members);
}

}  // namespace
