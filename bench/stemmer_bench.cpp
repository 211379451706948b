// Grammar::Stemmer for every word of the two real inflected-word lists, on
// the full real corpus (the whole JMdict-layout file and the whole UniDic
// lexicon, merged as production corpora are): a first pass on cold caches,
// then steady state, next to the floor measured in the same run: raw
// prepared SQLite queries for each word's candidate plain forms (ids by
// written form and by reading, parts of speech of up to 8 ids, the lowest
// cost of the surface). Also the first require("Stemmer") and the Lua heap
// after 10,000 distinct words. With CI set: 300 words and the UniDic rows of
// the words' candidates only.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "grammar/stemmer.h"
#include "search/dict_search.h"
#include "support/bench_folder.h"
#include "support/inflected_words.h"
#include "support/lua_bench.h"
#include "support/real_grammar_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Fixture {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  std::vector<std::string> words;
  std::vector<std::vector<std::string>> candidates;
  std::unique_ptr<SQLite::Database> raw;
  double requireUs = 0;
  std::vector<double> coldUs;

  Fixture() {
    const bool ci = std::getenv("CI") != nullptr;
    words = velra_test::uniDicInflectedWords();
    const auto& edict = velra_test::edictInflectedWords();
    words.insert(words.end(), edict.begin(), edict.end());
    if (ci && words.size() > 300) words.resize(300);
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

void BM_StemmerSteadyState(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (const std::string& word : f.words) {
      const auto t = Clock::now();
      Grammar::Stemmer stemmer(word);
      benchmark::DoNotOptimize(stemmer.String());
      times.push_back(microseconds(Clock::now() - t));
    }
  }
  state.counters["words"] = double(f.words.size());
  state.counters["median_us"] = median(times);
  state.counters["cold_median_us"] = median(f.coldUs);
  state.counters["first_require_ms"] = f.requireUs / 1000;
}

void BM_RawSqliteFloor(benchmark::State& state) {
  Fixture& f = fixture();
  SQLite::Statement byKanji(*f.raw, "SELECT entry_id FROM KanjiElement WHERE keb=?");
  SQLite::Statement byReading(*f.raw, "SELECT entry_id FROM ReadElement WHERE reb=?");
  SQLite::Statement pos(*f.raw, "SELECT DISTINCT pos FROM POS WHERE entry_id=? ORDER BY pos");
  SQLite::Statement cost(*f.raw, "SELECT MIN(cost) FROM UniDic WHERE surface=?");
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (const auto& list : f.candidates) {
      const auto t = Clock::now();
      for (const std::string& candidate : list) {
        int asked = 0;
        for (SQLite::Statement* ids : {&byKanji, &byReading}) {
          ids->reset();
          ids->bind(1, candidate);
          while (ids->executeStep() && asked < 8) {
            ++asked;
            pos.reset();
            pos.bind(1, ids->getColumn(0).getInt64());
            while (pos.executeStep()) benchmark::DoNotOptimize(pos.getColumn(0).getText());
          }
        }
        cost.reset();
        cost.bind(1, candidate);
        if (cost.executeStep()) benchmark::DoNotOptimize(cost.getColumn(0).getInt64());
      }
      times.push_back(microseconds(Clock::now() - t));
    }
  }
  state.counters["median_us"] = median(times);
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
