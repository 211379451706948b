/*
 * Asks the Lua table Constructions for the constructions in a text and turns each usable item of
 * the answer into a ConstructionMatch. The context's lock is held from before the call until the
 * registry reference to the answer is released, since the Lua state is shared. A LuaException
 * gives an empty result instead of reaching the caller.
 */
#include "grammar/construction_finder.h"

#include <mutex>

#include <lauxlib.h>
#include <lua.h>

#include "luabind/lua_context.h"
#include "luabind/lua_exception.h"
#include "luabind/lua_table_facade.h"
#include "metrics/metrics.h"
#include "razudud/grammar/lua_text_field.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using detail::luaTextField;

// A missing or non-integer value and anything below 1 give 0; 5 stays 5.
std::uint64_t offsetField(lua_State* L, int table, const char* key) {
  lua_getfield(L, table, key);
  std::uint64_t value = 0;
  if (lua_isinteger(L, -1)) {
    const lua_Integer n = lua_tointeger(L, -1);
    value = n < 1 ? 0 : static_cast<std::uint64_t>(n);
  }
  lua_pop(L, 1);
  return value;
}

}  // namespace

struct ConstructionFinder::Impl {
  LuaScripting::LuaTableFacade facade{"Constructions"};
};

ConstructionFinder::ConstructionFinder() : impl(std::make_unique<Impl>()) {}
ConstructionFinder::~ConstructionFinder() = default;

std::vector<ConstructionMatch> ConstructionFinder::find(const std::string& text) const {
  VELRA_TIMED_AS("find");
  std::vector<ConstructionMatch> matches;
  if (text.empty()) return matches;
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  // The stack goes back to this height at the end, whatever the loop left on it when it threw.
  const int top = lua_gettop(L);
  int ref = 0;
  try {
    ref = impl->facade.callForRef(LuaScripting::LuaTableFacade::Function, "find", text);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_istable(L, -1)) {
      const int list = lua_gettop(L);
      lua_pushnil(L);
      while (lua_next(L, list) != 0) {
        if (lua_istable(L, -1)) {
          const int item = lua_gettop(L);
          ConstructionMatch m{luaTextField(L, item, "surface"), luaTextField(L, item, "id"),
                              luaTextField(L, item, "name"), luaTextField(L, item, "meaning"),
                              offsetField(L, item, "from"), offsetField(L, item, "to")};
          // An item needs a surface and a name; its id and meaning may be empty.
          if (!m.surface.empty() && !m.name.empty()) matches.push_back(std::move(m));
        }
        // Drops the value and leaves the key, from which lua_next goes on.
        lua_pop(L, 1);
      }
    }
  } catch (const LuaScripting::LuaException& e) {
    VLOG_DEBUG("ConstructionFinder Lua exception: {}\n", e.what());
    matches.clear();
  }
  lua_settop(L, top);
  if (ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return matches;
}

}  // namespace Grammar
