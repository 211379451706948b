// Grammar::WordAnalyzer over both real inflected-word lists on the full real
// corpus: one analyzer reused (median and p95 per word), Grammar.analyzeWord
// from one Lua loop (median), and Constructions.find alone (median), next to
// the floor measured in the same run: raw prepared SQLite queries for each
// word's candidates (ids by written form and reading, parts of speech, the
// UniDic rows of the surface); the analyzer and analyzeWord also show their
// ratio to a floor pass run right after them, and the target ratio. With CI
// set: 200 words and the UniDic rows of the words only. Warnings and errors
// only are logged.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdlib>
#include <memory>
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

// One pass of the floor's queries; the time of each word.
std::vector<double> floorPass(Fixture& f) {
  SQLite::Statement byKanji(*f.raw, velra_bench::kIdsByKanjiSql);
  SQLite::Statement byReading(*f.raw, velra_bench::kIdsByReadingSql);
  SQLite::Statement pos(*f.raw, velra_bench::kPartsOfSpeechSql);
  SQLite::Statement unidic(*f.raw, "SELECT surface, lemma, POS1, conjugation_type FROM UniDic WHERE surface=?");
  std::vector<double> times;
  for (const auto& list : f.candidates) {
    const auto t = Clock::now();
    for (const std::string& candidate : list) {
      for (SQLite::Statement* ids : {&byKanji, &byReading}) velra_bench::readPartsOfSpeech(*ids, pos, candidate);
      unidic.reset();
      unidic.bind(1, candidate);
      while (unidic.executeStep()) benchmark::DoNotOptimize(unidic.getColumn(1).getText());
    }
    times.push_back(velra_bench::microseconds(Clock::now() - t));
  }
  return times;
}

// The median against a floor pass run right after the timed one.
void setRatioCounters(benchmark::State& state, Fixture& f, double median) {
  const double floor = quantile(floorPass(f), 0.5);
  state.counters["floor_median_us"] = floor;
  state.counters["ratio_to_floor"] = floor > 0 ? median / floor : 0;
  state.counters["target_ratio"] = kTargetRatio;
}

void BM_AnalyzerReused(benchmark::State& state) {
  Fixture& f = fixture();
  Grammar::WordAnalyzer analyzer;
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (const std::string& word : f.words) {
      const auto t = Clock::now();
      benchmark::DoNotOptimize(analyzer.analyze(word));
      times.push_back(velra_bench::microseconds(Clock::now() - t));
    }
  }
  state.counters["words"] = double(f.words.size());
  state.counters["median_us"] = quantile(times, 0.5);
  state.counters["p95_us"] = quantile(times, 0.95);
  setRatioCounters(state, f, quantile(times, 0.5));
}

void BM_AnalyzeWordFromLua(benchmark::State& state) {
  Fixture& f = fixture();
  velra_bench::runChunk(f.L,
                        "function _benchAnalyze()\n"
                        "  local times, clock = {}, os.clock\n"
                        "  for i, w in ipairs(_benchWords) do\n"
                        "    local t = clock(); Grammar.analyzeWord(w); times[i] = clock() - t\n"
                        "  end\n"
                        "  _benchTimes = times\n"
                        "end\n"
                        "function _benchFind()\n"
                        "  local times, clock, find = {}, os.clock, require('Constructions').find\n"
                        "  for i, w in ipairs(_benchWords) do\n"
                        "    local t = clock(); find(w); times[i] = clock() - t\n"
                        "  end\n"
                        "  _benchTimes = times\n"
                        "end");
  const char* run = state.range(0) ? "_benchFind()" : "_benchAnalyze()";
  for (auto _ : state) velra_bench::runChunk(f.L, run);
  const double median = velra_bench::quantileOf(f.L, "_benchTimes", 0.5) * 1e6;
  state.counters["median_us"] = median;
  if (state.range(0) == 0) setRatioCounters(state, f, median);
}

void BM_RawSqliteFloor(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> times;
  for (auto _ : state) times = floorPass(f);
  state.counters["median_us"] = quantile(times, 0.5);
}

}  // namespace

BENCHMARK(BM_AnalyzerReused)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeWordFromLua)->Arg(0)->Arg(1)->ArgName("constructions_only")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
