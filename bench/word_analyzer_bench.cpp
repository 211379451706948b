// Grammar::WordAnalyzer over both real inflected-word lists on the full real
// corpus: one analyzer reused (median and p95 per word), Grammar.analyzeWord
// from one Lua loop (median), and Constructions.find alone (median), next to
// the floor measured in the same run: raw prepared SQLite queries for each
// word's candidates (ids by written form and reading, parts of speech, the
// UniDic rows of the surface). The analyzer and analyzeWord run three passes,
// each word's floor queries timed right after it, and show their ratio to
// that floor and to three floor passes run right after them (the ratio the
// target holds), and the target ratio. With CI set: 200 words and the UniDic
// rows of the words only. Warnings and errors only are logged.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "grammar/stemmer.h"
#include "grammar/word_analyzer.h"
#include "search/dict_search.h"
#include "support/bench_folder.h"
#include "support/call_times.h"
#include "support/lua_bench.h"
#include "support/raw_parts_of_speech.h"
#include "support/real_grammar_corpus.h"
#include "tinylog/tinylog.h"

namespace {

using velra_bench::Clock;
using velra_bench::quantile;

struct Fixture {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  std::vector<std::string> words;
  std::vector<std::vector<std::string>> candidates;
  std::unique_ptr<SQLite::Database> raw;

  Fixture() {
    // Warnings and errors only: info lines on stderr would time the terminal.
    tinylog::enable(tinylog::warning);
    words = velra_bench::bothInflectedWordLists();
    const std::string main = velra_bench::makeRealGrammarCorpus(folder, words);
    L = velra_bench::benchLuaState(folder, main);
    Search::DictSearch::sharedInstance();
    for (const std::string& word : words) {
      std::vector<std::string> list = Grammar::Stemmer(word).allPlainForms();
      list.insert(list.begin(), word);
      candidates.push_back(std::move(list));
    }
    velra_bench::setWordArray(L, "_benchWords", words);
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The target of Grammar.analyzeWord (and of the analyzer it runs): its
// median word within this many floors.
constexpr double kTargetRatio = 4;

// The caches of the analyzer and the searches fill and empty as a pass goes,
// and this machine's speed moves from second to second: three passes, each
// word also timed next to its floor, so that both meet the same moment; the
// target is held to three passes of the floor alone run right after.
constexpr int kPasses = 3;

// The floor's queries for one word's candidates: every entry, and the
// UniDic rows of each.
velra_bench::CandidateFloor floorQueries(Fixture& f) {
  return velra_bench::CandidateFloor(*f.raw,
                                     "SELECT surface, lemma, POS1, conjugation_type FROM UniDic WHERE surface=?");
}

// The median against the floor timed next to each word and against floor
// passes run right after the timed ones.
void setRatioCounters(benchmark::State& state, Fixture& f, double median, double interleavedFloor) {
  const double floor = quantile(floorQueries(f).passes(f.candidates, kPasses), 0.5);
  state.counters["floor_median_us"] = floor;
  state.counters["ratio_to_floor"] = floor > 0 ? median / floor : 0;
  state.counters["interleaved_floor_median_us"] = interleavedFloor;
  state.counters["ratio_to_interleaved_floor"] = interleavedFloor > 0 ? median / interleavedFloor : 0;
  state.counters["target_ratio"] = kTargetRatio;
}

// Lua's _benchFloor(i): the floor's queries for word i, so that a Lua loop
// times them next to the word.
int benchFloor(lua_State* L) {
  auto* floor = static_cast<velra_bench::CandidateFloor*>(lua_touserdata(L, lua_upvalueindex(1)));
  const lua_Integer i = luaL_checkinteger(L, 1);
  floor->run(fixture().candidates.at(static_cast<std::size_t>(i - 1)));
  return 0;
}

void BM_AnalyzerReused(benchmark::State& state) {
  Fixture& f = fixture();
  Grammar::WordAnalyzer analyzer;
  velra_bench::CandidateFloor floor = floorQueries(f);
  std::vector<double> times, floorTimes;
  for (auto _ : state) {
    times.clear();
    floorTimes.clear();
    for (int pass = 0; pass < kPasses; ++pass)
      for (std::size_t i = 0; i < f.words.size(); ++i) {
        const auto t = Clock::now();
        benchmark::DoNotOptimize(analyzer.analyze(f.words[i]));
        times.push_back(velra_bench::microseconds(Clock::now() - t));
        floorTimes.push_back(floor.run(f.candidates[i]));
      }
  }
  state.counters["words"] = double(f.words.size());
  state.counters["median_us"] = quantile(times, 0.5);
  state.counters["p95_us"] = quantile(times, 0.95);
  setRatioCounters(state, f, quantile(times, 0.5), quantile(floorTimes, 0.5));
}

void BM_AnalyzeWordFromLua(benchmark::State& state) {
  Fixture& f = fixture();
  velra_bench::CandidateFloor floor = floorQueries(f);
  {
    std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
    lua_pushlightuserdata(f.L, &floor);
    lua_pushcclosure(f.L, benchFloor, 1);
    lua_setglobal(f.L, "_benchFloor");
  }
  velra_bench::runChunk(f.L,
                        "function _benchAnalyze(passes)\n"
                        "  local times, floorTimes, clock = {}, {}, os.clock\n"
                        "  for _ = 1, passes do\n"
                        "    for i, w in ipairs(_benchWords) do\n"
                        "      local t = clock(); Grammar.analyzeWord(w); times[#times + 1] = clock() - t\n"
                        "      t = clock(); _benchFloor(i); floorTimes[#floorTimes + 1] = clock() - t\n"
                        "    end\n"
                        "  end\n"
                        "  _benchTimes, _benchFloorTimes = times, floorTimes\n"
                        "end\n"
                        "function _benchFind()\n"
                        "  local times, clock, find = {}, os.clock, require('Constructions').find\n"
                        "  for i, w in ipairs(_benchWords) do\n"
                        "    local t = clock(); find(w); times[i] = clock() - t\n"
                        "  end\n"
                        "  _benchTimes = times\n"
                        "end");
  const std::string run = state.range(0) ? "_benchFind()" : "_benchAnalyze(" + std::to_string(kPasses) + ")";
  for (auto _ : state) velra_bench::runChunk(f.L, run);
  const double median = velra_bench::quantileOf(f.L, "_benchTimes", 0.5) * 1e6;
  state.counters["median_us"] = median;
  if (state.range(0) == 0)
    setRatioCounters(state, f, median, velra_bench::quantileOf(f.L, "_benchFloorTimes", 0.5) * 1e6);
}

void BM_RawSqliteFloor(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> times;
  for (auto _ : state) times = floorQueries(f).passes(f.candidates, 1);
  state.counters["median_us"] = quantile(times, 0.5);
}

}  // namespace

BENCHMARK(BM_AnalyzerReused)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeWordFromLua)->Arg(0)->Arg(1)->ArgName("constructions_only")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
