// Every form method of 食べる, 書く, 行く and 高い called from one Lua loop in
// the library's state, next to the floor: as many calls of an empty method on
// tables of the same shape, in the same run.
#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "luabind/lua_context.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"

namespace {

// Builds _benchCalls: an array of {instance, method name} for every form of
// the four words, and _benchEmpty: the same shape with an empty method.
const char* kSetUp = R"(
  -- 高い without a corpus: a dictionary that knows it as an i-adjective.
  JmdictSearch = { IDbyKanji = function() return { 1 } end,
                   posByID = function() return { 'adjective (keiyoushi)' } end }
  local words = {
    { require('IchidanInflector'), '食べる' }, { require('GodanInflector'), '書く' },
    { require('GodanInflector'), '行く' }, { require('IAdjectiveInflector'), '高い' },
  }
  _benchCalls, _benchEmpty = {}, {}
  local empty = {}; empty.__index = empty
  for _, w in ipairs(words) do
    local class, word = w[1], w[2]
    local instance = assert(class:new(word))
    for name, member in pairs(class) do
      local helper = name == 'new' or name == 'reset' or name:match('^is') or name:match('^get') or name:match('^has')
      if type(member) == 'function' and not helper then
        _benchCalls[#_benchCalls + 1] = { instance, name }
        empty[name] = function(self) return '' end
      end
    end
  end
  local blank = setmetatable({}, empty)
  for i, call in ipairs(_benchCalls) do _benchEmpty[i] = { blank, call[2] } end
  function _benchRun(calls, rounds)
    local n = 0
    for _ = 1, rounds do
      for i = 1, #calls do
        local call = calls[i]
        local text = call[1][call[2]](call[1])
        n = n + #text
      end
    end
    return n
  end
)";

struct State {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  State() {
    velra_bench::settingsInFolder(folder);
    Settings::setDatabasePathOverrides(folder.file("corpus.db3"), folder.file("user"));
    auto& context = LuaScripting::LuaContextManager::getInstance();
    L = context.getLuaState();
    std::lock_guard<std::recursive_mutex> lock(context.mutex);
    if (luaL_dostring(L, kSetUp) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  }
};

State& state() {
  static State s;
  return s;
}

void run(benchmark::State& bench, const char* calls) {
  lua_State* L = state().L;
  std::lock_guard<std::recursive_mutex> lock(LuaScripting::LuaContextManager::getInstance().mutex);
  lua_getglobal(L, calls);
  const lua_Integer perRound = luaL_len(L, -1);
  lua_pop(L, 1);
  constexpr int kRounds = 100;
  for (auto _ : bench) {
    lua_getglobal(L, "_benchRun");
    lua_getglobal(L, calls);
    lua_pushinteger(L, kRounds);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  bench.SetItemsProcessed(bench.iterations() * perRound * kRounds);
  bench.counters["forms/round"] = double(perRound);
}

void BM_FormMethods(benchmark::State& bench) { run(bench, "_benchCalls"); }
void BM_EmptyMethodsFloor(benchmark::State& bench) { run(bench, "_benchEmpty"); }

BENCHMARK(BM_FormMethods);
BENCHMARK(BM_EmptyMethodsFloor);

}  // namespace

BENCHMARK_MAIN();
