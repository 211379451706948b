// A batch of 1,000 new notes through a worker against the in-process fake
// AnkiConnect, store on a real file. Floor, same run: the batch's own
// requests replayed as raw libcurl POSTs (fresh handle each, the same
// options and bodies) plus the raw SQLite insert and update of each sent note.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "anki/ac_note_commands.h"
#include "anki/ac_store.h"
#include "anki/ac_store_sql.h"
#include "support/bench_folder.h"
#include "support/anki_floors.h"
#include "support/commands_done.h"
#include "support/fake_anki_connect.h"

namespace {

// Sends batches of new notes through a worker to the in-process fake, then replays the captured
// traffic to find the lowest possible cost. The benchmarks share one Bench object, in which
// BM_AddBatch leaves the request bodies and the number of addNote requests. Both floor benchmarks
// read these, so BM_AddBatch has to run before them; otherwise they have nothing to replay.
int const kNotes = velra_bench::ankiScale(1000);

// State that outlives a single benchmark. The folder is declared before the store because the
// store's path comes from it, and the reverse order of destruction closes the store before the
// folder goes.
struct Bench {
  velra_bench::BenchFolder folder;
  velra_test::FakeAnkiConnect fake{1000000, 36000};
  Anki::AcStore store{folder.file("anki.db3")};
  std::vector<std::string> lastRequests;
  std::size_t sentNotes = 0;
  Bench() {
    fake.addModel("Basic", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
    fake.addDeck("VelraDesk");
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_AddBatch(benchmark::State& state) {
  Bench& b = bench();
  Anki::AcWorker worker;
  velra_test::CommandsDone done;
  worker.setProgressCallback(&velra_test::CommandsDone::progress, &done);
  Anki::AcCommandContext context{&b.store, &worker, b.fake.endpoint(), 5000, "VelraDesk", "Basic", "velradesk", {}};
  worker.executor = [&](Anki::AcCommand& c, std::atomic<bool>& cancel) {
    auto& batch = static_cast<Anki::AddBatchCommand&>(c);
    return Anki::executeAddBatch(context, batch.notes.data(), static_cast<int>(batch.notes.size()), cancel);
  };
  // Static because the store and the fake also last between calls; a repeated surface would no
  // longer be a new note. Round 0 gives "語0-0" and round 1 gives "語1-0".
  static int round = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> surfaces;
    for (int i = 0; i < kNotes; ++i) surfaces.push_back("語" + std::to_string(round) + "-" + std::to_string(i));
    ++round;
    std::vector<ac_note> notes;
    // Surfaces is complete by now, so the pointers taken here stay valid. Deck and model are null;
    // the context carries "VelraDesk" and "Basic".
    for (auto const& s : surfaces) notes.push_back({nullptr, nullptr, s.c_str(), "ご", "word", nullptr, nullptr, "N4 noun"});
    // Cleared each iteration so that only the last batch's requests are left after the loop, and a
    // floor iteration replays one batch rather than two.
    b.fake.clearRequests();
    state.ResumeTiming();
    worker.submit(std::make_unique<Anki::AddBatchCommand>(notes.data(), kNotes));
    done.wait(++runs);
  }
  b.lastRequests.clear();
  b.sentNotes = 0;
  for (auto const& r : b.fake.requests()) {
    b.lastRequests.push_back(r.body);
    // A batch may send other requests besides addNote, so the notes sent are counted apart from
    // the bodies.
    if (r.action == "addNote") ++b.sentNotes;
  }
  state.counters["requests_per_note"] = static_cast<double>(b.lastRequests.size()) / kNotes;
}

// The raw insert and update of each sent note, autocommit, store pragmas.
void rawRecords(sqlite3* db, std::size_t notes, int round) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, Anki::StoreSql::kInsertExported, -1, &insert, nullptr);
  sqlite3_prepare_v2(db, Anki::StoreSql::kUpdateExportedWithId, -1, &update, nullptr);
  for (std::size_t i = 0; i < notes; ++i) {
    std::string const surface = "raw" + std::to_string(round) + "-" + std::to_string(i);
    // Only parameter 3 varies from note to note; the other six get a filler text.
    for (int k = 1; k <= 7; ++k) sqlite3_bind_text(insert, k, k == 3 ? surface.c_str() : "x", -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_bind_text(update, 1, "confirmed", -1, SQLITE_STATIC);
    // Ids stay distinct between rounds as long as a round has at most 100,000 notes: round 1, note
    // 5 gives 9000000100005.
    sqlite3_bind_int64(update, 2, 9000000000000 + round * 100000 + static_cast<sqlite3_int64>(i));
    sqlite3_bind_text(update, 3, "", -1, SQLITE_STATIC);
    // Must be read after the insert and before another one on this connection, as it names the row
    // just added.
    sqlite3_bind_int64(update, 4, sqlite3_last_insert_rowid(db));
    sqlite3_step(update);
    sqlite3_reset(update);
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(update);
}

void BM_AddBatch_Floor(benchmark::State& state) {
  Bench& b = bench();
  std::string const path = b.folder.file("raw.db3");
  { Anki::AcStore schema(path); }
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  for (char const* pragma : Anki::StoreSql::kPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  int round = 0;
  for (auto _ : state) {
    for (std::string const& body : b.lastRequests) velra_bench::rawAnkiPost(b.fake.endpoint(), body);
    // The file is kept between iterations, so a new round number gives each one new surfaces and
    // ids.
    rawRecords(db, b.sentNotes, round++);
  }
  sqlite3_close(db);
}

// Leaves out the SQLite work, so the difference from BM_AddBatch_Floor is the share of the raw
// writes.
void BM_AddBatch_PostsOnly(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    for (std::string const& body : b.lastRequests) velra_bench::rawAnkiPost(b.fake.endpoint(), body);
}

}  // namespace

// Registered first because the two floors replay what this benchmark records.
BENCHMARK(BM_AddBatch)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AddBatch_Floor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AddBatch_PostsOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
