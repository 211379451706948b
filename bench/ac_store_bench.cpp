// The Anki store's writes and reads against raw SQLite (sqlite3 C API, one
// statement prepared once) on a file with the store's pragmas.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "anki/ac_store.h"
#include "anki/ac_store_sql.h"
#include "support/anki_floors.h"
#include "support/bench_folder.h"

namespace {

// Times the store's upsert and deck listing next to the same work done straight through the SQLite
// C API. The upsert pair writes the same generated items, each iteration into a new file made
// while the clock is paused. The listing pair reads one prefilled file that is built on first use
// and shared.
int const kUpserts = velra_bench::ankiScale(5000);
int const kListed = velra_bench::ankiScale(20000);

velra_bench::BenchFolder& folder() {
  static velra_bench::BenchFolder f;
  return f;
}

std::string freshPath(std::string const& stem) {
  // One counter serves all stems, so no path is handed out twice: "upsert" and then "raw-upsert"
  // give upsert0.db3 and raw-upsert1.db3.
  static int n = 0;
  return folder().file(stem + std::to_string(n++) + ".db3");
}

// A raw file with the store's pragmas and schema, for the floors.
sqlite3* rawStore(std::string const& path) {
  { Anki::AcStore schema(path); }
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  for (char const* pragma : Anki::StoreSql::kPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  return db;
}

void bindText(sqlite3_stmt* q, int i, std::string const& s) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so s need not outlive the call.
  sqlite3_bind_text(q, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void BM_UpsertStudyItem(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Anki::AcStore store(freshPath("upsert"));
    state.ResumeTiming();
    for (int i = 0; i < kUpserts; ++i) store.upsertStudyItem(velra_bench::benchStudyItem(i, "Vocab"));
  }
}

void BM_UpsertStudyItem_RawSqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = rawStore(freshPath("raw-upsert"));
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, Anki::StoreSql::kUpsertStudyItem, -1, &q, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < kUpserts; ++i) {
      // Built inside the timed loop, as in the store benchmark, so both sides pay for it.
      Anki::StudyItem const it = velra_bench::benchStudyItem(i, "Vocab");
      sqlite3_bind_int64(q, 1, it.anki_note_id);
      std::string const* texts[] = {&it.model_name, &it.deck_name, &it.surface, &it.reading, &it.meaning,
                                    &it.example_ja, &it.example_en, &it.parts_of_speech, &it.tags,
                                    &it.jlpt_level, &it.anki_card_ids};
      // The order of texts must match the statement's parameters: index 0 goes to parameter 2 and
      // index 10 to parameter 12, between the note id at 1 and anki_mod at 13.
      for (int k = 0; k < 11; ++k) bindText(q, k + 2, *texts[k]);
      sqlite3_bind_int64(q, 13, it.anki_mod);
      sqlite3_step(q);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(q);
    }
    state.PauseTiming();
    sqlite3_finalize(q);
    sqlite3_close(db);
    // The clock has to be running again when the loop ends, because the library stops it after the
    // last iteration.
    state.ResumeTiming();
  }
}

std::string const& listedStore() {
  static std::string const path = velra_bench::studyItemStore(folder().file("listed.db3"), kListed);
  return path;
}

void BM_ListStudyItemsByDeck(benchmark::State& state) {
  Anki::AcStore store(listedStore());
  for (auto _ : state) benchmark::DoNotOptimize(store.listStudyItems("Vocab", "", 0));
}

void BM_ListStudyItemsByDeck_RawSqlite(benchmark::State& state) {
  velra_bench::rawDeckReads(state, rawStore(listedStore()));
}

}  // namespace

BENCHMARK(BM_UpsertStudyItem)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpsertStudyItem_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListStudyItemsByDeck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListStudyItemsByDeck_RawSqlite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
