/*
 * Tests the per-user lists of words, kanji and sentences kept in one SQLite file, through the
 * UserNotes object and through free functions that open the file for each call. The kLists table
 * drives the same steps over the three lists by pointers to members. Beyond adding, removing,
 * export and import, the tests cover a full disk, an older table layout, a lock held by another
 * connection, a path that cannot be opened, a damaged file and sixteen threads opening a fresh
 * one. LookupLog takes part because it writes to the same file.
 */
#include "corpus/user_notes.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "corpus/lookup_log.h"
#include "corpus/user_database.h"
#include "settings/paths.h"
#include "support/child_process.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/process.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using Notes::UserNotes;
using Ids = std::vector<std::uint32_t>;
using velra_test::readFile;
using velra_test::writeFile;

// The three lists differ only in their members, table and messages.
struct ListCase {
  const char* noun;
  const char* table;
  const char* column;
  // Called as (notes.*c.add)(id, user). The argument order differs between the members: add, rm
  // and has take the id first, while list, clear, export and import start with the user.
  bool (UserNotes::*add)(std::uint32_t, std::int64_t);
  bool (UserNotes::*rm)(std::uint32_t, std::int64_t);
  bool (UserNotes::*has)(std::uint32_t, std::int64_t);
  Ids (UserNotes::*list)(std::int64_t);
  void (UserNotes::*clear)(std::int64_t);
  bool (UserNotes::*exportTo)(std::int64_t, const std::string&);
  bool (UserNotes::*importFrom)(std::int64_t, const std::string&);
  const char* importName;
  const char* exportNoun;
};

// Filled by position, so the order here has to follow the fields of ListCase. Swapping two members
// of the same type, such as add and rm, would still compile.
const ListCase kLists[] = {
    {"word", "WordList", "jmid", &UserNotes::addWord, &UserNotes::rmWord, &UserNotes::isWordAdded,
     &UserNotes::getUserWordNotesList, &UserNotes::wordNotesListClear, &UserNotes::exportWordList,
     &UserNotes::importWordList, "importWordList", "Word"},
    {"kanji", "KanjiList", "kanjiid", &UserNotes::addKanji, &UserNotes::rmKanji, &UserNotes::isKanjiAdded,
     &UserNotes::getUserKanjiNotesList, &UserNotes::kanjiNotesListClear, &UserNotes::exportKanjiList,
     &UserNotes::importKanjiList, "importKanjiList", "Kanji"},
    {"sentence", "ExampleList", "tatoebaid", &UserNotes::addSentence, &UserNotes::rmSentence,
     &UserNotes::isSentenceAdded, &UserNotes::getUserSentenceNotesList, &UserNotes::sentenceNotesListClear,
     &UserNotes::exportSentenceList, &UserNotes::importSentenceList, "importSentenceList", "Sentence"},
};

// The tests compare lists through this where they hold several ids, so they do not fix the order
// in which ids come back.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class UserNotesTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(env.dir.path() / "user"); }
  std::string file(const std::string& name) const { return env.dir.file(name); }

  velra_test::SettingsEnv env;
};

TEST_F(UserNotesTest, ListsAddRemoveAndClearPerUser) {
  UserNotes notes;
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.noun);
    EXPECT_TRUE((notes.*c.add)(7, 1));
    // The largest unsigned 32-bit value shows that ids are not squeezed into a signed number on
    // the way to the table and back.
    EXPECT_TRUE((notes.*c.add)(4294967295u, 1));
    EXPECT_TRUE((notes.*c.has)(7, 1));
    EXPECT_FALSE((notes.*c.has)(7, 2));
    EXPECT_FALSE((notes.*c.has)(8, 1));
    {
      tinylog::Capture capture(1u << tinylog::info);
      EXPECT_FALSE((notes.*c.add)(7, 1));  // the same user again
      EXPECT_TRUE(capture.contains(std::string("Failed to add ") + c.noun + " 7: "));
      EXPECT_TRUE(capture.texts().at(0).ends_with("\r\n"));
    }
    EXPECT_TRUE((notes.*c.add)(7, 2));  // another user has a list of their own
    EXPECT_TRUE((notes.*c.has)(7, 2));
    EXPECT_EQ(sorted((notes.*c.list)(1)), (Ids{7, 4294967295u}));
    EXPECT_EQ((notes.*c.list)(3), Ids{});

    EXPECT_TRUE((notes.*c.rm)(9, 1));  // absent
    EXPECT_TRUE((notes.*c.rm)(7, 1));
    EXPECT_FALSE((notes.*c.has)(7, 1));
    EXPECT_TRUE((notes.*c.has)(7, 2));
    (notes.*c.clear)(2);
    EXPECT_EQ((notes.*c.list)(2), Ids{});
    EXPECT_EQ((notes.*c.list)(1), Ids{4294967295u});
  }
  // A second connection looks past UserNotes at the stored type. User 1 still holds 4294967295 in
  // each list, so there is a row to look at, and a single distinct type means no row deviates.
  SQLite::Database raw(Settings::getUserDatabasePath());
  for (const ListCase& c : kLists) {
    SQLite::Statement type(raw, std::string("SELECT DISTINCT typeof(") + c.column + ") FROM " + c.table);
    ASSERT_TRUE(type.executeStep());
    EXPECT_EQ(type.getColumn(0).getString(), "text") << c.table;
    EXPECT_FALSE(type.executeStep());
  }
}

TEST_F(UserNotesTest, ExportWritesOneLinePerIdAndNothingElse) {
  UserNotes notes;
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.noun);
    const std::string empty = file(std::string(c.noun) + "-empty.txt");
    writeFile(empty, "old bytes");
    EXPECT_TRUE((notes.*c.exportTo)(5, empty));
    EXPECT_EQ(readFile(empty), "");

    const std::string one = file(std::string(c.noun) + "-one.txt");
    (notes.*c.add)(1234567, 5);
    EXPECT_TRUE((notes.*c.exportTo)(5, one));
    EXPECT_EQ(readFile(one), "1234567,\n");

    (notes.*c.add)(42, 5);
    (notes.*c.add)(13720473, 5);
    (notes.*c.add)(99, 6);  // another user's
    EXPECT_TRUE((notes.*c.exportTo)(5, one));
    std::string text = readFile(one);
    std::vector<std::string> lines;
    // This loop drops anything after the last line feed; the size check below catches such a rest.
    // The lines are 9, 10 and 4 bytes long, 23 together.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1234567,", "13720473,", "42,"}));
    EXPECT_EQ(text.size(), std::string("1234567,\n13720473,\n42,\n").size());

    tinylog::Capture capture(1u << tinylog::info);
    const std::string nowhere = file("no/such/folder/list.txt");
    EXPECT_FALSE((notes.*c.exportTo)(5, nowhere));
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Failed to open file " + nowhere + "\r\n"});
  }
}

// A full disk (the file-size limit) in the middle of an export: false, the
// old backup intact, no temporary file left.
TEST_F(UserNotesTest, FailedExportKeepsTheOldFile) {
  const std::string target = file("backup.txt");
  writeFile(target, "1,\n2,\n");
  {
    UserNotes notes;
    // Two hundred lines of nine bytes make 1,800 bytes, far above the 64 allowed later. The object
    // is closed before the child starts, since an SQLite connection must not be carried into a
    // child process.
    for (std::uint32_t id = 1000000; id < 1000200; ++id) notes.addWord(id, 1);
  }
  // Run in a child, because the limit and the signal setting apply to the whole process and would
  // hit the tests after this one. The exit code tells what went wrong: 3 the limit was not set, 1
  // the export succeeded, 2 the message was another.
  const int code = velra_test::runInChild([&] {
    UserNotes notes;
    // By default this signal ends the process. Ignored, it lets the write fail with the error the
    // log line names.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    tinylog::Capture capture(1u << tinylog::info);
    if (notes.exportWordList(1, target)) return 1;
    return capture.contains("Failed to export Word notes: File too large\r\n") ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(target), "1,\n2,\n");
  for (const auto& entry : std::filesystem::directory_iterator(env.dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST_F(UserNotesTest, ImportReadsLeadingNumbersInOneTransaction) {
  struct Case {
    const char* name;
    std::string content;
    Ids held;  // already in the user's list
    bool result;
    Ids after;
    const char* log;  // the debug line's start, or nullptr
  };
  // Reading stops at the first bad line: with 1, 2, a bad third line and 4, the result is false,
  // yet 1 and 2 stay and 4 is not added. 2147483648 is refused, being one more than the largest
  // signed 32-bit number, which the round trip in the next test accepts. A comma or carriage
  // return after the number does no harm.
  const Case cases[] = {
      {"plain", "5,\n6,\n", {}, true, {5, 6}, nullptr},
      {"held ids count as imported", "5,\n6,\n7,\n", {6}, true, {5, 6, 7}, nullptr},
      {"empty third line", "1,\n2,\n\n4,\n", {}, false, {1, 2}, "Notes import: no number in line 3 at "},
      {"letters", "1,\n2,\nabc\n4,\n", {}, false, {1, 2}, "Notes import: no number in line 3 at "},
      {"above 32 bits", "1,\n2,\n2147483648,\n4,\n", {}, false, {1, 2},
       "Notes import: number out of range in line 3 at "},
      {"blanks and a carriage return", "  42,\r\n", {}, true, {42}, nullptr},
      {"no line feed at the end", "7,\n8", {}, true, {7, 8}, nullptr},
      {"signed", "+9,\n", {}, true, {9}, nullptr},
      {"empty file", "", {}, true, {}, nullptr},
  };
  for (const ListCase& list : kLists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(list.noun) + ": " + c.name);
      UserNotes notes;
      (notes.*list.clear)(1);
      for (std::uint32_t id : c.held) (notes.*list.add)(id, 1);
      const std::string path = file("import.txt");
      writeFile(path, c.content);
      tinylog::Capture capture(1u << tinylog::debug);
      EXPECT_EQ((notes.*list.importFrom)(1, path), c.result);
      EXPECT_EQ(sorted((notes.*list.list)(1)), c.after);
      if (c.log) {
        ASSERT_EQ(capture.texts().size(), 1u);
        const std::string line = capture.texts()[0];
        EXPECT_TRUE(line.starts_with(std::string(c.log) + list.importName + " ")) << line;
        EXPECT_TRUE(line.find("user_notes.cpp:") != std::string::npos) << line;
        EXPECT_FALSE(line.ends_with("\n")) << line;
      } else {
        EXPECT_TRUE(capture.texts().empty());
      }
    }
  }
}

TEST_F(UserNotesTest, ExportClearImportGivesTheSameIds) {
  UserNotes notes;
  const Ids ids{3, 1000001, 2147483647};
  for (std::uint32_t id : ids) notes.addSentence(id, 2);
  const std::string path = file("sentences.txt");
  ASSERT_TRUE(notes.exportSentenceList(2, path));
  notes.sentenceNotesListClear(2);
  EXPECT_TRUE(notes.importSentenceList(2, path));
  EXPECT_EQ(sorted(notes.getUserSentenceNotesList(2)), ids);
  EXPECT_TRUE(notes.importSentenceList(3, path));  // another user restores the same backup
  EXPECT_EQ(sorted(notes.getUserSentenceNotesList(3)), ids);

  tinylog::Capture capture(1u << tinylog::debug);
  const std::string missing = file("missing.txt");
  EXPECT_FALSE(notes.importSentenceList(2, missing));
  EXPECT_EQ(capture.texts(tinylog::debug), std::vector<std::string>{"Failed to open file " + missing + "\r\n"});
  // A folder opens but cannot be read: a failure, not an empty list.
  capture.clear();
  notes.sentenceNotesListClear(2);
  EXPECT_FALSE(notes.importSentenceList(2, env.dir.path().string()));
  ASSERT_EQ(capture.texts().size(), 1u);
  EXPECT_TRUE(capture.texts()[0].starts_with("Notes import: cannot read ")) << capture.texts()[0];
  EXPECT_TRUE(notes.getUserSentenceNotesList(2).empty());
}

// A file of the layout in which an id was unique across all users.
TEST_F(UserNotesTest, OldLayoutIsRebuiltKeepingRowsAndIds) {
  {
    SQLite::Database old(Settings::getUserDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Row 10 is inserted and deleted so that the AUTOINCREMENT counter stands at 10 while the
    // highest row is 8. A rebuild that copied just the rows would hand out 9 next.
    old.exec(
        "CREATE TABLE WordList (ID INTEGER PRIMARY KEY AUTOINCREMENT, jmid TEXT UNIQUE, USERID INTEGER);"
        "CREATE TABLE KanjiList (ID INTEGER PRIMARY KEY AUTOINCREMENT, kanjiid TEXT UNIQUE, USERID INTEGER);"
        "CREATE TABLE ExampleList (ID INTEGER PRIMARY KEY AUTOINCREMENT, tatoebaid TEXT UNIQUE, USERID INTEGER);"
        "INSERT INTO WordList(ID, jmid, USERID) VALUES (3, 1000001, 1), (8, 1000002, 2), (10, 1000003, 1);"
        "DELETE FROM WordList WHERE ID=10;"
        "INSERT INTO KanjiList(ID, kanjiid, USERID) VALUES (5, 77, 1);");
  }
  UserNotes notes;
  EXPECT_TRUE(notes.addWord(1000001, 2));  // refused by the old layout
  EXPECT_TRUE(notes.addKanji(77, 2));
  EXPECT_FALSE(notes.addWord(1000001, 1));
  SQLite::Database raw(Settings::getUserDatabasePath());
  SQLite::Statement rows(raw, "SELECT ID, jmid, USERID FROM WordList ORDER BY ID");
  std::vector<std::string> seen;
  while (rows.executeStep())
    seen.push_back(rows.getColumn(0).getString() + " " + rows.getColumn(1).getString() + " " +
                   rows.getColumn(2).getString());
  // The counter survives too: the new row comes after the deleted ID 10.
  EXPECT_EQ(seen, (std::vector<std::string>{"3 1000001 1", "8 1000002 2", "11 1000001 2"}));
  EXPECT_EQ(raw.execAndGet("SELECT ID FROM KanjiList WHERE USERID=1").getInt(), 5);
  // A second opening finds the new layout and changes nothing.
  UserNotes again;
  EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM WordList").getInt(), 3);
}

// Another connection holds the write lock for a while: the add waits for it.
TEST_F(UserNotesTest, AddWaitsForAnotherWritersLock) {
  // Opened before the lock is taken, so that the add has to wait and not the table set-up.
  UserNotes notes;
  SQLite::Database other(Settings::getUserDatabasePath(), SQLite::OPEN_READWRITE);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first write
  // and hold nobody up.
  other.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.exec("COMMIT");
  });
  // EXPECT rather than ASSERT: returning before join would destroy a running thread and end the
  // whole program.
  EXPECT_TRUE(notes.addWord(1000001, 1));
  release.join();
  EXPECT_TRUE(notes.isWordAdded(1000001, 1));
}

// The database path is a folder: every member answers its failure.
TEST_F(UserNotesTest, WithoutAConnectionEveryMemberFails) {
  std::filesystem::create_directories(Settings::getUserDatabasePath());
  tinylog::Capture capture(1u << tinylog::info);
  // The constructor reports the failure in the log and does not throw, so the object can still be
  // called.
  UserNotes notes;
  ASSERT_EQ(capture.texts().size(), 1u);
  EXPECT_TRUE(capture.texts()[0].starts_with("Corpus startup exception: "));
  const std::string path = file("list.txt");
  writeFile(path, "1,\n");
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.noun);
    capture.clear();
    EXPECT_FALSE((notes.*c.add)(1, 1));
    EXPECT_FALSE((notes.*c.rm)(1, 1));
    EXPECT_FALSE((notes.*c.has)(1, 1));
    EXPECT_EQ((notes.*c.list)(1), Ids{});
    (notes.*c.clear)(1);
    EXPECT_FALSE((notes.*c.exportTo)(1, file("out.txt")));
    EXPECT_FALSE((notes.*c.importFrom)(1, path));
    EXPECT_EQ(capture.texts().size(), 7u);  // one line per call
    EXPECT_FALSE(std::filesystem::exists(file("out.txt")));
  }
}

TEST_F(UserNotesTest, FreeFunctionsOpenTheFileForEachCall) {
  EXPECT_TRUE(Notes::notesAddWord(1000001, 1));
  EXPECT_FALSE(Notes::notesAddWord(1000001, 1));
  EXPECT_TRUE(Notes::notesIsWordAdded(1000001, 1));
  EXPECT_TRUE(Notes::notesAddKanji(26085, 1));
  EXPECT_TRUE(Notes::notesAddSentence(4704, 1));
  EXPECT_EQ(Notes::notesGetUserWordNotesList(1), Ids{1000001});
  EXPECT_EQ(Notes::notesGetUserKanjiNotesList(1), Ids{26085});
  EXPECT_EQ(Notes::notesGetUserSentenceNotesList(1), Ids{4704});
  const std::string path = file("kanji.txt");
  EXPECT_TRUE(Notes::notesExportKanjiList(1, path));
  EXPECT_EQ(readFile(path), "26085,\n");
  Notes::notesKanjiNotesListClear(1);
  EXPECT_FALSE(Notes::notesIsKanjiAdded(26085, 1));
  EXPECT_TRUE(Notes::notesImportKanjiList(1, path));
  EXPECT_TRUE(Notes::notesIsKanjiAdded(26085, 1));
  EXPECT_TRUE(Notes::notesRmSentence(4704, 1));
  EXPECT_FALSE(Notes::notesIsSentenceAdded(4704, 1));

  // Each call is timed on its own site and on one fresh object's.
  EXPECT_EQ(velra_test::timedCalls("notesAddWord"), 2u);
  EXPECT_EQ(velra_test::timedCalls("addWord"), 2u);
  // One object for each free call above: five up to the first sentence added, three lists, then
  // export, clear, check, import, check, remove and check, fifteen in all. A call added to this
  // test changes the number.
  EXPECT_EQ(velra_test::timedCalls("UserNotes"), 15u);
  EXPECT_EQ(velra_test::timedCalls("notesImportKanjiList"), 1u);
  EXPECT_EQ(velra_test::timedCalls("importKanjiList"), 1u);
}

// --- a damaged file, and several objects opening a fresh one ----------------

// A user database with some of every list, closed, so the file alone holds it.
std::string soundUserDatabase() {
  {
    UserNotes notes;
    // These 1,200 rows fill more than four pages, which the damage cases need. Words run from
    // 1000001 to 1000400, and sentence ids are multiples of 3 for user 2; the final checks of the
    // damage test rely on both.
    for (std::uint32_t id = 1; id <= 400; ++id) {
      notes.addWord(1000000 + id, 1);
      notes.addKanji(id, 1);
      notes.addSentence(id * 3, 2);
    }
  }
  return readFile(Settings::getUserDatabasePath());
}

// Every member of a notes object on the damaged file answers its failure.
void expectEveryCallFails(UserNotes& notes, const std::string& listFile, const std::string& exported) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.noun);
    EXPECT_FALSE((notes.*c.add)(5, 1));
    EXPECT_NE(notes.lastError().find("is damaged"), std::string::npos) << notes.lastError();
    EXPECT_FALSE((notes.*c.rm)(1000001, 1));
    // false, an empty list and a clear without a result look like ordinary answers, so lastError
    // is what tells a failure from an id that is not there.
    EXPECT_FALSE((notes.*c.has)(1000001, 1));
    EXPECT_NE(notes.lastError(), "");
    EXPECT_EQ((notes.*c.list)(1), Ids{});
    EXPECT_NE(notes.lastError(), "");
    (notes.*c.clear)(1);
    EXPECT_NE(notes.lastError(), "");
    EXPECT_FALSE((notes.*c.exportTo)(1, exported));
    EXPECT_FALSE((notes.*c.importFrom)(1, listFile));
    EXPECT_NE(notes.lastError().find(Settings::getUserDatabasePath()), std::string::npos) << notes.lastError();
  }
}

TEST_F(UserNotesTest, ADamagedFileIsLeftAsItIsAndEveryCallSaysSo) {
  const std::string path = Settings::getUserDatabasePath();
  const std::string sound = soundUserDatabase();
  // The damage to pages 2 and 3 and the cut after two pages need a file that goes well beyond
  // them.
  ASSERT_GT(sound.size(), 4u * 4096);
  const std::string listFile = file("list.txt");
  writeFile(listFile, "1,\n2,\n");
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
  };
  // Returns a function that inverts `count` bytes from `at`. It captures by value because it
  // outlives this call, and it stops at the end of a shorter file.
  const auto flip = [](std::size_t at, std::size_t count) {
    return [=](std::string bytes) {
      for (std::size_t i = at; i < at + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
      return bytes;
    };
  };
  // The offsets follow the SQLite file format: 16 bytes of signature, the page size in the next
  // two, a file header of 100 bytes, then the first page's own b-tree header. With pages of 4,096
  // bytes, page 2 starts at 4096 and page 3 at 8192.
  const Case cases[] = {
      {"header text", flip(0, 16)},
      {"page size", flip(16, 2)},
      {"cut inside the header", [](std::string b) { return b.substr(0, 60); }},
      {"cut inside page 1", [](std::string b) { return b.substr(0, 2000); }},
      {"cut after two pages", [](std::string b) { return b.substr(0, 2 * 4096); }},
      {"cut inside the last page", [](std::string b) { return b.substr(0, b.size() - 1000); }},
      {"page 2 header flipped", flip(4096, 8)},
      {"page 3 header flipped", flip(2 * 4096, 12)},
      {"schema page cells flipped", flip(100, 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A write-ahead log left from the case before could be replayed into the new file and change
    // what is tested.
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    writeFile(path, c.damage(sound));
    const std::string digest = velra_test::sha256sumOf(path);
    // Two empty digests would compare equal below, so a digest that could not be taken is ruled
    // out first.
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_NE(Notes::userDatabaseDamage(), "");
    {
      UserNotes notes;
      EXPECT_NE(notes.lastError().find("is damaged"), std::string::npos) << notes.lastError();
      expectEveryCallFails(notes, listFile, file("out.txt"));
    }
    EXPECT_FALSE(Notes::notesAddWord(77, 1));
    EXPECT_NE(Notes::notesLastError().find("is damaged"), std::string::npos) << Notes::notesLastError();
    EXPECT_FALSE(Notes::notesImportWordList(1, listFile));
    {
      Notes::LookupLog log;
      EXPECT_FALSE(log.record("猫", ""));
    }
    // The refused writes above, LookupLog's among them, have to leave each byte as it was.
    EXPECT_EQ(velra_test::sha256sumOf(path), digest) << "the damaged file was written";
    EXPECT_FALSE(std::filesystem::exists(file("out.txt")));
  }
  // The sound file answers again, and its check finds nothing.
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  writeFile(path, sound);
  EXPECT_EQ(Notes::userDatabaseDamage(), "");
  UserNotes notes;
  EXPECT_EQ(notes.lastError(), "");
  // Word 5 was never added, so false comes with an empty error here; on the damaged file the same
  // answer came with one.
  EXPECT_FALSE(Notes::notesIsWordAdded(5, 1));
  EXPECT_EQ(Notes::notesLastError(), "");
  EXPECT_EQ(notes.getUserWordNotesList(1).size(), 400u);
  EXPECT_TRUE(notes.isSentenceAdded(3, 2));
}

// Pauses between start-up tries, counted instead of slept.
std::atomic<int> g_pauses{0};
// The length asked for is ignored. Giving up the processor lets the thread that holds the file go
// on, so thirty rounds stay quick.
void countedPause(int) {
  ++g_pauses;
  std::this_thread::yield();
}

TEST_F(UserNotesTest, ObjectsOpeningAFreshFileTogetherKeepEveryFirstWrite) {
  Notes::detail::setStartUpPause(&countedPause);
  // Eight threads of each kind: even numbers add a word, odd ones record a lookup, so two classes
  // open one new file at the same time.
  constexpr int kThreads = 8;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const std::string path = Settings::getUserDatabasePath();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::atomic<int> ready{0};
    std::vector<std::string> errors(kThreads * 2);
    std::vector<bool> written(kThreads * 2, false);
    {
      // The jthreads join when this scope ends, so the results are read after the last thread is
      // done.
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads * 2; ++t) {
        threads.emplace_back([&, t] {
          // A starting gate: each thread counts itself and spins until the sixteenth has arrived,
          // which makes the first openings collide.
          ++ready;
          while (ready.load() < kThreads * 2) std::this_thread::yield();
          if (t % 2 == 0) {
            UserNotes notes;
            // At most 14 is added to a multiple of 100, so ids differ between threads and rounds,
            // and a refused duplicate cannot be mistaken for a lost write.
            written[t] = notes.addWord(static_cast<std::uint32_t>(round * 100 + t), 1);
            errors[t] = notes.lastError();
          } else {
            Notes::LookupLog log;
            written[t] = log.record("語" + std::to_string(t), "");
          }
        });
      }
    }
    for (int t = 0; t < kThreads * 2; ++t) EXPECT_TRUE(written[t]) << "thread " << t << ": " << errors[t];
    UserNotes notes;
    // Counting through new objects shows that a write reported as done was not lost while another
    // thread set up the file.
    EXPECT_EQ(notes.getUserWordNotesList(1).size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(Notes::LookupLog().recent(100).size(), static_cast<std::size_t>(kThreads));
  }
  // The hook would outlive the test, so it is taken out for those that follow.
  Notes::detail::setStartUpPause(nullptr);
}

}  // namespace
