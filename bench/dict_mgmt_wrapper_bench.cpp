// isJLPTdictEmpty() called from Lua (the library's shared state) against the
// C++ call on the same corpus, in alternating blocks of calls so that both
// see the same machine; the figure is the median difference per call.
#include <benchmark/benchmark.h>
#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "dicts/dict_mgmt.h"
#include "support/bench_folder.h"
#include "support/lua_bench.h"
#include "support/test_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ci() { return std::getenv("CI") != nullptr; }
constexpr int kCallsPerBlock = 200;

struct Fixture {
  velra_bench::BenchFolder folder;
  std::string corpus = folder.file("corpus.db3");
  lua_State* L = nullptr;
  Fixture() {
    velra_test::TestCorpus(corpus).createTables().fill(velra_test::Dict::JLPT);
    L = velra_bench::benchLuaState(folder, corpus);
    velra_bench::runChunk(L,
                          "function _benchCalls(n)\n"
                          "  local empty = false\n"
                          "  for i = 1, n do empty = isJLPTdictEmpty() or empty end\n"
                          "  return empty\n"
                          "end");
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// expectEmpty: what both calls must answer.
void luaAgainstCpp(benchmark::State& state, bool expectEmpty) {
  auto& f = fixture();
  std::vector<double> lua, cpp, difference;
  const std::string chunk = "return _benchCalls(" + std::to_string(kCallsPerBlock) + ")";
  bool luaFirst = false;
  for (auto _ : state) {
    // Alternating which side goes first keeps warm caches from favouring one.
    luaFirst = !luaFirst;
    Clock::duration cppTime{}, luaTime{};
    bool cppEmpty = false, luaEmpty = false;
    for (int side = 0; side < 2; ++side) {
      const auto start = Clock::now();
      if ((side == 0) == luaFirst) {
        velra_bench::runChunk(f.L, chunk, 1);
        luaEmpty = lua_toboolean(f.L, -1) != 0;
        lua_pop(f.L, 1);
        luaTime = Clock::now() - start;
      } else {
        for (int i = 0; i < kCallsPerBlock; ++i) cppEmpty = DictManagement::isJLPTdictEmpty() || cppEmpty;
        cppTime = Clock::now() - start;
      }
    }
    if (cppEmpty != expectEmpty || luaEmpty != expectEmpty) {
      state.SkipWithError("the two calls disagree with the corpus");
      break;
    }
    const double cppUs = std::chrono::duration<double, std::micro>(cppTime).count() / kCallsPerBlock;
    const double luaUs = std::chrono::duration<double, std::micro>(luaTime).count() / kCallsPerBlock;
    cpp.push_back(cppUs);
    lua.push_back(luaUs);
    difference.push_back(luaUs - cppUs);
  }
  state.counters["cpp_us_per_call"] = median(cpp);
  state.counters["lua_us_per_call"] = median(lua);
  state.counters["binding_us_per_call"] = median(difference);
  state.counters["target_binding_us"] = 1.0;
}

void BM_IsJLPTdictEmptyFromLuaAgainstCpp(benchmark::State& state) {
  luaAgainstCpp(state, false);
}
BENCHMARK(BM_IsJLPTdictEmptyFromLuaAgainstCpp)->Unit(benchmark::kMillisecond)->Iterations(ci() ? 6 : 100);

// The same calls with no corpus file, where the probe is one stat: the
// binding's own cost is then far above the noise of the probe.
void BM_IsJLPTdictEmptyWithoutCorpus(benchmark::State& state) {
  auto& f = fixture();
  Settings::setDatabasePathOverrides(f.folder.file("absent.db3"), f.folder.file("user"));
  luaAgainstCpp(state, true);
  Settings::setDatabasePathOverrides(f.corpus, f.folder.file("user"));
}
BENCHMARK(BM_IsJLPTdictEmptyWithoutCorpus)->Unit(benchmark::kMillisecond)->Iterations(ci() ? 6 : 100);

}  // namespace

BENCHMARK_MAIN();
