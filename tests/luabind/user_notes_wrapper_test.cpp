// The UserNotes table on a user database in the test's folder: argument
// forms, range checks, debug lines and timing sites.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings/paths.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/timed_members.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::evalExpression;
using velra_test::evalLua;

// Each test gets its own environment and with it a fresh user database, while the Lua state is
// shared by the whole process.
class UserNotesTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite does not create missing folders, so this one must be there before a call opens the
    // database.
    std::filesystem::create_directories(env.dir.path() / "user");
    // The cases compare the complete list of captured lines, so lines from making the state would
    // fail the first of them.
    evalLua("return 0");  // the shared state is made, with its own log lines
  }
  velra_test::SettingsEnv env;
};

// A dot call and a colon call must give the same answer, log line and argument numbers, so the
// table passed first by a colon call has to be skipped before arguments are counted.
TEST_F(UserNotesTable, MembersAnswerAndLogInBothCallForms) {
  const std::string path = env.dir.file("words.txt");
  struct Case {
    std::string expression;
    const char* value;
    const char* error;
    std::string log;  // the debug line, "" for none
  };
  // The order matters, since each case builds on the rows left by the earlier ones. User 1 gets
  // words 1000001, 1000002 and 4294967295, and a second add of 1000001 answers false but is still
  // logged. Removing 1000002 leaves two words, which are exported, cleared and imported again,
  // hence the "2" near the end. Users 2, 3, 9 and 2^40 show that lists are kept apart by user.
  const Case cases[] = {
      {"UserNotes.addWord(1000001, 1)", "true", "", "[LUA] Adding word 1000001 for user 1\n"},
      {"UserNotes:addWord(1000002, 1)", "true", "", "[LUA] Adding word 1000002 for user 1\n"},
      {"UserNotes.addWord(1000001, 1)", "false", "", "[LUA] Adding word 1000001 for user 1\n"},
      {"UserNotes.addWord(4294967295, 1)", "true", "", "[LUA] Adding word 4294967295 for user 1\n"},
      {"UserNotes.isWordAdded(1000002, 1)", "true", "", "[LUA] Checking if word 1000002 is added for user 1\n"},
      {"UserNotes:isWordAdded(1000002, 1)", "true", "", "[LUA] Checking if word 1000002 is added for user 1\n"},
      {"UserNotes:isWordAdded(1000002, 2)", "false", "", "[LUA] Checking if word 1000002 is added for user 2\n"},
      {"UserNotes.rmWord(1000002, 1)", "true", "", "[LUA] Removing word 1000002 from user 1\n"},
      {"UserNotes.addKanji(26085, 1099511627776)", "true", "",
       "[LUA] Adding kanji 26085 for user 1099511627776\n"},
      {"UserNotes:kanjiNotesList(1099511627776)", "{26085}", "", "[LUA] Getting user kanji list\n"},
      {"UserNotes.rmKanji(26085, 1099511627776)", "true", "", "[LUA] Removing kanji 26085 for user 1099511627776\n"},
      {"UserNotes.isKanjiAdded(26085, 1099511627776)", "false", "",
       "[LUA] Checking if kanji 26085 is added for user 1099511627776\n"},
      {"UserNotes.addSentence(4704, 3)", "true", "", "[LUA] Adding sentence 4704 for user 3\n"},
      {"UserNotes.isSentenceAdded(4704, 3)", "true", "", "[LUA] Checking if sentence 4704 is added for user 3\n"},
      {"UserNotes.rmSentence(4704, 3)", "true", "", "[LUA] Removing sentence 4704 for user 3\n"},
      {"UserNotes.wordNotesList(9)", "{}", "", "[LUA] Getting user words list\n"},
      {"UserNotes.exportWordList(1, '" + path + "')", "true", "",
       "[LUA] Exporting word list for user 1 to " + path + "\n"},
      {"select('#', UserNotes.wordNotesClear(1))", "0", "", "[LUA] Clearing user words list\n"},
      {"UserNotes:wordNotesList(1)", "{}", "", "[LUA] Getting user words list\n"},
      {"UserNotes:importWordList(1, '" + path + "')", "true", "",
       "[LUA] Importing word list for user 1 from " + path + "\n"},
      {"#UserNotes.wordNotesList(1)", "2", "", "[LUA] Getting user words list\n"},
      {"select('#', UserNotes:kanjiNotesClear(1))", "0", "", "[LUA] Clearing user kanji list\n"},
      {"select('#', UserNotes.sentenceNotesClear(1))", "0", "", "[LUA] Clearing user sentences list\n"},
      // Errors name the argument's position, in a colon call not counting the table.
      {"UserNotes.addWord(-1, 1)", "", "test:1: bad argument #1 to 'addWord' (integer out of range)", ""},
      {"UserNotes:addKanji(4294967296, 1)", "", "test:1: bad argument #1 to 'addKanji' (integer out of range)",
       ""},
      {"UserNotes.isSentenceAdded(1, 'x')", "",
       "test:1: bad argument #2 to 'isSentenceAdded' (number expected, got string)", ""},
      {"UserNotes:exportWordList(1, {})", "",
       "test:1: bad argument #2 to 'exportWordList' (string expected, got table)", ""},
      {"UserNotes.exportKanjiList(1)", "",
       "test:1: bad argument #2 to 'exportKanjiList' (string expected, got no value)", ""},
      // The list and clear functions log before they read their argument.
      {"UserNotes.sentenceNotesList()", "",
       "test:1: bad argument #1 to 'sentenceNotesList' (number expected, got no value)",
       "[LUA] Getting user sentences list\n"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so the captured lines belong to this expression alone.
    tinylog::Capture capture(1u << tinylog::debug);
    const velra_test::LuaOutcome got = evalExpression(c.expression);
    EXPECT_EQ(got.value, c.value) << c.expression;
    EXPECT_EQ(got.error, c.error) << c.expression;
    // The whole list is compared, so a second debug line fails the case just as a missing one
    // does.
    EXPECT_EQ(capture.texts(), c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log})
        << c.expression;
  }
  // 4294967295 is written as the signed 32-bit number the list file holds.
  EXPECT_EQ(velra_test::readFile(path).size(), std::string("1000001,\n-1,\n").size());
}

TEST_F(UserNotesTable, AWordAddedHereIsSeenByTheNotesTable) {
  // Both calls run in one chunk, so the row written through one table must be visible to the other
  // at once.
  EXPECT_EQ(evalLua("UserNotes.addWord(1000001, 1) return Notes.notesIsWordAdded(1000001, 1)").value, "true");
  // Relies on the word added by the line above and checks the opposite direction: removed through
  // Notes, gone for UserNotes.
  EXPECT_EQ(evalLua("Notes.notesRmWord(1000001, 1) return UserNotes.isWordAdded(1000001, 1)").value, "false");
}

// On a damaged file each call gives its usual answer, and lastError of its
// table why; the file keeps its bytes. A call that succeeds clears it.
TEST_F(UserNotesTable, AFailedCallLeavesItsReasonForLastError) {
  const std::string path = Settings::getUserDatabasePath();
  // A real SQLite header has a zero byte after these 15 characters. Here 0x5a follows, so the file
  // begins like a database but cannot be read as one.
  const std::string damaged = std::string("SQLite format 3") + std::string(5000, '\x5a');
  velra_test::writeFile(path, damaged);
  struct Case {
    const char* call;
    const char* answer;
    const char* table;
  };
  // The kind of call decides the fallback answer: false for changes, questions and exports, a
  // table for lists, nil for clears. A script therefore cannot tell failure from an ordinary
  // answer without asking lastError.
  const Case cases[] = {
      {"UserNotes.addWord(1, 1)", "false", "UserNotes.lastError()"},
      {"UserNotes.isKanjiAdded(1, 1)", "false", "UserNotes.lastError()"},
      {"UserNotes.sentenceNotesList(1)", "table", "UserNotes.lastError()"},
      {"UserNotes.wordNotesClear(1)", "nil", "UserNotes.lastError()"},
      {"UserNotes.exportWordList(1, 'x.txt')", "false", "UserNotes.lastError()"},
      {"Notes.notesAddWord(1, 1)", "false", "Notes.notesLastError()"},
      {"Notes.notesGetUserWordNotesList(1)", "table", "Notes.notesLastError()"},
      {"Notes.notesKanjiNotesListClear(1)", "nil", "Notes.notesLastError()"},
  };
  for (const Case& c : cases) {
    // The reason is fetched right after the call, before another call can replace or clear it. A
    // table answer is reduced to the word "table", since tostring would give an address that
    // changes from run to run. If there is no reason, the second word becomes "nil" instead of
    // "true", so the mismatch shows which half failed. For the first case the script returns
    // "false true".
    const std::string script = std::string("local answer = ") + c.call + "\nlocal why = " + c.table +
                               "\nlocal shown = type(answer) == 'table' and 'table' or tostring(answer)"
                               "\nreturn shown .. ' ' .. tostring(why and why:find('is damaged', 1, true) ~= nil)";
    EXPECT_EQ(evalLua(script).value, std::string("\"") + c.answer + " true\"") << c.call;
  }
  // Comparing all the bytes shows that none of the calls, the adds and clears included, repaired,
  // replaced or extended the file.
  EXPECT_EQ(velra_test::readFile(path), damaged);
  // With the damaged file gone, the next call can start a new database and succeed.
  std::filesystem::remove(path);
  // The Notes calls above ended in failure, so nil here means that the successful add cleared
  // their reason.
  EXPECT_EQ(evalLua("Notes.notesAddWord(1, 1) return Notes.notesLastError()").value, "nil");
}

TEST_F(UserNotesTable, EachMemberTimesItselfOnItsOwnSite) {
  // Quoted here because the string goes into the export and import calls as a Lua literal.
  const std::string path = "'" + env.dir.file("list.txt") + "'";
  // The pairs are written out because a site name cannot always be built from the member name:
  // wordNotesClear is timed on UserNotes_wordNotesListClear, and wordNotesList on
  // UserNotes_getUserWordNotesList. Renaming a member therefore does not rename its site, and a
  // new member needs a line of its own here.
  velra_test::expectTimedMembers("UserNotes", {
      {"wordNotesClear(1)", "UserNotes_wordNotesListClear"},
      {"kanjiNotesClear(1)", "UserNotes_kanjiNotesListClear"},
      {"sentenceNotesClear(1)", "UserNotes_sentenceNotesListClear"},
      {"wordNotesList(1)", "UserNotes_getUserWordNotesList"},
      {"kanjiNotesList(1)", "UserNotes_getUserKanjiNotesList"},
      {"sentenceNotesList(1)", "UserNotes_getUserSentenceNotesList"},
      {"addWord(1, 1)", "UserNotes_addWord"},
      {"rmWord(1, 1)", "UserNotes_rmWord"},
      {"addKanji(1, 1)", "UserNotes_addKanji"},
      {"rmKanji(1, 1)", "UserNotes_rmKanji"},
      {"addSentence(1, 1)", "UserNotes_addSentence"},
      {"rmSentence(1, 1)", "UserNotes_rmSentence"},
      {"isWordAdded(1, 1)", "UserNotes_isWordAdded"},
      {"isKanjiAdded(1, 1)", "UserNotes_isKanjiAdded"},
      {"isSentenceAdded(1, 1)", "UserNotes_isSentenceAdded"},
      {"exportWordList(1, " + path + ")", "UserNotes_exportWordList"},
      {"exportKanjiList(1, " + path + ")", "UserNotes_exportKanjiList"},
      {"exportSentenceList(1, " + path + ")", "UserNotes_exportSentenceList"},
      {"importWordList(1, " + path + ")", "UserNotes_importWordList"},
      {"importKanjiList(1, " + path + ")", "UserNotes_importKanjiList"},
      {"importSentenceList(1, " + path + ")", "UserNotes_importSentenceList"},
      {"lastError()", "UserNotes_lastError"},
  });
}

}  // namespace
