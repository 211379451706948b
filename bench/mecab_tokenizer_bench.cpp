// The MeCab tokenizer on real Japanese text with the real JMdict-layout
// entries and Debian's UniDic MeCab dictionary; the tagger is made and the
// surface index built before timing. Floor, in the same run:
// mecab_sparse_tonode2 on the same lines with a walk of the node list, also
// timed beside the engine inside its own benchmark for the ratio.
// Also the Lua Tokenizer.words per line, and apart: making a tokenizer on
// the shared model, and the UniDic probe every Lua call makes.
#include <benchmark/benchmark.h>

#include <mecab.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "dicts/dict_mgmt.h"
#include "luabind/lua_context.h"
#include "support/mecab_bench_corpus.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/mecab_tokenizer.h"

namespace {

struct Fixture : velra_bench::MecabBenchCorpus {
  std::size_t codePoints = 0;

  Fixture() {
    for (const auto& line : data.text.lines) codePoints += UnicodeConvert::detail::utf8ToUtf32(line).size();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void perLine(benchmark::State& state, const Fixture& f) {
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(f.codePoints * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(f.data.text.lines.size());
  state.SetLabel(f.data.text.source);
}

void BM_RawMecab(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t nodes = 0;
  for (auto _ : state)
    for (const auto& line : f.data.text.lines)
      for (const mecab_node_t* node = mecab_sparse_tonode2(f.raw, line.data(), line.size()); node; node = node->next)
        nodes += node->length;
  benchmark::DoNotOptimize(nodes);
  perLine(state, f);
}
BENCHMARK(BM_RawMecab)->Unit(benchmark::kMillisecond);

// The engine with neither a dictionary nor merging: MeCab and the node walk
// alone, to tell the engine's own cost from its dictionary probes.
void BM_TokenizeWithoutDictionary(benchmark::State& state) {
  Fixture& f = fixture();
  const Tokenizer::MeCabTokenizer tokenizer({f.folder, false, 6}, nullptr);
  std::size_t tokens = 0;
  for (auto _ : state)
    for (const auto& line : f.data.text.lines) tokens += tokenizer.tokenize(line).size();
  benchmark::DoNotOptimize(tokens);
  perLine(state, f);
}
BENCHMARK(BM_TokenizeWithoutDictionary)->Unit(benchmark::kMillisecond);

double secondsOf(const std::function<void()>& pass) {
  const auto started = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The engine with the JMdict marking, merging or not. x_raw_mecab: the
// engine's pass over raw MeCab's, the best of three of each taken after the
// timed loop, in this run (target with merging: 2).
void BM_Tokenize(benchmark::State& state) {
  Fixture& f = fixture();
  const Tokenizer::MeCabTokenizer tokenizer({f.folder, state.range(0) != 0, 6}, &f.dict);
  std::size_t tokens = 0;
  auto enginePass = [&] {
    for (const auto& line : f.data.text.lines) tokens += tokenizer.tokenize(line).size();
  };
  auto rawPass = [&] {
    for (const auto& line : f.data.text.lines)
      for (const mecab_node_t* node = mecab_sparse_tonode2(f.raw, line.data(), line.size()); node; node = node->next)
        tokens += node->length;
  };
  for (auto _ : state) enginePass();
  double engine = 1e300, raw = 1e300;
  for (int i = 0; i < 3; ++i) {
    engine = std::min(engine, secondsOf(enginePass));
    raw = std::min(raw, secondsOf(rawPass));
  }
  benchmark::DoNotOptimize(tokens);
  perLine(state, f);
  state.counters["x_raw_mecab"] = engine / raw;
  if (state.range(0) != 0) state.counters["target_x"] = 2;
}
BENCHMARK(BM_Tokenize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LuaWords(benchmark::State& state) {
  Fixture& f = fixture();
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  std::size_t words = 0;
  for (auto _ : state)
    for (const auto& line : f.data.text.lines) {
      lua_getglobal(L, "Tokenizer");
      lua_getfield(L, -1, "words");
      lua_pushlstring(L, line.data(), line.size());
      if (lua_pcall(L, 1, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
      words += lua_istable(L, -1) ? lua_rawlen(L, -1) : 0;
      lua_pop(L, 2);
    }
  benchmark::DoNotOptimize(words);
  perLine(state, f);
}
BENCHMARK(BM_LuaWords)->Unit(benchmark::kMillisecond);

void BM_MakeTokenizer(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const Tokenizer::MeCabTokenizer tokenizer({f.folder, true, 6}, &f.dict);
    benchmark::DoNotOptimize(tokenizer.ok());
  }
}
BENCHMARK(BM_MakeTokenizer)->Unit(benchmark::kMicrosecond);

void BM_UniDicProbe(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(DictManagement::isUniDicEmpty());
}
BENCHMARK(BM_UniDicProbe)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
