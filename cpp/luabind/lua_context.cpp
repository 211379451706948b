#include "luabind/lua_context.h"

#include <memory>
#include <string>

#include <lauxlib.h>
#include <lualib.h>

#include "luabind/context_module_entry.h"
#include "luabind/lua_value_text.h"
#include "luabind/velra_module.h"
#include "tinylog/tinylog.h"

namespace LuaScripting {

namespace detail {
lua_CFunction& contextModuleEntry() {
  static lua_CFunction entry = luaopen_velra_core;
  return entry;
}
}  // namespace detail

namespace {

struct StateCloser {
  void operator()(lua_State* L) const { lua_close(L); }
};
using OwnedState = std::unique_ptr<lua_State, StateCloser>;

void installModuleEntry(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcclosure(L, detail::contextModuleEntry(), 0);
  lua_setfield(L, -2, "velra_core");
  lua_pop(L, 2);
}

void requireModuleEntry(lua_State* L) {
  lua_getglobal(L, "require");
  if (!lua_isfunction(L, -1)) {
    VLOG_DEBUG("Error: 'require' function not available after luaL_openlibs\n");
    lua_pop(L, 1);
    throw LuaException("Error: 'require' function not available");
  }
  lua_pushstring(L, "velra_core");
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    VLOG_DEBUG("Error requiring 'velra_core': {}\n", luaValueText(L, -1));
    lua_pop(L, 1);
    throw LuaException("Error requiring 'velra_core'");
  }
  lua_pop(L, 1);  // the module's value; nothing uses it
}

// The grammar modules make much short-lived garbage per word while their
// memos stay live, and a collection cycle marks all of them: waiting for the
// heap to grow to four times what survived the last cycle, not twice, runs a
// cycle a third as often, at the cost of a larger peak heap.
constexpr int kCollectorPause = 400;

}  // namespace

LuaContextManager::LuaContextManager() {
  VLOG_DEBUG("Creating Lua context\n");
  // Owned until construction succeeds, so a failure closes the state.
  OwnedState state(luaL_newstate());
  if (!state) throw LuaException("Failed to create a new Lua state");
  lua_gc(state.get(), LUA_GCINC, kCollectorPause, 0, 0);
  luaL_openlibs(state.get());
  installModuleEntry(state.get());
  requireModuleEntry(state.get());
  luaState = state.release();
  VLOG_DEBUG("Lua context created\n");
}

LuaContextManager::~LuaContextManager() {
  if (luaState) lua_close(luaState);
}

LuaContextManager& LuaContextManager::getInstance() {
  // A function-local static gives both rules: concurrent first calls wait,
  // and a constructor that throws leaves it unset for the next call. Its
  // destruction is registered only once construction has returned.
  static LuaContextManager instance;
  return instance;
}

}  // namespace LuaScripting
