// The cost of a call from a script: toRomaji, fromRomaji and
// KanjiDictSearch.IDbyLiteralStr called from a Lua loop, each next to its
// floor, a bare Lua C function doing the same work without the binding kit
// (no binding timer, no guard, no argument copy), measured in the same run.
// The log level is info, as a host sets it for speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <lauxlib.h>
#include <lua.h>

#include "corpus/corpus_tables.h"
#include "luabind/lua_context.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search.h"
#include "search/dict_search_kanjidict.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/edict_text.h"
#include "tinylog/tinylog.h"

namespace {

int floorToRomaji(lua_State* L) {
  std::size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  std::string out = KanaProc::toRomaji(std::string(s, n), KanaProc::Hepburn);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int floorFromRomaji(lua_State* L) {
  std::size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  std::string out = KanaProc::fromRomaji(std::string(s, n), KanaProc::Hiragana);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int floorIdByLiteralStr(lua_State* L) {
  std::size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  lua_pushinteger(L, Search::DictSearch::sharedInstance()->kanjidict->id_by_literal(std::string(s, n)));
  return 1;
}

// The bracketed readings of the EDICT entries (a slice under CI).
std::vector<std::string> edictReadings() {
  std::vector<std::string> readings;
  std::string utf8 = velra_test::edictUtf8();
  std::size_t most = std::getenv("CI") ? 20000 : 1000000;
  for (std::size_t pos = utf8.find(" ["); pos != std::string::npos && readings.size() < most;
       pos = utf8.find(" [", pos + 2)) {
    std::size_t close = utf8.find(']', pos);
    if (close == std::string::npos) break;
    readings.push_back(utf8.substr(pos + 2, close - pos - 2));
  }
  return readings;
}

// One process-wide set-up: settings in a temporary folder, a main corpus
// holding a few KANJIDIC rows, the shared Lua state with the floors and the
// EDICT readings as globals.
struct Setup {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  std::size_t readingCodePoints = 0;

  Setup() {
    Settings::PathOverrides overrides;
    overrides.configPath = folder.file("config.yml");
    overrides.appDir = folder.file("app");
    overrides.stateDir = folder.file("state");
    std::filesystem::create_directories(overrides.appDir);
    std::filesystem::create_directories(overrides.stateDir);
    Settings::setPathOverrides(overrides);
    Settings::setDatabasePathOverrides(folder.file("corpus.db3"), folder.file("user"));
    {
      SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec(createTableSql(Table::KanjiDict, false));
      db.exec("INSERT INTO KanjiDict(ID, literal) VALUES (1, '日'), (2, '本'), (3, '食'), (4, '語')");
    }
    tinylog::enable(tinylog::info);
    L = LuaScripting::LuaContextManager::getInstance().getLuaState();
    lua_register(L, "floorToRomaji", floorToRomaji);
    lua_register(L, "floorFromRomaji", floorFromRomaji);
    lua_register(L, "floorIdByLiteralStr", floorIdByLiteralStr);
    std::vector<std::string> readings = edictReadings();
    lua_createtable(L, static_cast<int>(readings.size()), 0);
    for (std::size_t i = 0; i < readings.size(); ++i) {
      lua_pushlstring(L, readings[i].data(), readings[i].size());
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
      readingCodePoints += UnicodeConvert::toUTF32(readings[i]).size();
    }
    lua_setglobal(L, "readings");
    run("KanjiDictSearch.IDbyLiteralStr('食')");  // the cache hot
  }

  // Compiles `return function(n) for i = 1, n do <call> end end`.
  int loop(const std::string& body) {
    std::string chunk = "return function(n) for i = 1, n do " + body + " end end";
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }

  void run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
  }

  // Seconds for one call of the compiled loop with n rounds.
  double time(int loopRef, lua_Integer n) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loopRef);
    lua_pushinteger(L, n);
    auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// Times the binding's loop (the reported time) and the floor's loop, and
// reports both per call, their ratio and the difference.
void compare(benchmark::State& state, const std::string& binding, const std::string& floor,
             lua_Integer rounds, double itemsPerRound) {
  Setup& s = setup();
  std::lock_guard<std::recursive_mutex> lock(LuaScripting::LuaContextManager::getInstance().mutex);
  int bindingLoop = s.loop(binding), floorLoop = s.loop(floor);
  double bindingSeconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    double b = s.time(bindingLoop, rounds);
    floorSeconds += s.time(floorLoop, rounds);
    bindingSeconds += b;
    state.SetIterationTime(b);
  }
  double calls = static_cast<double>(state.iterations()) * static_cast<double>(rounds);
  state.counters["ns_per_call"] = bindingSeconds / calls * 1e9;
  state.counters["floor_ns_per_call"] = floorSeconds / calls * 1e9;
  state.counters["over_floor_ns"] = (bindingSeconds - floorSeconds) / calls * 1e9;
  state.counters["ratio_to_floor"] = bindingSeconds / floorSeconds;
  if (itemsPerRound > 0) {
    state.counters["code_points_per_s"] = calls * itemsPerRound / bindingSeconds;
    state.counters["floor_code_points_per_s"] = calls * itemsPerRound / floorSeconds;
  }
  luaL_unref(s.L, LUA_REGISTRYINDEX, bindingLoop);
  luaL_unref(s.L, LUA_REGISTRYINDEX, floorLoop);
}

void BM_ToRomajiFromLua(benchmark::State& state) {
  compare(state, "toRomaji('たべる', 0)", "floorToRomaji('たべる', 0)", 10000, 3);
}
BENCHMARK(BM_ToRomajiFromLua)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FromRomajiFromLua(benchmark::State& state) {
  compare(state, "fromRomaji('kao')", "floorFromRomaji('kao')", 10000, 0);
}
BENCHMARK(BM_FromRomajiFromLua)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdByLiteralStrFromLua(benchmark::State& state) {
  compare(state, "KanjiDictSearch.IDbyLiteralStr('食')", "floorIdByLiteralStr('食')", 10000, 0);
}
BENCHMARK(BM_IdByLiteralStrFromLua)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every EDICT reading through toRomaji, one call a reading.
void BM_ToRomajiOfRealReadingsFromLua(benchmark::State& state) {
  Setup& s = setup();
  double perRound = static_cast<double>(s.readingCodePoints);
  compare(state, "for _, r in ipairs(readings) do toRomaji(r, 0) end",
          "for _, r in ipairs(readings) do floorToRomaji(r, 0) end", 1, perRound);
}
BENCHMARK(BM_ToRomajiOfRealReadingsFromLua)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
