/*
 * Drives the flat C interface of the Anki bridge against a fake AnkiConnect and checks its return
 * codes, results, cached data and thread lifetime. An accepted submission returns 0 at once and
 * its command runs on the context's worker thread, so tests wait for the closing progress call
 * before they read the last result. The fixture counts those closing calls in one running total,
 * which is why successive waits take rising numbers. Later tests destroy a context or replace its
 * callbacks while a command runs, partly from inside the callbacks, and some count the process's
 * threads to see the worker end.
 */
#include "anki/ac_bridge.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "anki/ac_store.h"
#include "support/commands_done.h"
#include "support/fake_anki_connect.h"
#include "support/process.h"
#include "support/proxy_stand_in.h"
#include "support/recorded_sleep.h"
#include "support/settings_env.h"

namespace fs = std::filesystem;

namespace {

using velra_test::FakeAnkiConnect;
using velra_test::FakeReply;

// Linux lists one entry per thread of the process in this folder, so the count shows whether a
// context's worker exists. The cast to void only silences the unused variable.
std::size_t threadCount() {
  std::size_t n = 0;
  for (auto const& e : fs::directory_iterator("/proc/self/task")) (void)e, ++n;
  return n;
}

class Bridge : public ::testing::Test {
 protected:
  // Notes in these tests mostly name no deck; Create shows such a note going to VelraDesk, so the
  // fake has that deck from the start.
  Bridge() {
    fake.addModel("Basic", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
    fake.addDeck("VelraDesk");
  }
  // Gives null, with nothing configured, when the store cannot be opened. The caller owns the
  // context, and a second call with the same name opens the same file.
  ac_context* open(std::string const& name = "anki.db3") {
    ac_context* c = ac_create(env.dir.file(name).c_str());
    if (c) {
      ac_configure(c, "127.0.0.1", fake.port(), 2000);
      ac_set_progress_callback(c, &velra_test::CommandsDone::progress, &done);
    }
    return c;
  }

  // Members are destroyed in reverse order, done first and env last. The context holds a pointer
  // to done, so its callbacks must have ended before a test returns.
  velra_test::SettingsEnv env;
  velra_test::RecordedSleep sleep;
  FakeAnkiConnect fake;
  velra_test::CommandsDone done;
};

TEST(BridgeNullHandle, EveryFunctionAnswers) {
  // A value no allocation would give: if a failing call wrote to the out-parameter, even a null,
  // the comparison below would show it. It is compared but not dereferenced.
  char** names = reinterpret_cast<char**>(0x1);
  ac_note note{};
  ac_session_query query{};
  int count = 77;
  EXPECT_EQ(ac_create(nullptr), nullptr);
  ac_destroy(nullptr);
  ac_configure(nullptr, "h", 1, 1);
  ac_set_defaults(nullptr, "d", "m", "p");
  ac_set_field_mapping(nullptr, "surface", "x");
  ac_set_progress_callback(nullptr, nullptr, nullptr);
  ac_set_log_callback(nullptr, nullptr, nullptr);
  // 1 means connected; 2 is also what NamesAndConnection gets for a host the bridge refuses.
  EXPECT_EQ(ac_check_connection(nullptr), 2);
  EXPECT_EQ(ac_get_version(nullptr), 0);
  EXPECT_EQ(ac_get_deck_names(nullptr, &names), -1);
  EXPECT_EQ(ac_get_cached_deck_names(nullptr, &names), -1);
  EXPECT_EQ(ac_seconds_since_last_import(nullptr), -1);
  // A null handle answers like a context that has never imported: -1 seconds since the last
  // import, and a resync is due.
  EXPECT_EQ(ac_should_resync(nullptr, 10), 1);
  EXPECT_EQ(ac_get_model_names(nullptr, &names), -1);
  EXPECT_EQ(ac_create_deck(nullptr, "d"), 0);
  EXPECT_EQ(ac_get_model_fields(nullptr, "m", &names), -1);
  EXPECT_EQ(names, reinterpret_cast<char**>(0x1));  // untouched
  ac_free_strings(nullptr, 3);
  // Submissions report refused arguments as 5, and the last result of a null handle carries the
  // same status.
  EXPECT_EQ(ac_import_due(nullptr, nullptr, 0), 5);
  EXPECT_EQ(ac_add_note(nullptr, &note), 5);
  EXPECT_EQ(ac_add_notes_batch(nullptr, &note, 1), 5);
  ac_cancel(nullptr);
  EXPECT_EQ(ac_is_busy(nullptr), 0);
  ac_result r = ac_get_last_result(nullptr);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.note_id, 0);
  EXPECT_EQ(r.message, nullptr);
  // The text is empty but not null, so a host can print it without a check.
  ASSERT_NE(ac_get_last_error(nullptr), nullptr);
  EXPECT_STREQ(ac_get_last_error(nullptr), "");
  EXPECT_EQ(ac_get_session_items(nullptr, &query, &count), nullptr);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(ac_get_item_count(nullptr, nullptr), 0);
  EXPECT_EQ(ac_has_note_for(nullptr, "x"), 0);
  EXPECT_EQ(ac_get_item(nullptr, 1), nullptr);
  ac_free_items(nullptr, 2);
  ac_free_item(nullptr);
}

// Null or empty arguments are turned away before anything goes over the network, which the request
// count of 0 at the end proves.
TEST_F(Bridge, NullArgumentsOfAValidHandle) {
  ac_context* c = open();
  ASSERT_NE(c, nullptr);
  int count = 77;
  ac_session_query query{};
  EXPECT_EQ(ac_get_deck_names(c, nullptr), -1);
  EXPECT_EQ(ac_get_model_fields(c, nullptr, nullptr), -1);
  EXPECT_EQ(ac_create_deck(c, nullptr), 0);
  EXPECT_EQ(ac_add_note(c, nullptr), 5);
  EXPECT_EQ(ac_add_notes_batch(c, nullptr, 2), 5);
  EXPECT_EQ(ac_get_session_items(c, nullptr, &count), nullptr);
  EXPECT_EQ(ac_get_session_items(c, &query, nullptr), nullptr);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(ac_has_note_for(c, ""), 0);
  EXPECT_EQ(ac_has_note_for(c, nullptr), 0);
  ac_set_field_mapping(c, "surface", nullptr);
  ac_set_field_mapping(c, nullptr, "x");
  EXPECT_EQ(fake.requestCount(), 0u);
  ac_destroy(c);
}

TEST_F(Bridge, Create) {
  std::size_t const threads = threadCount();
  // The parent folder does not exist, so the store cannot be opened; the failed call must not
  // leave a worker thread behind.
  EXPECT_EQ(ac_create(env.dir.file("missing/folder/anki.db3").c_str()), nullptr);
  EXPECT_EQ(threadCount(), threads);
  ac_context* c = open();
  ASSERT_NE(c, nullptr);
  // A live context costs exactly one thread, its worker.
  EXPECT_EQ(threadCount(), threads + 1);
  ac_note note{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ac_add_note(c, &note), 0);
  done.wait(1);
  // The settings' default deck, applied by ac_create.
  EXPECT_EQ(fake.requests("addNote")[0].params.get("note").get("deckName").asString(), "VelraDesk");
  ac_destroy(c);
  // Called from a thread other than the worker, ac_destroy returns after the worker has ended, so
  // the count can be compared at once without polling.
  EXPECT_EQ(threadCount(), threads);
}

TEST_F(Bridge, NamesAndConnection) {
  ac_context* c = open();
  EXPECT_EQ(ac_check_connection(c), 1);
  EXPECT_EQ(ac_get_version(c), 6);
  char** names = nullptr;
  int n = ac_get_deck_names(c, &names);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(names[0], "Default");
  EXPECT_STREQ(names[1], "VelraDesk");
  ac_free_strings(names, n);
  // The three replies serve the next three calls in order: an empty list is a success with 0 names
  // and a null pointer, while the 404 and the AnkiConnect error both give -1 and leave the pointer
  // alone.
  fake.script("deckNames", {FakeReply::result("[]"), FakeReply::answer("", 404), FakeReply::error("no collection")});
  names = reinterpret_cast<char**>(0x1);
  EXPECT_EQ(ac_get_deck_names(c, &names), 0);
  EXPECT_EQ(names, nullptr);
  names = reinterpret_cast<char**>(0x1);
  EXPECT_EQ(ac_get_deck_names(c, &names), -1);
  EXPECT_EQ(ac_get_deck_names(c, &names), -1);
  EXPECT_EQ(names, reinterpret_cast<char**>(0x1));
  EXPECT_EQ(ac_get_model_fields(c, "Basic", &names), 5);
  EXPECT_STREQ(names[4], "SentenceEn");
  ac_free_strings(names, 5);
  EXPECT_EQ(ac_create_deck(c, "New"), 1);
  fake.script("createDeck", {FakeReply::error("bad")});
  EXPECT_EQ(ac_create_deck(c, "Bad"), 0);
  // The cached names come from the store, not from the live lists fetched above; nothing has been
  // imported, so there are none.
  EXPECT_EQ(ac_get_cached_deck_names(c, &names), 0);
  EXPECT_EQ(names, nullptr);
  ac_free_strings(names, 0);
  ac_configure(c, "127.0.0.2", fake.port(), 2000);
  EXPECT_EQ(ac_check_connection(c), 2);
  EXPECT_EQ(ac_get_model_names(c, &names), -1);
  ac_destroy(c);
}

TEST_F(Bridge, ResultsAndErrors) {
  ac_context* c = open();
  ac_context* other = open("other.db3");
  ac_result r = ac_get_last_result(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.note_id, 0);
  // Before the first command the message is null; after a successful one it is an empty text, as
  // checked further down.
  EXPECT_EQ(r.message, nullptr);

  ac_note note{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(ac_add_note(c, &note), 0);
  done.wait(1);
  r = ac_get_last_result(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 1);
  EXPECT_GT(r.note_id, 0);
  ASSERT_NE(r.message, nullptr);
  EXPECT_STREQ(r.message, "");

  // A message copy stays readable while a later command fails.
  ac_configure(c, "127.0.0.2", fake.port(), 2000);
  // The submission is still accepted with the refused host: the failure shows up later in the
  // result, as status 1.
  ASSERT_EQ(ac_add_note(c, &note), 0);
  done.wait(2);
  ac_result failed = ac_get_last_result(c);
  EXPECT_EQ(failed.status, 1);
  ASSERT_NE(failed.message, nullptr);
  // An independent copy to compare with, because failed.message is read again after the next
  // command has failed with another text.
  std::string const kept = failed.message;
  fake.script("findNotes", {FakeReply::error("later")});
  ac_configure(c, "127.0.0.1", fake.port(), 2000);
  ASSERT_EQ(ac_import_due(c, nullptr, 0), 0);
  done.wait(3);
  EXPECT_EQ(std::string(failed.message), kept);
  EXPECT_EQ(ac_get_last_result(c).status, 9);

  // One per-thread text: the first pointer then shows the second context's text.
  char const* first = ac_get_last_error(c);
  // The failed import did not replace this text. Its failure is read from the result, as status 9,
  // while the last error still tells of the refused host.
  EXPECT_STREQ(first, "AnkiConnect host is not a loopback address");
  char const* second = ac_get_last_error(other);
  EXPECT_STREQ(second, "");
  EXPECT_STREQ(first, "");
  ac_destroy(other);
  ac_destroy(c);
}

TEST_F(Bridge, CacheQueries) {
  {
    // The inner scope closes this store before the context opens the same file.
    Anki::AcStore store(env.dir.file("anki.db3"));
    Anki::StudyItem it;
    it.anki_note_id = 5;
    it.model_name = "Basic";
    it.deck_name = "Vocab";
    it.surface = "犬";
    it.meaning = "dog";
    store.upsertStudyItem(it);
  }
  ac_context* c = open();
  // The item was written straight into the store, so it counts as cached although no import is on
  // record.
  EXPECT_EQ(ac_seconds_since_last_import(c), -1);
  EXPECT_EQ(ac_should_resync(c, 3600), 1);
  EXPECT_EQ(ac_get_item_count(c, nullptr), 1);
  EXPECT_EQ(ac_get_item_count(c, "Other"), 0);
  EXPECT_EQ(ac_has_note_for(c, "犬"), 1);
  ac_session_query query{1, 0, "Vocab", nullptr};
  int count = 0;
  ac_item* items = ac_get_session_items(c, &query, &count);
  ASSERT_EQ(count, 1);
  ac_item* item = ac_get_item(c, items[0].id);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->surface, "犬");
  // A field that was never set comes back as null, not as an empty text.
  EXPECT_EQ(item->reading, nullptr);
  EXPECT_STREQ(item->deck_name, "Vocab");
  EXPECT_EQ(item->anki_note_id, 5);
  ac_free_item(item);
  ac_free_items(items, count);
  EXPECT_EQ(ac_get_item(c, 12345), nullptr);
  char** names = nullptr;
  ASSERT_EQ(ac_get_cached_deck_names(c, &names), 1);
  EXPECT_STREQ(names[0], "Vocab");
  ac_free_strings(names, 1);
  ac_destroy(c);
}

TEST_F(Bridge, SubmissionsAndBusy) {
  ac_context* c = open();
  ac_note empty{nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr};
  ac_note none{};
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ac_add_note(c, &empty), 5);
  EXPECT_EQ(ac_add_note(c, &none), 5);
  EXPECT_EQ(ac_add_notes_batch(c, &cat, 0), 5);
  // The byte E7 announces a three-byte UTF-8 sequence, but only 8C follows, so the meaning is
  // ill-formed. That refuses the whole note although its surface is valid.
  ac_note illFormed{nullptr, nullptr, "猫", nullptr, "\xE7\x8C", nullptr, nullptr, nullptr};
  EXPECT_EQ(ac_add_note(c, &illFormed), 5);
  EXPECT_EQ(ac_is_busy(c), 0);
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, open = false;
  // The handler holds the request until open is set, which keeps the command running for as long
  // as the busy checks need it.
  fake.onRequest([&](velra_test::FakeRequest const&) {
    std::unique_lock lock(m);
    reached = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  });
  ac_note batch[] = {none, cat};
  // An unusable note does not refuse a batch that also holds a usable one: the note without a
  // surface is passed over, and the final count is 1.
  EXPECT_EQ(ac_add_notes_batch(c, batch, 2), 0);
  EXPECT_EQ(ac_is_busy(c), 1);
  // 6 means busy. A second submission is refused, not queued, even before the first one has sent a
  // request.
  EXPECT_EQ(ac_add_note(c, &cat), 6);
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return reached; });
  }
  EXPECT_EQ(ac_import_due(c, "is:due", 3), 6);
  // The handler refers to this test's locals, so it is taken out once it has served to hold the
  // one request.
  fake.onRequest({});
  {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  done.wait(1);
  // Busy has already dropped when the closing progress call arrives; the WhenBusyDrops teardown
  // further down aims at the gap between the two.
  EXPECT_EQ(ac_is_busy(c), 0);
  EXPECT_EQ(ac_get_last_result(c).count, 1);
  ac_destroy(c);
}

struct SelfDestroy {
  ac_context* context = nullptr;
  std::mutex m;
  std::condition_variable cv;
  bool called = false;
  static void log(int, char const*, void* data) {
    auto* s = static_cast<SelfDestroy*>(data);
    // The lock is held across the destruction, so a waiter that sees called also knows that
    // ac_destroy has returned.
    std::lock_guard lock(s->m);
    // The command goes on after the destruction and may log again; without this check the context
    // would be destroyed twice.
    if (s->called) return;
    ac_destroy(s->context);  // on the worker thread, inside the callback
    s->called = true;
    s->cv.notify_all();
  }
};

TEST_F(Bridge, DestroyFromItsOwnCallback) {
  std::size_t const threads = threadCount();
  SelfDestroy s;
  s.context = open();
  ac_set_log_callback(s.context, &SelfDestroy::log, &s);
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(ac_add_note(s.context, &cat), 0);
  {
    std::unique_lock lock(s.m);
    s.cv.wait(lock, [&] { return s.called; });
  }
  // The host goes on; the worker ends once its command has returned.
  done.wait(1);
  // From inside its own callback ac_destroy cannot wait for the thread it runs on, so the worker
  // ends some time later and the count has to be polled, for at most 20 seconds.
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (threadCount() > threads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(threadCount(), threads);
  // The command was not cut short: its one note was still sent after the destruction.
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
}

// With the desktop's proxy variables set, every request still goes to
// AnkiConnect itself, the learner's note included.
TEST_F(Bridge, NoProxy) {
  velra_test::ProxyStandIn proxy;
  ac_context* c = open();
  EXPECT_EQ(ac_check_connection(c), 1);
  ac_note note{nullptr, nullptr, "猫", "ねこ", "cat", nullptr, nullptr, nullptr};
  ASSERT_EQ(ac_add_note(c, &note), 0);
  done.wait(1);
  EXPECT_EQ(ac_get_last_result(c).status, 0);
  ASSERT_EQ(ac_import_due(c, nullptr, 0), 0);
  done.wait(2);
  ac_destroy(c);
  EXPECT_EQ(proxy.requestCount(), 0u);
  // Only the explicit check asks for the version; neither adding nor importing probes the
  // connection again.
  EXPECT_EQ(fake.requests("version").size(), 1u);
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
}

// Everything the callbacks of one command heard. Each call also asks the
// context whether it is busy and for its last error, as a host's progress
// display would, also while the context is being destroyed.
struct Heard {
  ac_context* context = nullptr;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> messages;
  int closing = 0;

  void note(std::string text) {
    // The context is asked before m is taken, so this thread does not hold m while it is inside
    // the bridge.
    ac_is_busy(context);
    ac_get_last_error(context);
    std::lock_guard lock(m);
    // The closing call is recognised by its whole text: percent 100, stage done, and the message.
    // Progress lines begin with P and log lines with L, and both go into one list, so their
    // relative order is compared too.
    if (text == "P100 done Operation complete") ++closing;
    messages.push_back(std::move(text));
    cv.notify_all();
  }
  static void progress(int percent, char const* stage, char const* message, void* data) {
    static_cast<Heard*>(data)->note("P" + std::to_string(percent) + " " + stage + " " + message);
  }
  static void log(int level, char const* message, void* data) {
    static_cast<Heard*>(data)->note("L" + std::to_string(level) + " " + message);
  }
  void waitClosing() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return closing > 0; });
  }
};

// When the host destroys the context: after the closing call, straight after the submission when
// the command may not have begun, or as soon as it stops being busy, when the closing call may
// still be on its way.
enum class Teardown { AfterTheEnd, RightAfterSubmit, WhenBusyDrops };

// One command in a fresh fake and store, ended as `teardown` says; what
// its callbacks heard.
std::vector<std::string> heardOf(velra_test::TempDir const& dir, int kind, Teardown teardown, int run) {
  FakeAnkiConnect fake;
  fake.addModel("Basic", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
  fake.addDeck("VelraDesk");
  // The notes 既0 to 既119 give the import many items, and 既3 makes the last note of the batch below
  // one that Anki already has.
  for (int i = 0; i < 120; ++i) {
    velra_test::FakeNote n;
    n.model = "Basic";
    n.deck = "Vocab";
    n.fields = {{"Expression", "既" + std::to_string(i)}, {"Reading", "よみ"}, {"Meaning", ""}, {"SentenceJa", ""},
                {"SentenceEn", ""}};
    fake.addNote(n);
  }
  Heard heard;
  // The run number gives a fresh database file, so nothing cached by an earlier run can change the
  // messages.
  ac_context* c = ac_create(dir.file("teardown" + std::to_string(run) + ".db3").c_str());
  // The failure lists have a single entry, so they fail the caller's check for more than three
  // messages.
  if (!c) return {"no context"};
  heard.context = c;
  ac_configure(c, "127.0.0.1", fake.port(), 2000);
  ac_set_progress_callback(c, &Heard::progress, &heard);
  ac_set_log_callback(c, &Heard::log, &heard);
  ac_note const notes[] = {{nullptr, nullptr, "猫", "ねこ", "cat", nullptr, nullptr, "N5"},
                           {nullptr, nullptr, "犬", nullptr, nullptr, nullptr, nullptr, nullptr},
                           {nullptr, nullptr, "既3", nullptr, nullptr, nullptr, nullptr, nullptr}};
  // Kind 0 imports, kind 1 adds the first note alone, and kind 2 adds the three as a batch.
  int const accepted = kind == 0 ? ac_import_due(c, nullptr, 0) : kind == 1 ? ac_add_note(c, notes) : ac_add_notes_batch(c, notes, 3);
  if (accepted != 0) return {"refused"};
  if (teardown == Teardown::AfterTheEnd) heard.waitClosing();
  if (teardown == Teardown::WhenBusyDrops)
    while (ac_is_busy(c)) std::this_thread::yield();
  // This waits for the worker to finish the command, so the messages are complete afterwards and
  // heard can go out of scope.
  ac_destroy(c);
  std::lock_guard lock(heard.m);
  return heard.messages;
}

// However soon the host destroys the context, the command runs to its end
// and every one of its messages arrives, the closing call last.
TEST_F(Bridge, DestroyKeepsEveryMessage) {
  // Three kinds times three teardowns make nine runs, on the files teardown0.db3 to teardown8.db3.
  // For each kind the undisturbed run comes first and is the reference for the other two.
  int run = 0;
  for (int kind : {0, 1, 2}) {
    std::vector<std::string> const all = heardOf(env.dir, kind, Teardown::AfterTheEnd, run++);
    ASSERT_GT(all.size(), 3u) << kind;
    EXPECT_EQ(all.back(), "P100 done Operation complete") << kind;
    for (Teardown t : {Teardown::RightAfterSubmit, Teardown::WhenBusyDrops})
      EXPECT_EQ(heardOf(env.dir, kind, t, run++), all) << "kind " << kind << ", teardown " << static_cast<int>(t);
  }
}

// A cancel while addNote hangs: the request is not sent again, so
// destroying waits for that one request only.
TEST_F(Bridge, CancelDuringAHangingAddNote) {
  ac_context* c = open();
  ac_configure(c, "127.0.0.1", fake.port(), 1000);
  std::mutex m;
  std::condition_variable cv;
  bool sent = false;
  // One reply would do for the expected single request; the others make a repeated request hang as
  // well, where the count below would reveal it.
  fake.script("addNote", {FakeReply::hold(), FakeReply::hold(), FakeReply::hold()});
  fake.onRequest([&](velra_test::FakeRequest const& r) {
    if (r.action != "addNote") return;
    std::lock_guard lock(m);
    sent = true;
    cv.notify_all();
  });
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(ac_add_note(c, &cat), 0);
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return sent; });
  }
  ac_cancel(c);
  ac_destroy(c);
  // No wait is needed: ac_destroy has returned, so the closing call has already been counted.
  EXPECT_EQ(done.count, 1);
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
  // No pause was recorded, so the cancelled command did not prepare for another attempt either.
  EXPECT_TRUE(sleep.pauses().empty());
}

// A callback that sets its own context's callbacks (which the header once
// forbade) hangs nothing; the new callback hears the rest.
struct Switcher {
  ac_context* context = nullptr;
  Heard later;
  bool switched = false;
  static void log(int, char const*, void* data) {
    auto* s = static_cast<Switcher*>(data);
    if (s->switched) return;
    s->switched = true;
    // Set before the callbacks are replaced, because Heard asks its context on each message.
    s->later.context = s->context;
    ac_set_log_callback(s->context, &Heard::log, &s->later);
    ac_set_progress_callback(s->context, &Heard::progress, &s->later);
  }
};

TEST_F(Bridge, SettersFromItsOwnCallback) {
  Switcher s;
  s.context = open();
  ac_set_log_callback(s.context, &Switcher::log, &s);
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(ac_add_note(s.context, &cat), 0);
  // The wait is on the new listener, since done no longer hears of this command.
  s.later.waitClosing();
  EXPECT_EQ(ac_get_last_result(s.context).status, 0);
  EXPECT_EQ(done.count, 0);  // the first progress callback was replaced
  ac_destroy(s.context);
  // Read without the lock: the context is destroyed, so no callback can still add messages.
  ASSERT_FALSE(s.later.messages.empty());
  EXPECT_EQ(s.later.messages.back(), "P100 done Operation complete");
}

// A context destroyed from its own callback closes its store on the worker
// thread; a new context on the same file, made right then or from inside
// that callback, opens all the same.
struct Reopen {
  std::string path;
  ac_context* context = nullptr;
  ac_context* reopened = nullptr;
  bool destroyed = false;
  static void log(int, char const*, void* data) {
    auto* r = static_cast<Reopen*>(data);
    if (r->destroyed) return;
    // Set before the destruction, so later messages of the dying context return at once.
    r->destroyed = true;
    ac_destroy(r->context);
    r->reopened = ac_create(r->path.c_str());
  }
};

TEST_F(Bridge, CreateRightAfterDestroyFromACallback) {
  std::string const path = env.dir.file("anki.db3");
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  // Whether the old store is still closing when the new one opens depends on timing, so the case
  // is repeated.
  for (int round = 0; round < 20; ++round) {
    Reopen r{path};
    r.context = open();
    ac_set_log_callback(r.context, &Reopen::log, &r);
    ASSERT_EQ(ac_add_note(r.context, &cat), 0);
    // The counter is shared by the rounds: round 0 waits for 1 and round 19 for 20. The log
    // callback ran earlier on the same worker, so r.reopened is settled after this wait.
    done.wait(round + 1);
    // The file may now have three contexts at once: the one still closing, the one made in the
    // callback and this one.
    ac_context* again = ac_create(path.c_str());
    EXPECT_NE(again, nullptr) << round;
    EXPECT_NE(r.reopened, nullptr) << round;
    ac_destroy(again);
    ac_destroy(r.reopened);
  }
}

// A submission from a host thread that nothing else ties to the worker,
// and the command's callback destroys the context: the submission is done
// with the worker's condition before the worker can end and release it
// (a race ThreadSanitizer shows when the wake-up follows the unlock).
TEST_F(Bridge, SubmitBesideADestroyFromTheCallback) {
  std::size_t const threads = threadCount();
  SelfDestroy s;
  s.context = open();
  ac_set_log_callback(s.context, &SelfDestroy::log, &s);
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  std::atomic<int> accepted{-1};
  std::thread host([&] { accepted = ac_add_note(s.context, &cat); });
  // The command may finish, and its context be destroyed, before ac_add_note has returned on the
  // host thread, so the join comes after this wait.
  done.wait(1);
  host.join();
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (threadCount() > threads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(threadCount(), threads);
  EXPECT_EQ(accepted.load(), 0);
  EXPECT_TRUE(s.called);
}

// A host written in C, linked to the shared library, end to end.
TEST_F(Bridge, CHostProgram) {
  // Adding this note also makes its deck known to the fake, which is why the program lists three
  // decks.
  velra_test::FakeNote due;
  due.model = "Basic";
  due.deck = "Vocab";
  due.fields = {{"Expression", "犬"}, {"Reading", "いぬ"}, {"Meaning", "dog"}, {"SentenceJa", ""}, {"SentenceEn", ""}};
  fake.addNote(due);
  // Beside the program is where its settings file goes: a copy in the
  // test's folder keeps it there.
  fs::path const host = env.dir.path() / "host" / "ac_bridge_host";
  fs::create_directories(host.parent_path());
  fs::copy_file(VELRA_AC_BRIDGE_HOST, host);
  auto const result = velra_test::runProgramCapturing(
      {host.string(), env.dir.file("host.db3"), std::to_string(fake.port())}, env.dir.path().string());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // 猫 is known because it was just added, but the item count and the session hold only the
  // imported 犬. An import yields no note id, hence note=no, and the import was a moment ago, hence
  // resync=0.
  EXPECT_EQ(result.out,
            "check=1 version=6\n"
            "decks=3 Default VelraDesk Vocab\n"
            "add=0\n"
            "added status=0 count=1 note=yes message=\n"
            "known=1\n"
            "import=0\n"
            "imported status=0 count=1 note=no message=\n"
            "items=1 resync=0\n"
            "session=1 犬/Vocab\n"
            "end\n");
}

}  // namespace
