// Merging and indexing a corpus of realistic size (200,000 JMdict-like
// entries, 900,000 UniDic-like rows; a tenth of each with CI set), and a lookup by ID after the merge
// against the same lookup in raw SQLite on an INTEGER PRIMARY KEY table.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "corpus/corpus_access_point.h"
#include "support/generated_corpus.h"
#include "support/smoke.h"

namespace {

// Set once at start-up, these size the generated source, and kUniDicRows is also the upper bound
// of the IDs that lookUpById draws.
const int kEntries = velra_bench::smokeScaled(200000);
const int kUniDicRows = velra_bench::smokeScaled(900000);

// Generated on the first call and then shared, so that first caller pays for it; in
// BM_MergeDatabase this falls in the paused part.
velra_bench::GeneratedCorpus& workspace() {
  static velra_bench::GeneratedCorpus corpus(kEntries, kUniDicRows);
  return corpus;
}

// A fresh main corpus with the source merged in.
std::string mergedCorpus(const std::string& name) {
  const std::string path = workspace().file(name);
  // A file left under this name would already hold merged rows. The corpus object closes on
  // return, so callers open the path themselves.
  std::filesystem::remove(path);
  Razudud::CorpusAccessPoint corpus(path);
  corpus.mergeDatabase(workspace().source());
  return path;
}

void BM_MergeDatabase(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new name each time (merge0.db3, merge1.db3) gives every iteration an empty target.
    const std::string path = workspace().file("merge" + std::to_string(n++) + ".db3");
    Razudud::CorpusAccessPoint corpus(path);
    state.ResumeTiming();
    benchmark::DoNotOptimize(corpus.mergeDatabase(workspace().source()));
  }
}

void BM_EnsureIndexesFromNone(benchmark::State& state) {
  Razudud::CorpusAccessPoint corpus(mergedCorpus("indexes.db3"));
  for (auto _ : state) {
    state.PauseTiming();
    // Dropped while the clock is paused; otherwise the second iteration would find the indexes of
    // the first.
    corpus.dropIndex();
    state.ResumeTiming();
    corpus.ensureIndexes();
  }
}

void BM_EnsureIndexesAllPresent(benchmark::State& state) {
  Razudud::CorpusAccessPoint corpus(mergedCorpus("present.db3"));
  // This call builds the indexes, which leaves the loop only the check that they exist.
  corpus.ensureIndexes();
  for (auto _ : state) corpus.ensureIndexes();
}

// The fixed seed gives both databases the same sequence of IDs, and the statement is prepared
// once, outside the loop.
void lookUpById(benchmark::State& state, SQLite::Database& db) {
  SQLite::Statement q(db, "SELECT surface FROM UniDic WHERE ID = ?");
  std::mt19937 random(42);
  std::uniform_int_distribution<std::int64_t> id(1, kUniDicRows);
  for (auto _ : state) {
    q.bind(1, id(random));
    if (q.executeStep()) benchmark::DoNotOptimize(q.getColumn(0).getText());
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    q.reset();
  }
}

void BM_LookupByIdAfterMerge(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the merge then runs once.
  static const std::string path = mergedCorpus("lookup.db3");
  Razudud::CorpusAccessPoint corpus(path);
  lookUpById(state, *corpus.database());
}

void BM_LookupByIdRawSqlite(benchmark::State& state) {
  SQLite::Database db(workspace().source(), SQLite::OPEN_READONLY);
  lookUpById(state, db);
}

}  // namespace

BENCHMARK(BM_MergeDatabase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EnsureIndexesFromNone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EnsureIndexesAllPresent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookupByIdAfterMerge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupByIdRawSqlite)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
