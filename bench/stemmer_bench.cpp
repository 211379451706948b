// Grammar::Stemmer for every word of the two real inflected-word lists, on
// the full real corpus (the whole JMdict-layout file and the whole UniDic
// lexicon, merged as production corpora are): a first pass on cold caches,
// then steady state, next to the floor measured in the same run: raw
// prepared SQLite queries for each word's candidate plain forms (ids by
// written form and by reading, parts of speech of up to 8 ids, the lowest
// cost of the surface). Also the first require("Stemmer") and the Lua heap
// after 10,000 distinct words. The steady state (three passes) also shows
// its ratio to three floor passes run right after it and to the floor timed
// next to each word, and the target ratio. With CI set: 300 words and the UniDic rows of the words only.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <string>
#include <vector>

#include "grammar/stemmer.h"
#include "search/dict_search.h"
#include "support/bench_folder.h"
#include "support/call_times.h"
#include "support/lua_bench.h"
#include "support/raw_parts_of_speech.h"
#include "support/real_grammar_corpus.h"

namespace {

using velra_bench::Clock;
using velra_bench::microseconds;
using velra_bench::quantile;

struct Fixture {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  std::vector<std::string> words;
  std::vector<std::vector<std::string>> candidates;
  std::unique_ptr<SQLite::Database> raw;
  double requireUs = 0;
  std::vector<double> coldUs;

  Fixture() {
    words = velra_bench::bothInflectedWordLists(300);
    const std::string main = velra_bench::makeRealGrammarCorpus(folder, words);
    L = velra_bench::benchLuaState(folder, main);
    Search::DictSearch::sharedInstance();
    const auto start = Clock::now();
    velra_bench::runChunk(L, "require('Stemmer')");
    requireUs = microseconds(Clock::now() - start);
    for (const std::string& word : words) {
      const auto t = Clock::now();
      Grammar::Stemmer stemmer(word);
      coldUs.push_back(microseconds(Clock::now() - t));
      candidates.push_back(stemmer.allPlainForms());
    }
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The stemmer's target: its median word within this many floors.
constexpr double kTargetRatio = 5;

// The caches of the stemmer and the searches fill and empty as a pass goes,
// and this machine's speed moves from second to second: three passes, each
// word also timed next to its floor, so that both meet the same moment; then
// three passes of the floor alone.
constexpr int kSteadyPasses = 3;

// The floor's queries for one word's candidates: at most 8 entries, as the
// stemmer checks, and the cheapest UniDic cost of each.
velra_bench::CandidateFloor floorQueries(Fixture& f) {
  return velra_bench::CandidateFloor(*f.raw, "SELECT MIN(cost) FROM UniDic WHERE surface=?", 8);
}

void BM_StemmerSteadyState(benchmark::State& state) {
  Fixture& f = fixture();
  velra_bench::CandidateFloor floor = floorQueries(f);
  std::vector<double> times, floorTimes;
  for (auto _ : state) {
    times.clear();
    floorTimes.clear();
    for (int pass = 0; pass < kSteadyPasses; ++pass)
      for (std::size_t i = 0; i < f.words.size(); ++i) {
        const auto t = Clock::now();
        Grammar::Stemmer stemmer(f.words[i]);
        benchmark::DoNotOptimize(stemmer.String());
        times.push_back(microseconds(Clock::now() - t));
        floorTimes.push_back(floor.run(f.candidates[i]));
      }
  }
  const double median = quantile(times, 0.5);
  const double interleaved = quantile(floorTimes, 0.5);
  // The floor on its own, its statements hot in every cache, as it was
  // first measured: the ratio the target is held to.
  const double floorMedian = quantile(floorQueries(f).passes(f.candidates, kSteadyPasses), 0.5);
  state.counters["words"] = double(f.words.size());
  state.counters["median_us"] = median;
  state.counters["floor_median_us"] = floorMedian;
  state.counters["ratio_to_floor"] = floorMedian > 0 ? median / floorMedian : 0;
  state.counters["interleaved_floor_median_us"] = interleaved;
  state.counters["ratio_to_interleaved_floor"] = interleaved > 0 ? median / interleaved : 0;
  state.counters["target_ratio"] = kTargetRatio;
  state.counters["cold_median_us"] = quantile(f.coldUs, 0.5);
  state.counters["first_require_ms"] = f.requireUs / 1000;
}

void BM_RawSqliteFloor(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> times;
  for (auto _ : state) times = floorQueries(f).passes(f.candidates, 1);
  state.counters["median_us"] = quantile(times, 0.5);
}

void BM_LuaHeapAfterDistinctWords(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::size_t n = 0;
    for (std::size_t round = 0; n < 10000; ++round)
      for (const std::string& word : f.words) {
        if (n++ >= 10000) break;
        Grammar::Stemmer stemmer(round == 0 ? word : word + std::to_string(round));
      }
  }
  velra_bench::runChunk(f.L, "collectgarbage('collect'); return collectgarbage('count')", 1);
  std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
  state.counters["lua_heap_kb"] = lua_tonumber(f.L, -1);
  lua_pop(f.L, 1);
}

}  // namespace

BENCHMARK(BM_StemmerSteadyState)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LuaHeapAfterDistinctWords)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
