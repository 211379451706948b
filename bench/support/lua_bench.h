// The library's Lua state for benchmarks: settings in a folder of their own,
// chunks run under the context's mutex, and per-call timings measured inside
// one Lua loop.
#pragma once

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "luabind/lua_context.h"
#include "settings/paths.h"
#include "bench_folder.h"
#include "folder_settings.h"

namespace velra_bench {

// Points the settings and the databases at the folder (corpus at `corpus`
// when given) and creates the shared Lua state.
inline lua_State* benchLuaState(const BenchFolder& folder, const std::string& corpus = "") {
  settingsInFolder(folder);
  Settings::setDatabasePathOverrides(corpus.empty() ? folder.file("corpus.db3") : corpus,
                                     folder.file("user"));
  return LuaScripting::LuaContextManager::getInstance().getLuaState();
}

// Runs chunk; its results stay on the stack for the caller.
inline void runChunk(lua_State* L, const std::string& chunk, int results = 0) {
  std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, results, 0) != LUA_OK)
    throw std::runtime_error(lua_tostring(L, -1));
}

// Sets the global `name` to a Lua array of the words.
inline void setWordArray(lua_State* L, const char* name, const std::vector<std::string>& words) {
  std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
  lua_createtable(L, static_cast<int>(words.size()), 0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    lua_pushlstring(L, words[i].data(), words[i].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setglobal(L, name);
}

// The q-quantile of per-call times (seconds) in the Lua array `global`.
inline double quantileOf(lua_State* L, const char* global, double q) {
  std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
  lua_getglobal(L, global);
  std::vector<double> times;
  const lua_Integer n = luaL_len(L, -1);
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    times.push_back(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
}

}  // namespace velra_bench
