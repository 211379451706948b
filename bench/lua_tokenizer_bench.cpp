// Tokenizer.words from Lua against the C++ MeCab engine it builds and raw
// MeCab, on the same real Japanese lines in one run: the real JMdict-layout
// entries, the real UniDic rows and Debian's UniDic MeCab dictionary beside
// the corpus. The ratio is the Lua call's lines per second over the engine's
// (target 0.7); the engine's own speed against raw MeCab is measured apart
// in mecab_tokenizer_bench.
#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>
#include <mecab.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "corpus/corpus_base.h"
#include "corpus/presence_probe.h"
#include "dicts/dict_mgmt.h"
#include "luabind/lua_context.h"
#include "search/dict_search.h"
#include "support/mecab_bench_corpus.h"
#include "tinylog/tinylog.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/mecab_tokenizer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Logging at warning before the corpus is built, so timing writes no lines.
struct QuietLog {
  QuietLog() { tinylog::enable(tinylog::warning); }
};

struct Fixture : QuietLog, velra_bench::MecabBenchCorpus {};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double rawPass(const Fixture& f) {
  const auto start = Clock::now();
  std::size_t nodes = 0;
  for (const auto& line : f.data.text.lines)
    for (const mecab_node_t* node = mecab_sparse_tonode2(f.raw, line.data(), line.size()); node; node = node->next)
      nodes += node->length;
  benchmark::DoNotOptimize(nodes);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double enginePass(const Fixture& f, const Tokenizer::MeCabTokenizer& engine) {
  const auto start = Clock::now();
  std::size_t words = 0;
  for (const auto& line : f.data.text.lines) words += engine.words(line).size();
  benchmark::DoNotOptimize(words);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double luaPass(const Fixture& f, lua_State* L) {
  const auto start = Clock::now();
  std::size_t words = 0;
  for (const auto& line : f.data.text.lines) {
    lua_getglobal(L, "Tokenizer");
    lua_getfield(L, -1, "words");
    lua_pushlstring(L, line.data(), line.size());
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    words += lua_istable(L, -1) ? lua_rawlen(L, -1) : 0;
    lua_pop(L, 2);
  }
  benchmark::DoNotOptimize(words);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LuaWordsAgainstEngineAndRawMecab(benchmark::State& state) {
  Fixture& f = fixture();
  const Tokenizer::MeCabTokenizer engine({f.folder, true, 6}, &f.dict);
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  luaPass(f, L);  // the front door opens and the surface index is built
  double raw = 0, cpp = 0, lua = 0;
  for (auto _ : state) {
    raw += rawPass(f);
    cpp += enginePass(f, engine);
    const double once = luaPass(f, L);
    lua += once;
    state.SetIterationTime(once);
  }
  const double lines = static_cast<double>(f.data.text.lines.size() * state.iterations());
  state.counters["lua_lines_per_s"] = lines / lua;
  state.counters["engine_lines_per_s"] = lines / cpp;
  state.counters["raw_mecab_lines_per_s"] = lines / raw;
  state.counters["lua_to_engine"] = cpp / lua;
  state.counters["target_lua_to_engine"] = 0.7;
  state.counters["lua_to_raw_mecab"] = raw / lua;
  state.SetLabel(f.data.text.source);
}
BENCHMARK(BM_LuaWordsAgainstEngineAndRawMecab)->UseManualTime()->Unit(benchmark::kMillisecond);

// What each call asks about UniDic, apart: on the front door's open
// connection, and the probe that opens the file.
void BM_UniDicAnswer(benchmark::State& state) {
  fixture();
  const auto door = Search::DictSearch::acquire();
  const auto db = door->corpus->database();
  for (auto _ : state)
    benchmark::DoNotOptimize(state.range(0) ? DictManagement::isUniDicEmptyOn(*db) : DictManagement::isUniDicEmpty());
}
BENCHMARK(BM_UniDicAnswer)->ArgName("open_connection")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
