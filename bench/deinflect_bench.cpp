// Deinflector.deinflect over both real word lists (UniDic conjugated forms
// and EDICT inflected headwords) from one Lua loop, next to the same lists
// through a plain scan of every rule (the tests' reference search), in the
// same run; TextNormalize.variants over the same words. Per-word median and
// p99 come from clock readings inside the loop. With CI set, the first 300
// words.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/smoke.h"
#include "support/bench_folder.h"
#include "support/inflected_words.h"
#include "support/lua_bench.h"

namespace {

struct Fixture {
  velra_bench::BenchFolder folder;
  lua_State* L;
  std::size_t words = 0;
  Fixture() : L(velra_bench::benchLuaState(folder)) {
    std::vector<std::string> all = velra_test::uniDicInflectedWords();
    const auto& edict = velra_test::edictInflectedWords();
    all.insert(all.end(), edict.begin(), edict.end());
    if (velra_bench::smokePass() && all.size() > 300) all.resize(300);
    words = all.size();
    velra_bench::setWordArray(L, "_benchWords", all);
    velra_bench::runChunk(L, std::string("_reference = dofile('") + VELRA_TEST_FIXTURES_DIR +
                                 "/grammar/deinflect_reference.lua')\n"
                                 "_deinflect = require('Deinflector').deinflect\n"
                                 "_variants = require('TextNormalize').variants\n"
                                 "function _benchRun(f)\n"
                                 "  local results, times, clock = 0, {}, os.clock\n"
                                 "  for i, w in ipairs(_benchWords) do\n"
                                 "    local t = clock(); results = results + #f(w); times[i] = clock() - t\n"
                                 "  end\n"
                                 "  _benchTimes = times; return results\n"
                                 "end");
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run(benchmark::State& state, const char* function) {
  Fixture& f = fixture();
  double results = 0;
  for (auto _ : state) {
    velra_bench::runChunk(f.L, std::string("return _benchRun(") + function + ")", 1);
    std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
    results = lua_tonumber(f.L, -1);
    lua_pop(f.L, 1);
  }
  state.counters["words"] = double(f.words);
  state.counters["results"] = results;
  state.counters["median_us"] = velra_bench::quantileOf(f.L, "_benchTimes", 0.5) * 1e6;
  state.counters["p99_us"] = velra_bench::quantileOf(f.L, "_benchTimes", 0.99) * 1e6;
  state.SetItemsProcessed(state.iterations() * f.words);
}

void BM_Deinflect(benchmark::State& state) { run(state, "_deinflect"); }
void BM_PlainScanReference(benchmark::State& state) { run(state, "_reference"); }
void BM_TextNormalizeVariants(benchmark::State& state) { run(state, "_variants"); }

}  // namespace

BENCHMARK(BM_Deinflect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainScanReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextNormalizeVariants)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
