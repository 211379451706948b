/*
 * Exercises AcContext from outside, against a fake AnkiConnect server and a store file in the test
 * environment's directory. Submitted commands run on the context's worker, so a test waits with
 * done.wait(n) for the n-th finished command before it reads lastResult(); the synchronous calls
 * are checked by their return value. Gates hold a request or a progress call at a known point,
 * which makes the busy state, two contexts on one store, and destruction testable without guessed
 * delays.
 */
#include "anki/ac_context.h"

#include "settings/settings_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "support/commands_done.h"
#include "support/fake_anki_connect.h"
#include "support/recorded_sleep.h"
#include "support/settings_env.h"

namespace {

using Anki::AcContext;
using Anki::AcResult;
using velra_test::FakeAnkiConnect;
using velra_test::FakeReply;

// A gate a request or callback waits at until the test opens it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  // Neither flag is ever reset, so a gate serves one crossing: once opened it lets later callers
  // straight through, and waitReached() returns at once if the arrival came first.
  bool reached = false, open = false;
  // Announces the arrival, then blocks the calling thread until release(). Both directions share
  // one condition variable, so each wait needs its own predicate to ignore the other side's
  // wake-up.
  void pass() {
    std::unique_lock lock(m);
    reached = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void waitReached() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return reached; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

// Contexts are locals of the test bodies, so they are destroyed before these members, and a worker
// that is still finishing can reach the fake and done.
class Context : public ::testing::Test {
 protected:
  Context() {
    fake.addModel("Basic", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
    fake.addDeck("VelraDesk");
  }
  // Points the context at the fake's port and hooks up done before anything is submitted, so no
  // completion goes uncounted. Settings are not loaded, so deck, model and tag prefix stay at the
  // built-in defaults.
  std::unique_ptr<AcContext> make() {
    auto c = std::make_unique<AcContext>(env.dir.file("anki.db3"));
    c->configure("127.0.0.1", fake.port(), 2000);
    c->setProgressCallback(&velra_test::CommandsDone::progress, &done);
    return c;
  }

  velra_test::SettingsEnv env;
  velra_test::RecordedSleep sleep;
  FakeAnkiConnect fake;
  velra_test::CommandsDone done;
};

TEST_F(Context, DefaultsThenSettings) {
  AcContext c(env.dir.file("anki.db3"));
  auto s = c.commandContext();
  EXPECT_EQ(s.endpoint, "http://127.0.0.1:8765");
  EXPECT_EQ(s.timeoutMs, 5000);
  EXPECT_EQ(s.defaultDeck, "Default");
  EXPECT_EQ(s.defaultModel, "Basic");
  EXPECT_EQ(s.tagPrefix, "velradesk");
  EXPECT_EQ(s.mapping.surface, "Expression");
  EXPECT_EQ(s.mapping.example_en, "SentenceEn");
  EXPECT_EQ(c.lastVersion(), 0);
  // Until this call the context keeps its built-in values; here the deck changes from "Default" to
  // "VelraDesk".
  c.loadSettings();
  EXPECT_EQ(c.commandContext().defaultDeck, "VelraDesk");

  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    doc["anki"]["host"] = "localhost";
    doc["anki"]["port"] = 9999;
    doc["anki"]["save"]["model"] = "Japanese";
    doc["anki"]["field_mapping"]["surface"] = "Front";
    // An empty field name is a value of its own and is not replaced by the default name.
    doc["anki"]["field_mapping"]["reading"] = "";
  });
  // The manager must reread the edited file before loadSettings() can pick up the new values.
  Settings::SettingsManager::get().reloadFromFile(env.configPath, false);
  c.loadSettings();
  s = c.commandContext();
  EXPECT_EQ(s.endpoint, "http://localhost:9999");
  EXPECT_EQ(s.defaultModel, "Japanese");
  EXPECT_EQ(s.mapping.surface, "Front");
  EXPECT_EQ(s.mapping.reading, "");
}

TEST_F(Context, Setters) {
  AcContext c(env.dir.file("anki.db3"));
  // An empty host, port 0 and a negative timeout leave the default address and the 5000 ms in
  // place.
  c.configure("", 0, -1);
  EXPECT_EQ(c.ankiUrl(), "http://127.0.0.1:8765");
  EXPECT_EQ(c.commandContext().timeoutMs, 5000);
  // An IPv6 literal needs brackets in the URL, or its colons would run into the port's.
  c.configure("::1", 1234, 10);
  EXPECT_EQ(c.ankiUrl(), "http://[::1]:1234");
  // Each argument is judged on its own: the empty deck and prefix change nothing, yet the model is
  // taken.
  c.setDefaults("", "Model2", "");
  auto s = c.commandContext();
  EXPECT_EQ(s.defaultDeck, "Default");
  EXPECT_EQ(s.defaultModel, "Model2");
  EXPECT_EQ(s.tagPrefix, "velradesk");
  // Keys are matched exactly, so "Surface" does not reach surface. An empty field name is
  // accepted, unlike an empty default above.
  c.setFieldMapping("Surface", "X");
  c.setFieldMapping("example", "X");
  c.setFieldMapping("example_en", "");
  s = c.commandContext();
  EXPECT_EQ(s.mapping.surface, "Expression");
  EXPECT_EQ(s.mapping.example_en, "");
}

// A host's ill-formed UTF-8 is neither sent nor stored: the submission and
// the synchronous calls refuse it, the setters keep what they had.
TEST_F(Context, IllFormedHostTexts) {
  auto c = make();
  // E7 begins a three-byte UTF-8 sequence, so this text ends one byte short; the FF below can
  // never occur in UTF-8.
  std::string const bad = "\xE7\x8C";
  c->setDefaults(bad, "Model\xFF", bad);
  c->setFieldMapping("surface", bad);
  auto s = c->commandContext();
  EXPECT_EQ(s.defaultDeck, "Default");
  EXPECT_EQ(s.defaultModel, "Basic");
  EXPECT_EQ(s.tagPrefix, "velradesk");
  EXPECT_EQ(s.mapping.surface, "Expression");
  EXPECT_EQ(c->submitImportDue("deck:" + bad, 0), 5);
  EXPECT_FALSE(c->createDeck(bad));
  EXPECT_FALSE(c->getModelFields(bad));
  EXPECT_FALSE(c->isBusy());
  EXPECT_EQ(fake.requestCount(), 0u);
}

// The result is 1 for version 6, 3 for another version and 2 when no usable answer came.
TEST_F(Context, CheckConnection) {
  auto c = make();
  EXPECT_EQ(c->checkConnection(), 1);
  EXPECT_EQ(c->lastVersion(), 6);
  fake.setVersion(5);
  EXPECT_EQ(c->checkConnection(), 3);
  EXPECT_EQ(c->lastVersion(), 5);
  // The version arrives as a JSON string instead of a number, which does not count as an answer.
  fake.script("version", {FakeReply::result("\"6\"")});
  EXPECT_EQ(c->checkConnection(), 2);
  EXPECT_EQ(c->lastVersion(), 5);  // an unusable answer leaves it
  std::size_t const before = fake.requestCount();
  // This host is refused before anything is sent, so the request count and the last version both
  // stay.
  c->configure("127.0.0.2", fake.port(), 2000);
  EXPECT_EQ(c->checkConnection(), 2);
  EXPECT_EQ(fake.requestCount(), before);
  EXPECT_EQ(c->lastVersion(), 5);
  c->configure("127.0.0.1", fake.port(), 2000);
  // A failed connection, unlike an unusable answer or a refused host, sets the last version back
  // to 0.
  fake.stop();
  EXPECT_EQ(c->checkConnection(), 2);
  EXPECT_EQ(c->lastVersion(), 0);
}

TEST_F(Context, SynchronousNames) {
  auto c = make();
  // Scripted replies are used up one per request, in order; after the fourth the fake answers from
  // its own decks. Entries that are not strings are skipped, while an HTTP error, an Anki error
  // and a result that is no array each give no value.
  fake.script("deckNames", {FakeReply::result(R"(["a",1,"b"])"), FakeReply::answer("x", 404),
                            FakeReply::error("collection is not available"), FakeReply::result("{}")});
  EXPECT_EQ(c->getDeckNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(c->getDeckNames());
  EXPECT_FALSE(c->getDeckNames());
  EXPECT_FALSE(c->getDeckNames());
  EXPECT_EQ(c->getDeckNames(), (std::vector<std::string>{"Default", "VelraDesk"}));
  EXPECT_EQ(c->getModelNames(), (std::vector<std::string>{"Basic"}));
  EXPECT_EQ(c->getModelFields("Basic")->size(), 5u);
  EXPECT_EQ(fake.requests("modelFieldNames")[0].body,
            R"({"action":"modelFieldNames","version":6,"params":{"modelName":"Basic"}})");
  EXPECT_FALSE(c->getModelFields("Nope"));  // "model was not found: Nope"
  EXPECT_TRUE(c->createDeck("新しい"));
  fake.script("createDeck", {FakeReply::error("bad name")});
  EXPECT_FALSE(c->createDeck("x"));
  EXPECT_EQ(fake.deckNames().back(), "新しい");

  c->configure("127.0.0.2", fake.port(), 2000);
  std::size_t const before = fake.requestCount();
  EXPECT_FALSE(c->getDeckNames());
  EXPECT_FALSE(c->createDeck("y"));
  EXPECT_EQ(fake.requestCount(), before);
}

TEST_F(Context, Submissions) {
  auto c = make();
  Gate gate;
  // Adding a note sends findNotes, so the worker stops there with the command running.
  fake.onRequest([&](velra_test::FakeRequest const& r) {
    if (r.action == "findNotes") gate.pass();
  });
  ac_note empty{nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr};
  ac_note none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ac_note cat{nullptr, nullptr, "猫", "ねこ", nullptr, nullptr, nullptr, "N5"};
  EXPECT_EQ(c->submitAddNote(empty), 5);
  EXPECT_EQ(c->submitAddNote(none), 5);
  EXPECT_EQ(c->submitAddBatch(&cat, 0), 5);
  EXPECT_EQ(c->submitAddBatch(nullptr, 1), 5);
  EXPECT_FALSE(c->isBusy());

  EXPECT_EQ(c->submitAddNote(cat), 0);
  EXPECT_TRUE(c->isBusy());
  EXPECT_EQ(c->submitImportDue("", 0), 6);  // pending or running
  gate.waitReached();
  EXPECT_TRUE(c->isBusy());
  EXPECT_EQ(c->submitAddNote(cat), 6);
  // Dropping the hook lets the batch below run without the gate.
  fake.onRequest({});
  gate.release();
  done.wait(1);
  AcResult r = c->lastResult();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(fake.requests("addNote")[0].params.get("note").get("deckName").asString(), "Default");

  // Unlike the single note above, a batch is not refused for an entry without a surface.
  std::vector<ac_note> batch = {none, cat};
  EXPECT_EQ(c->submitAddBatch(batch.data(), 2), 0);  // notes are the command's to check
  done.wait(2);
  EXPECT_EQ(c->lastResult().status, 0);
}

TEST_F(Context, CommandsRefuseAnotherHost) {
  auto c = make();
  c->configure("127.0.0.2", fake.port(), 2000);
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  // The submission is accepted; the refusal comes from the command itself as status 1, with
  // nothing sent or stored.
  EXPECT_EQ(c->submitAddNote(cat), 0);
  done.wait(1);
  AcResult r = c->lastResult();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.count, 0);
  EXPECT_STREQ(r.message, Anki::kNotLoopbackMessage);
  EXPECT_EQ(fake.requestCount(), 0u);
  EXPECT_FALSE(c->hasNoteFor("猫"));
  EXPECT_EQ(c->submitImportDue("", 0), 0);
  done.wait(2);
  EXPECT_EQ(c->lastResult().status, 1);
  EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(Context, UnknownCommandKind) {
  auto c = make();
  // Bypasses the submit methods to hand over a kind they do not produce. The command must still
  // finish and report, or the wait would hang.
  EXPECT_TRUE(c->worker().submit(std::make_unique<Anki::AcCommand>(7)));
  done.wait(1);
  EXPECT_EQ(c->lastResult().status, 99);
}

TEST_F(Context, LastImportAge) {
  auto c = make();
  // A second handle on the same file lets the test write the stamp that the context reads.
  Anki::AcStore probe(env.dir.file("anki.db3"));
  EXPECT_EQ(c->secondsSinceLastImport(), -1);
  EXPECT_TRUE(c->shouldResync(3600));
  std::int64_t const now = std::time(nullptr);
  struct Case {
    std::string stamp;
    std::int64_t low, high;
    bool resync;
  };
  // The leading number counts, so a space before and an "x" after it are tolerated. A future time,
  // plain text and a number beyond 64 bits give -1, which calls for a resync. The upper limits
  // leave two seconds for the clock to move on.
  Case const cases[] = {
      {std::to_string(now - 10), 10, 12, false},
      {" " + std::to_string(now - 3600) + "x", 3600, 3602, true},
      {std::to_string(now + 1000), -1, -1, true},
      {"abc", -1, -1, true},
      {"99999999999999999999", -1, -1, true},
  };
  for (auto const& k : cases) {
    probe.setMeta("last_import_timestamp", k.stamp);
    std::int64_t const age = c->secondsSinceLastImport();
    EXPECT_GE(age, k.low) << k.stamp;
    EXPECT_LE(age, k.high) << k.stamp;
    EXPECT_EQ(c->shouldResync(3600), k.resync) << k.stamp;
  }
  EXPECT_TRUE(c->shouldResync(0));
}

TEST_F(Context, ImportThroughTheWorker) {
  velra_test::FakeNote n;
  n.model = "Basic";
  n.deck = "Vocab";
  n.fields = {{"Expression", "犬"}, {"Reading", "いぬ"}, {"Meaning", "dog"}, {"SentenceJa", ""}, {"SentenceEn", ""}};
  fake.addNote(n);
  auto c = make();
  EXPECT_EQ(c->submitImportDue("", 0), 0);
  done.wait(1);
  EXPECT_EQ(c->lastResult().count, 1);
  EXPECT_EQ(c->itemCount(""), 1);
  EXPECT_EQ(c->itemCount("Vocab"), 1);
  EXPECT_EQ(c->cachedDeckNames(), (std::vector<std::string>{"Vocab"}));
  EXPECT_TRUE(c->hasNoteFor("犬"));
  EXPECT_FALSE(c->shouldResync(3600));
}

// Two contexts of one host on one store file: a batch in one, and beside it
// an import in a context opened while the batch's first note is in flight.
// That opening leaves the note pending, no statement fails on the other's
// lock, and every note Anki accepted is stored "confirmed" with its id.
TEST_F(Context, TwoContextsOnOneStore) {
  for (int i = 0; i < 150; ++i) {
    velra_test::FakeNote n;
    n.model = "Basic";
    n.deck = "Vocab";
    n.fields = {{"Expression", "既" + std::to_string(i)}, {"Reading", ""}, {"Meaning", ""}, {"SentenceJa", ""},
                {"SentenceEn", ""}};
    fake.addNote(n);
  }
  std::string const path = env.dir.file("anki.db3");
  auto adder = make();
  for (int round = 0; round < 20; ++round) {
    Gate inFlight;
    // exchange() stops just the first addNote of the round; the other four pass.
    std::atomic<bool> first{true};
    fake.onRequest([&](velra_test::FakeRequest const& r) {
      if (r.action == "addNote" && first.exchange(false)) inFlight.pass();
    });
    std::vector<std::string> surfaces;
    for (int k = 0; k < 5; ++k) surfaces.push_back("新" + std::to_string(round) + "-" + std::to_string(k));
    // The notes point into surfaces, which must be filled first: growing that vector would move
    // its strings and leave the pointers stale.
    std::vector<ac_note> notes;
    for (auto const& s : surfaces)
      notes.push_back({nullptr, nullptr, s.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr});
    ASSERT_EQ(adder->submitAddBatch(notes.data(), static_cast<int>(notes.size())), 0);
    inFlight.waitReached();

    velra_test::CommandsDone importDone;
    auto importer = std::make_unique<AcContext>(path);
    importer->configure("127.0.0.1", fake.port(), 2000);
    importer->setProgressCallback(&velra_test::CommandsDone::progress, &importDone);
    {
      SQLite::Database db(path, SQLite::OPEN_READONLY);
      SQLite::Statement q(db, "SELECT status FROM exported_notes WHERE surface = ?");
      q.bind(1, surfaces[0]);
      ASSERT_TRUE(q.executeStep());
      EXPECT_EQ(q.getColumn(0).getString(), "pending") << round;
    }
    ASSERT_EQ(importer->submitImportDue("deck:Vocab", 0), 0);
    inFlight.release();
    // The adder lives through all rounds, so its count keeps rising, while each importer has a
    // counter of its own that starts at zero.
    done.wait(round + 1);
    importDone.wait(1);
    // The hook refers to this round's locals and has to go before they do.
    fake.onRequest({});
    AcResult const batch = adder->lastResult();
    AcResult const import = importer->lastResult();
    EXPECT_EQ(batch.status, 0) << round << ": " << adder->lastError();
    EXPECT_EQ(batch.count, 5) << round;
    EXPECT_EQ(import.status, 0) << round << ": " << importer->lastError();
    // The batch's notes go to the "Default" deck, so the search for Vocab finds the same 150 in
    // each round.
    EXPECT_EQ(import.count, 150) << round;
  }
  adder.reset();
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  // The second part is 1 when an id is stored. 20 rounds of 5 notes must form the single group
  // "confirmed 1" with 100 rows; a pending row or a missing id would add another group.
  SQLite::Statement q(db, "SELECT status || ' ' || (anki_note_id IS NOT NULL), COUNT(*) FROM exported_notes GROUP BY 1");
  std::vector<std::pair<std::string, int>> byStatus;
  while (q.executeStep()) byStatus.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt());
  EXPECT_EQ(byStatus, (std::vector<std::pair<std::string, int>>{{"confirmed 1", 100}}));
  EXPECT_EQ(fake.requests("addNote").size(), 100u);
}

// Destroying a context while an import runs and a note waits in the slot
// (accepted during the import's closing progress call) returns after both.
TEST_F(Context, DestructionRunsTheRunningAndThePending) {
  auto c = make();
  Gate gate;
  AcContext* raw = c.get();
  ac_note cat{nullptr, nullptr, "猫", nullptr, nullptr, nullptr, nullptr, nullptr};
  int accepted = -1;
  done.inFirst = [&] {
    accepted = raw->submitAddNote(cat);
    gate.pass();
  };
  EXPECT_EQ(c->submitImportDue("", 0), 0);
  gate.waitReached();
  EXPECT_EQ(accepted, 0);
  // The destructor waits for the worker, which stands at the gate, so it runs on its own thread
  // while this one opens the gate.
  std::thread destroy([&] { c.reset(); });
  gate.release();
  destroy.join();
  EXPECT_EQ(done.count, 2);
  EXPECT_EQ(fake.requests("addNote").size(), 1u);
  Anki::AcStore store(env.dir.file("anki.db3"));
  EXPECT_TRUE(store.hasNoteFor("猫"));
}

}  // namespace
