/*
 * Runs the commands that add one note or a batch against a fake AnkiConnect server and a real
 * SQLite file in a temporary directory. An add checks its text, looks in the local store, searches
 * the remote side, sends the note and records the outcome. The tests follow these stages through
 * the requests the fake received, the rows read back from the file and the messages given to the
 * host's callbacks. Commands are called directly from the test, with a cancel flag that a test can
 * set while a request is under way.
 */
#include "anki/ac_note_commands.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "anki/ac_store.h"
#include "anki/well_formed_utf8.h"
#include "support/fake_anki_connect.h"
#include "support/recorded_sleep.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using namespace Anki;
using velra_test::FakeAnkiConnect;
using velra_test::FakeNote;
using velra_test::FakeReply;

// These names have to match the default FieldMapping in the fixture's context, because the notes
// sent to the model "Basic" are built from it.
std::vector<std::string> const kFields = {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"};

// One record of exported_notes as rows() reads it back. A noteId of 0 stands for a NULL in the
// database.
struct Row {
  std::string surface, deck, status, tags, error;
  std::int64_t noteId;
};

// What the host's callbacks received.
struct Heard {
  // Both callbacks and logged() take this lock. Tests that read logs or progress directly do so
  // without it, after the command has returned.
  std::mutex m;
  std::vector<std::pair<int, std::string>> logs;
  std::vector<std::pair<int, std::string>> progress;
  // Static, so that it can be passed as a plain function pointer; the object arrives through data,
  // the address given when the callback was registered. The message is copied into a string, so
  // the entry doesn't depend on the sender's buffer.
  static void log(int level, char const* message, void* data) {
    auto* h = static_cast<Heard*>(data);
    std::lock_guard lock(h->m);
    h->logs.emplace_back(level, message);
  }
  static void onProgress(int percent, char const*, char const* message, void* data) {
    auto* h = static_cast<Heard*>(data);
    std::lock_guard lock(h->m);
    h->progress.emplace_back(percent, message);
  }
  // Matches level and complete text, not a part of it. In these tests level 0 carries errors, 1
  // warnings about single notes, 2 the normal course and 3 details such as request bodies.
  bool logged(int level, std::string const& text) {
    std::lock_guard lock(m);
    for (auto const& l : logs)
      if (l.first == level && l.second == text) return true;
    return false;
  }
};

// Members are built in the order of declaration and destroyed in reverse, so dir has to stay above
// store, whose file lies in it, and context comes after the store and worker it points to.
class NoteCommands : public ::testing::Test {
 protected:
  NoteCommands() : store(dir.file("anki.db3")) {
    fake.addModel("Basic", kFields);
    fake.addDeck("VelraDesk");
    worker.setLogCallback(&Heard::log, &heard);
    worker.setProgressCallback(&Heard::onProgress, &heard);
    // "Default" and "Basic" are the deck and model used when a note names none, 2000 is the
    // request timeout in milliseconds, and "velradesk" is the tag prefix. Tests change single
    // members of this context before they run a command.
    context = {&store, &worker, fake.endpoint(), 2000, "Default", "Basic", "velradesk", FieldMapping{}};
  }

  // Reads through a second, read-only connection, so it sees what was really committed and not
  // what the store may hold in memory. Ordering by id makes rows().back() the record inserted
  // last.
  std::vector<Row> rows() {
    SQLite::Database db(dir.file("anki.db3"), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
                        "SELECT surface, deck_name, status, tags, error_message, ifnull(anki_note_id, 0) "
                        "FROM exported_notes ORDER BY id");
    std::vector<Row> out;
    while (q.executeStep())
      out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                     q.getColumn(3).getString(), q.getColumn(4).getString(), q.getColumn(5).getInt64()});
    return out;
  }

  // Puts a note on the fake server only. No local record exists, so a command can find out about
  // it just by asking the server.
  std::int64_t remoteNote(std::string const& surface, std::string const& deck = "Default") {
    FakeNote n;
    n.model = "Basic";
    n.deck = deck;
    n.fields = {{"Expression", surface}, {"Reading", ""}, {"Meaning", ""}, {"SentenceJa", ""}, {"SentenceEn", ""}};
    return fake.addNote(n);
  }

  // Status values seen in these tests: 0 success, 1 no connection or an HTTP error, 2 timeout, 4
  // duplicate, 5 unusable argument, 7 cancelled batch, 9 an answer that reports or amounts to an
  // error.
  AcResult add(ac_note const& note) { return executeAddNote(context, note, cancel); }

  velra_test::TempDir dir;
  velra_test::RecordedSleep sleep;
  FakeAnkiConnect fake;
  AcStore store;
  AcWorker worker;
  Heard heard;
  AcCommandContext context;
  std::atomic<bool> cancel{false};
};

// The values are positional: deck, model, surface, reading, meaning, the two example sentences and
// tags. The note only borrows its pointers, so a std::string whose c_str() is passed must outlive
// the use of the note.
ac_note word(char const* surface, char const* tags = nullptr, char const* deck = nullptr, char const* model = nullptr) {
  return {deck, model, surface, "ねこ", "cat", nullptr, nullptr, tags};
}

// The plain success path takes exactly two requests, the duplicate search and then the add. The
// tags "N5 verb" become the prefix, "velradesk::jlpt-n5" and "verb", and the same list is stored
// joined by spaces.
TEST_F(NoteCommands, AddsANoteWithItsRecord) {
  tinylog::Capture libraryLog;
  AcResult r = add(word("猫", "N5 verb"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 1);
  EXPECT_GT(r.noteId, 0);
  EXPECT_EQ(r.message, nullptr);
  auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body,
            R"({"action":"findNotes","version":6,"params":{"query":"\"deck:Default\" \"Expression:猫\""}})");
  std::string const addBody =
      R"({"action":"addNote","version":6,"params":{"note":{"deckName":"Default","modelName":"Basic",)"
      R"("fields":{"Expression":"猫","Meaning":"cat","Reading":"ねこ","SentenceEn":"","SentenceJa":""},)"
      R"("options":{"allowDuplicate":false,"duplicateScope":"deck","duplicateScopeOptions":{"deckName":"Default",)"
      R"("checkChildren":true}},"tags":["velradesk","velradesk::jlpt-n5","verb"]}}})";
  EXPECT_EQ(requests[1].body, addBody);
  auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "confirmed");
  EXPECT_EQ(stored[0].noteId, r.noteId);
  EXPECT_EQ(stored[0].tags, "velradesk velradesk::jlpt-n5 verb");
  EXPECT_EQ(stored[0].error, "");
  EXPECT_TRUE(heard.logged(2, "Adding note: surface=\"猫\" deck=\"Default\""));
  EXPECT_TRUE(heard.logged(3, "addNote request: " + addBody));
  EXPECT_TRUE(heard.logged(2, "Added note ID: " + std::to_string(r.noteId)));
  EXPECT_TRUE(libraryLog.lines().empty());  // the host's callbacks only
  EXPECT_EQ(fake.note(r.noteId).tags.size(), 3u);
}

// A local record that is pending, confirmed or duplicate answers 4 without asking the server. A
// failed one doesn't block a new try, which costs the usual two requests.
TEST_F(NoteCommands, LocalRecordDecides) {
  struct Case {
    char const* status;
    int result;
    std::size_t requests;
  };
  Case const cases[] = {{"pending", 4, 0}, {"confirmed", 4, 0}, {"duplicate", 4, 0}, {"failed", 0, 2}};
  for (auto const& c : cases) {
    // Each status gets a surface of its own, so the record of one case can't decide the next.
    std::string const surface = std::string("語") + c.status;
    store.insertExportedNote({0, 0, "Default", "Basic", surface, "", "", "", c.status, ""});
    fake.clearRequests();
    EXPECT_EQ(add(word(surface.c_str())).status, c.result) << c.status;
    EXPECT_EQ(fake.requestCount(), c.requests) << c.status;
  }
  EXPECT_TRUE(heard.logged(2, "Duplicate (local DB): 語pending"));
}

// The search finds the note, so no add is sent, but the duplicate is still recorded locally. Its
// tags stay empty although the note came with "N5".
TEST_F(NoteCommands, RemoteDuplicate) {
  remoteNote("猫");
  EXPECT_EQ(add(word("猫", "N5")).status, 4);
  EXPECT_EQ(fake.requests("addNote").size(), 0u);
  auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "duplicate");
  EXPECT_EQ(stored[0].tags, "");
  EXPECT_TRUE(heard.logged(2, "Duplicate (remote): 猫"));
}

// Only the answer to addNote is scripted; the search before it gets the fake's normal answer and
// finds nothing. The "unknown model" case has no scripted reply, so the error comes from the
// fake's own check of the model. An HTTP error is told apart from a bad answer: status 1 with no
// error text, against 9 with one.
TEST_F(NoteCommands, AnkiAnswers) {
  struct Case {
    char const* name;
    std::vector<FakeReply> replies;
    char const* model;
    int status;
    std::string rowStatus, rowError;
  };
  Case const cases[] = {
      {"duplicate", {FakeReply::error("cannot create note because it is a duplicate")}, nullptr, 4, "duplicate",
       "cannot create note because it is a duplicate"},
      {"null result", {FakeReply::result("null")}, nullptr, 9, "failed", "Null result"},
      {"unknown model", {}, "Nope", 9, "failed", "model was not found: Nope"},
      {"not JSON", {FakeReply::answer("<html>")}, nullptr, 9, "failed", "Failed to parse response"},
      {"HTTP 404", {FakeReply::answer("missing", 404)}, nullptr, 1, "failed", ""},
      // Neither is a note id: 0 used to read "duplicate", -3 "failed" without a text.
      {"result 0", {FakeReply::result("0")}, nullptr, 9, "failed", "Unexpected result: 0"},
      {"negative result", {FakeReply::result("-3")}, nullptr, 9, "failed", "Unexpected result: -3"},
  };
  // Numbers the surfaces so that each case starts without a local record. With a shared surface,
  // the duplicate row of the first case would answer the second before any request.
  int n = 0;
  for (auto const& c : cases) {
    fake.script("addNote", c.replies);
    std::string const surface = "語" + std::to_string(n++);
    EXPECT_EQ(add(word(surface.c_str(), nullptr, nullptr, c.model)).status, c.status) << c.name;
    Row const last = rows().back();
    EXPECT_EQ(last.surface, surface) << c.name;
    EXPECT_EQ(last.status, c.rowStatus) << c.name;
    EXPECT_EQ(last.error, c.rowError) << c.name;
  }
  EXPECT_TRUE(heard.logged(0, "addNote error: model was not found: Nope"));
  EXPECT_TRUE(heard.logged(2, "Duplicate (AnkiConnect): 語0"));
  EXPECT_TRUE(heard.logged(0, "addNote error: Unexpected result: 0"));
}

// A cancel while the add request hangs: no second or third attempt.
TEST_F(NoteCommands, CancelDuringAHangingAdd) {
  // The held reply ends by this timeout, so a short one keeps the test quick. Three replies are
  // held so that unwanted retries would hang too and show up in the count.
  context.timeoutMs = 300;
  fake.script("addNote", {FakeReply::hold(), FakeReply::hold(), FakeReply::hold()});
  // The flag is set when the add arrives at the server, so the search has already passed and the
  // cancel falls into the request itself. The command still reports the timeout, 2, and marks its
  // row failed instead of leaving it pending.
  fake.onRequest([this](velra_test::FakeRequest const& r) {
    if (r.action == "addNote") cancel = true;
  });
  EXPECT_EQ(add(word("猫")).status, 2);
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
  EXPECT_TRUE(sleep.pauses().empty());
  EXPECT_EQ(rows().back().status, "failed");
}

// Ill-formed UTF-8 never reaches a request, the store or a log line.
TEST_F(NoteCommands, IllFormedUtf8) {
  // Three different kinds of ill-formed text: FF can't occur in UTF-8, C0 AF is an overlong form
  // of the slash, and ED A0 80 encodes a surrogate. They sit in surface, meaning and deck, to show
  // that the check covers more than the surface.
  ac_note badSurface = word("猫\xFF");
  ac_note badMeaning = word("犬");
  badMeaning.meaning = "do\xC0\xAFg";
  ac_note badDeck = word("鳥", nullptr, "D\xED\xA0\x80");
  for (ac_note const& n : {badSurface, badMeaning, badDeck}) EXPECT_EQ(add(n).status, 5);
  EXPECT_EQ(fake.requestCount(), 0u);
  EXPECT_TRUE(rows().empty());

  // In a batch the bad note costs only itself: it counts as skipped, not failed, and the notes
  // around it are added. The log names it by its position counted from 1, since its own text can't
  // be printed.
  std::vector<ac_note> notes = {word("一"), badMeaning, word("三")};
  AcResult r = executeAddBatch(context, notes.data(), 3, cancel);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 2);
  EXPECT_TRUE(heard.logged(1, "Skipped note 2/3: its text is not valid UTF-8"));
  EXPECT_TRUE(heard.logged(2, "Batch complete: 2 added, 1 skipped, 0 failed"));
  EXPECT_EQ(fake.requests("addNote").size(), 2u);
  for (auto const& request : fake.requests()) EXPECT_TRUE(isWellFormedUtf8(request.body)) << request.body;
  for (auto const& l : heard.logs) EXPECT_TRUE(isWellFormedUtf8(l.second)) << l.second;
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(NoteCommands, TransportFailures) {
  // Nothing accepts connections on this port, so each attempt fails at once. The two recorded
  // pauses, 1000 and then 3000, lie between three attempts.
  context.endpoint = "http://127.0.0.1:" + std::to_string(velra_test::refusedPort());
  EXPECT_EQ(add(word("猫")).status, 1);
  EXPECT_EQ(sleep.pauses(), (std::vector<int>{1000, 3000}));
  EXPECT_EQ(rows().back().status, "failed");
  EXPECT_EQ(rows().back().error, "Could not connect to AnkiConnect");

  // Now the server accepts the request but holds its answer. A timeout is retried like a refused
  // connection, so three adds arrive, but it has its own status and error text.
  context.endpoint = fake.endpoint();
  context.timeoutMs = 300;
  fake.script("addNote", {FakeReply::hold(), FakeReply::hold(), FakeReply::hold()});
  EXPECT_EQ(add(word("犬")).status, 2);
  EXPECT_EQ(fake.requests("addNote").size(), 3u);
  EXPECT_EQ(rows().back().error, "Request timed out");
}

// A surface that is null, empty or only whitespace is turned away before anything is sent, stored
// or logged.
TEST_F(NoteCommands, Surfaces) {
  EXPECT_EQ(add(word(" \t\n")).status, 5);
  EXPECT_EQ(add(word("")).status, 5);
  EXPECT_EQ(add(word(nullptr)).status, 5);
  EXPECT_EQ(fake.requestCount(), 0u);
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(heard.logs.empty());

  // Blanks around a real surface are not trimmed: the leading space appears in the search as well
  // as in the stored row.
  EXPECT_EQ(add(word(" 猫")).status, 0);
  EXPECT_EQ(fake.requests()[0].params.get("query").asString(), R"("deck:Default" "Expression: 猫")");
  EXPECT_EQ(rows().back().surface, " 猫");
}

// Search syntax in a surface or deck is escaped: "a_c" must not find "abc".
TEST_F(NoteCommands, LearnersTextIsEscapedInTheSearch) {
  remoteNote("abc", "My \"JP\" deck");
  ac_note n = word("a_c", nullptr, "My \"JP\" deck");
  EXPECT_EQ(add(n).status, 0);
  EXPECT_EQ(fake.requests()[0].params.get("query").asString(), R"("deck:My \"JP\" deck" "Expression:a\_c")");
  // The star, the quote and the backslash each get a backslash in front, while the plus signs stay
  // as they are. Only the query matters here, so the result of the add is ignored.
  ac_note tricky = word(R"(C++*"\)", nullptr, "D*");
  add(tricky);
  EXPECT_EQ(fake.requests("findNotes").back().params.get("query").asString(),
            R"("deck:D\*" "Expression:C++\*\"\\")");
}

// A store failure after the pending row was written leaves it failed.
TEST_F(NoteCommands, StoreFailureAfterTheInsertMarksTheRowFailed) {
  // Prepares the clash: the first row of a fresh store has id 1 and is confirmed with remote id
  // 777. The server then answers 777 for the second note as well, and confirming that one breaks
  // the UNIQUE rule on the remote id.
  store.insertExportedNote({0, 0, "Default", "Basic", "other", "", "", "", "pending", ""});
  store.updateExportedNote(1, "confirmed", 777, "");
  fake.script("addNote", {FakeReply::result("777")});
  // The exception still reaches the caller after the row has been marked. Left pending, the row
  // would make every later add of this surface answer 4, as LocalRecordDecides shows.
  EXPECT_THROW(add(word("猫")), SQLite::Exception);
  Row const last = rows().back();
  EXPECT_EQ(last.status, "failed");
  EXPECT_NE(last.error.find("UNIQUE"), std::string::npos) << last.error;
}

// Level tags are rewritten in lower case below the prefix, so N3 becomes "velradesk::jlpt-n3"; n10
// and N5x count as level tags too, while N6 and a lone N are kept as written. With an empty prefix
// there is nothing to put them under, so they are dropped along with the prefix tag. Any run of
// blanks, tabs or newlines separates tags, and repeated tags are kept.
TEST_F(NoteCommands, Tags) {
  struct Case {
    std::string prefix;
    char const* tags;
    std::vector<std::string> list;
  };
  Case const cases[] = {
      {"velradesk", "N3 verb N6 n10 N",
       {"velradesk", "velradesk::jlpt-n3", "verb", "N6", "velradesk::jlpt-n10", "N"}},
      {"", "N3 verb N6 n10 N", {"verb", "N6", "N"}},
      {"p", " \tverb\n\nN5x  ", {"p", "verb", "p::jlpt-n5x"}},
      {"p", nullptr, {"p"}},
      {"p", "verb verb", {"p", "verb", "verb"}},
  };
  for (auto const& c : cases) {
    context.tagPrefix = c.prefix;
    EXPECT_EQ(buildNoteTags(context, word("x", c.tags)), c.list) << c.tags;
  }
}

// Several roles may be mapped to the same field. In the first case surface and meaning both go to
// Front, and the later, non-empty value wins: "cat" replaces "猫". In the second the meaning is
// empty and leaves "猫" in place. In the third the reading and both examples share the empty name,
// and the empty examples don't erase "ねこ".
TEST_F(NoteCommands, Fields) {
  struct Case {
    FieldMapping mapping;
    char const* surface;
    char const* meaning;
    std::map<std::string, std::string> fields;
  };
  Case const cases[] = {
      {{"Front", "Reading", "Front", "A", "B"}, "猫", "cat", {{"Front", "cat"}, {"Reading", "ねこ"}, {"A", ""}, {"B", ""}}},
      {{"Front", "Reading", "Front", "A", "B"}, "猫", "", {{"Front", "猫"}, {"Reading", "ねこ"}, {"A", ""}, {"B", ""}}},
      {{"Front", "", "Back", "", ""}, "猫", "cat", {{"Front", "猫"}, {"", "ねこ"}, {"Back", "cat"}}},
  };
  for (auto const& c : cases) {
    context.mapping = c.mapping;
    ac_note n = word(c.surface);
    n.meaning = c.meaning;
    EXPECT_EQ(buildNoteFields(context, n), c.fields);
  }
  // Null and empty both take the default; a single space counts as a value.
  EXPECT_EQ(valueOrDefault(nullptr, "d"), "d");
  EXPECT_EQ(valueOrDefault("", "d"), "d");
  EXPECT_EQ(valueOrDefault(" ", "d"), " ");
}

// A null array or a count that isn't positive is refused before the first log line or request.
TEST_F(NoteCommands, BatchArguments) {
  ac_note n = word("猫");
  EXPECT_EQ(executeAddBatch(context, nullptr, 3, cancel).status, 5);
  EXPECT_EQ(executeAddBatch(context, &n, 0, cancel).status, 5);
  EXPECT_EQ(executeAddBatch(context, &n, -1, cancel).status, 5);
  EXPECT_TRUE(heard.logs.empty());
  EXPECT_EQ(fake.requestCount(), 0u);
}

// Of four notes only the first is added. The second has the same surface, and although it names
// another deck it is skipped, because a surface just added joins the ones the pre-fetch found. The
// third is known to the server and the fourth has no surface. Skipped notes still move the
// progress on, so it ends at 100.
TEST_F(NoteCommands, BatchProgressAndSkips) {
  remoteNote("既知");
  std::vector<ac_note> notes = {word("猫"), word("猫", nullptr, "VelraDesk"), word("既知"), word(nullptr)};
  AcResult r = executeAddBatch(context, notes.data(), static_cast<int>(notes.size()), cancel);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 1);
  std::vector<std::pair<int, std::string>> const progress = {
      {25, "Adding 1/4"}, {50, "Adding 2/4"}, {75, "Adding 3/4"}, {100, "Adding 4/4"}};
  EXPECT_EQ(heard.progress, progress);
  EXPECT_TRUE(heard.logged(2, "Starting batch add: 4 items"));
  EXPECT_TRUE(heard.logged(2, "Pre-fetch found 1 existing expressions"));
  EXPECT_TRUE(heard.logged(3, "Skipped (pre-fetch): 猫"));
  EXPECT_TRUE(heard.logged(3, "Skipped (pre-fetch): 既知"));
  EXPECT_TRUE(heard.logged(2, "Batch complete: 1 added, 3 skipped, 0 failed"));
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
  // The pre-fetch asks once for the whole default deck instead of searching for each surface.
  EXPECT_EQ(fake.requests("findNotes")[0].params.get("query").asString(), "\"deck:Default\"");
}

TEST_F(NoteCommands, BatchProgressOfThree) {
  std::vector<ac_note> notes = {word("一"), word("二"), word("三")};
  executeAddBatch(context, notes.data(), 3, cancel);
  // Percentages are cut, not rounded: 2 of 3 gives 66.
  std::vector<std::pair<int, std::string>> const progress = {{33, "Adding 1/3"}, {66, "Adding 2/3"}, {100, "Adding 3/3"}};
  EXPECT_EQ(heard.progress, progress);
}

// A batch reports an error only if something failed and nothing was added. One success among
// failures gives 0, and so does a batch in which everything was skipped, so callers need the count
// to see whether any note was added.
TEST_F(NoteCommands, BatchOutcomes) {
  struct Case {
    char const* name;
    std::vector<ac_note> notes;
    int status, count;
  };
  Case const cases[] = {
      {"all failed", {word("a", nullptr, nullptr, "Nope"), word("b", nullptr, nullptr, "Nope")}, 9, 0},
      {"one added among failures", {word("c", nullptr, nullptr, "Nope"), word("d")}, 0, 1},
      {"all skipped", {word(nullptr), word("")}, 0, 0},
  };
  for (auto const& c : cases) {
    AcResult r = executeAddBatch(context, c.notes.data(), static_cast<int>(c.notes.size()), cancel);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
  }
  EXPECT_TRUE(heard.logged(1, "Failed to add: a"));
  EXPECT_TRUE(heard.logged(2, "Batch complete: 0 added, 0 skipped, 2 failed"));
}

// Note details are fetched at most 100 at a time, so 250 ids take requests of 100, 100 and 50. The
// surface "既7" is found this way and skipped, leaving one note to add.
TEST_F(NoteCommands, BatchPrefetchInChunks) {
  for (int i = 0; i < 250; ++i) remoteNote("既" + std::to_string(i));
  std::vector<ac_note> notes = {word("既7"), word("新")};
  AcResult r = executeAddBatch(context, notes.data(), 2, cancel);
  EXPECT_EQ(r.count, 1);
  auto info = fake.requests("notesInfo");
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0].params.get("notes").size(), 100u);
  EXPECT_EQ(info[1].params.get("notes").size(), 100u);
  EXPECT_EQ(info[2].params.get("notes").size(), 50u);
  EXPECT_TRUE(heard.logged(2, "Pre-fetch found 250 existing expressions"));
}

TEST_F(NoteCommands, BatchCancelledDuringThePrefetch) {
  // The server needs some notes here: if the search came back empty, the missing notesInfo request
  // would say nothing about the cancel.
  for (int i = 0; i < 5; ++i) remoteNote("既" + std::to_string(i));
  fake.onRequest([this](velra_test::FakeRequest const& r) {
    if (r.action == "findNotes") cancel = true;
  });
  std::vector<ac_note> notes = {word("猫"), word("犬")};
  AcResult r = executeAddBatch(context, notes.data(), 2, cancel);
  // The cancel is noticed between the search and the detail requests, so no note is begun and no
  // progress is reported.
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(fake.requests("notesInfo").size(), 0u);
  EXPECT_TRUE(heard.logged(2, "Batch cancelled at 0/2"));
  EXPECT_TRUE(heard.progress.empty());
}

// A command must stay usable after the host has changed or released its strings, so it copies them
// and points its notes at the copies. Null texts become empty ones on the way.
TEST(NoteCommandObjects, OwnTheirTexts) {
  std::string deck = "D", surface = "猫";
  ac_note host{deck.c_str(), nullptr, surface.c_str(), nullptr, "m", nullptr, nullptr, "t"};
  AddNoteCommand one(host);
  std::vector<ac_note> hostNotes(3, host);
  hostNotes[1].surface = nullptr;
  AddBatchCommand batch(hostNotes.data(), 3);
  deck = "changed";
  surface = "changed";
  EXPECT_EQ(one.kind, 1);
  EXPECT_STREQ(one.note.deck, "D");
  EXPECT_STREQ(one.note.model, "");
  EXPECT_STREQ(one.note.surface, "猫");
  EXPECT_STREQ(one.note.tags, "t");
  EXPECT_EQ(batch.kind, 2);
  ASSERT_EQ(batch.notes.size(), 3u);
  EXPECT_STREQ(batch.notes[2].surface, "猫");
  EXPECT_STREQ(batch.notes[1].surface, "");
  // Compares addresses, not text: the note has to point into the batch's own strings. Short
  // strings often live inside the std::string object itself, so if the vector of strings grew
  // after the pointers were taken, they would dangle.
  EXPECT_EQ(batch.notes[2].deck, batch.decks[2].c_str());
}

}  // namespace
