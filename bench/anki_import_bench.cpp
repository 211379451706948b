// The due-card import of 5,000 notes (2 cards each) from the in-process fake
// AnkiConnect into a store file, against a floor of the same requests as raw
// libcurl POSTs plus raw SQLite inserts of the same rows (prepared once,
// autocommit); the peak RSS of a child importing 100 notes with 50 KB fields;
// and a game session of 30 from a 5,000-item deck of a 20,000-item cache
// against a raw read of the same filtered rows.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "anki/ac_import.h"
#include "anki/ac_session.h"
#include "anki/ac_store.h"
#include "anki/ac_store_sql.h"
#include "support/anki_floors.h"
#include "support/bench_folder.h"
#include "support/fake_anki_connect.h"

namespace {

// Measures the due-card import for time and memory, and the selection of a game session from a
// filled cache. BM_ImportDue imports from a shared fake into new store files and saves the request
// bodies of its last iteration. BM_ImportDue_Floor replays those bodies and writes rows by raw
// SQLite, so it must run after BM_ImportDue. The memory benchmark uses its own fake and does the
// import in a forked child, whose figures come back through a pipe and wait4. The session pair
// reads one store file built on first use.
int importedNotes() { return velra_bench::ankiScale(5000); }

velra_bench::BenchFolder& folder() {
  static velra_bench::BenchFolder f;
  return f;
}

velra_test::FakeAnkiConnect& fake() {
  // Allocated once and not deleted, so it serves until the process ends. Its notes are added
  // before the first caller gets it.
  static velra_test::FakeAnkiConnect* f = [] {
    auto* fake = new velra_test::FakeAnkiConnect(1000000, 36000);
    fake->addModel("Japanese", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
    for (int i = 0; i < importedNotes(); ++i) {
      velra_test::FakeNote n;
      n.model = "Japanese";
      // Even numbers go to "Kanji" and odd ones to "Vocab", which splits the notes evenly between
      // two decks.
      n.deck = i % 2 ? "Vocab" : "Kanji";
      n.cardCount = 2;
      n.fields = {{"Expression", "単語" + std::to_string(i)}, {"Reading", "たんご"}, {"Meaning", "word"},
                  {"SentenceJa", "例文です。"}, {"SentenceEn", "An example."}};
      n.tags = {"JLPT::N4", "vocab"};
      fake->addNote(n);
    }
    return fake;
  }();
  return *f;
}

// Carries the requests from BM_ImportDue to its floor; empty until the former has run.
std::vector<std::string>& recordedBodies() {
  static std::vector<std::string> bodies;
  return bodies;
}

Anki::AcResult importInto(Anki::AcStore& store, std::string const& endpoint) {
  // The worker pointer is null: the import is called directly and its result returned, which also
  // lets the forked child use this function.
  Anki::ImportState state{{&store, nullptr, endpoint, 5000, "Default", "Basic", "velradesk", {}}, "", {}};
  std::atomic<bool> cancel{false};
  return Anki::executeImportDue(state, "is:due", 0, cancel);
}

void BM_ImportDue(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new file per iteration, so the notes are inserted each time rather than updating rows of
    // an earlier import.
    Anki::AcStore store(folder().file("import" + std::to_string(n++) + ".db3"));
    // Keeps the record down to one import, which is what one floor iteration replays.
    fake().clearRequests();
    state.ResumeTiming();
    benchmark::DoNotOptimize(importInto(store, fake().endpoint()));
  }
  recordedBodies().clear();
  for (auto const& r : fake().requests()) recordedBodies().push_back(r.body);
  state.counters["requests"] = static_cast<double>(recordedBodies().size());
}

void BM_ImportDue_Floor(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string const path = folder().file("raw" + std::to_string(n++) + ".db3");
    { Anki::AcStore schema(path); }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (char const* pragma : Anki::StoreSql::kPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, Anki::StoreSql::kUpsertStudyItem, -1, &q, nullptr);
    state.ResumeTiming();
    for (std::string const& body : recordedBodies()) velra_bench::rawAnkiPost(fake().endpoint(), body);
    for (int i = 0; i < importedNotes(); ++i) {
      std::string const surface = "単語" + std::to_string(i);
      // A distinct id per row, 1500000000001 for i = 0 and 1500000000002 for i = 1, so the upsert
      // adds rows instead of replacing one.
      sqlite3_bind_int64(q, 1, 1500000000001 + i);
      char const* texts[] = {"Japanese", "Vocab", surface.c_str(), "たんご", "word", "例文です。", "An example.",
                             "", "JLPT::N4 vocab", "N4", "[1,2]"};
      // Texts fill parameters 2 to 12 in the order of the statement. They are copied on binding,
      // so surface may go at the end of the pass.
      for (int k = 0; k < 11; ++k) sqlite3_bind_text(q, k + 2, texts[k], -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(q, 13, 1700000000);
      sqlite3_step(q);
      // Without the reset, the bindings of the next row would be refused.
      sqlite3_reset(q);
    }
    state.PauseTiming();
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

// Peak RSS of a child that imports 100 notes with 50 KB fields.
void BM_ImportPeakRss(benchmark::State& state) {
  velra_test::FakeAnkiConnect big(1000, 600);
  big.addModel("Japanese", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
  // 51,200 bytes, used in four fields of 100 notes: about 20 MB of field text in all.
  std::string const text(50 * 1024, 'x');
  for (int i = 0; i < 100; ++i) {
    velra_test::FakeNote n;
    n.model = "Japanese";
    n.deck = "Vocab";
    n.fields = {{"Expression", "語" + std::to_string(i)}, {"Reading", text}, {"Meaning", text},
                {"SentenceJa", text}, {"SentenceEn", text}};
    big.addNote(n);
  }
  long peakKb = 0;
  long startKb = 0;
  for (auto _ : state) {
    std::string const path = folder().file("rss.db3");
    int fds[2];
    if (pipe(fds) != 0) break;
    // The peak RSS of a process never falls, so in the parent it would include whatever ran
    // earlier. A child gives the import a reading of its own.
    pid_t pid = fork();
    if (pid == 0) {
      // The child starts with the parent's pages resident; its growth is the import's.
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      Anki::AcStore store(path);
      bool const ok = importInto(store, big.endpoint()).count == 100;
      long const start = before.ru_maxrss;
      // The child sends its starting peak through the pipe, since wait4 reports only the final
      // one.
      if (write(fds[1], &start, sizeof start) != static_cast<ssize_t>(sizeof start)) _exit(2);
      // Unlike exit, _exit does not run destructors of statics copied from the parent, such as the
      // folder's.
      _exit(ok ? 0 : 1);
    }
    // The parent's copy of the write end must be closed before reading. Otherwise a child that
    // died without writing would leave the read waiting forever; now it returns 0 bytes and
    // startKb becomes 0.
    close(fds[1]);
    if (read(fds[0], &startKb, sizeof startKb) != static_cast<ssize_t>(sizeof startKb)) startKb = 0;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // Reports the usage of this one child, where getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for.
    wait4(pid, &status, 0, &usage);
    peakKb = usage.ru_maxrss;
  }
  state.counters["start_rss_kb"] = static_cast<double>(startKb);
  // With a start of 60,000 and a peak of 95,000, the growth is 35,000.
  state.counters["growth_kb"] = static_cast<double>(peakKb - startKb);
  state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}

std::string const& sessionStore() {
  static std::string const path =
      velra_bench::studyItemStore(folder().file("session.db3"), velra_bench::ankiScale(20000));
  return path;
}

void BM_SessionItems(benchmark::State& state) {
  Anki::AcStore store(sessionStore());
  ac_session_query const query{7, 30, "Vocab", nullptr};
  for (auto _ : state) {
    int count = 0;
    // The pointer is stored first so that count has been written before freeItems reads it.
    ac_item* items = Anki::selectSessionItems(store, query, &count);
    Anki::freeItems(items, count);
  }
}

void BM_SessionItems_RawSqlite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(sessionStore().c_str(), &db);
  velra_bench::rawDeckReads(state, db);
}

}  // namespace

BENCHMARK(BM_ImportDue)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportDue_Floor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportPeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SessionItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionItems_RawSqlite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
