#include "luabind/binding_kit.h"

#include <limits>

#include "tinylog/tinylog.h"

namespace LuaBinding {

int raiseAsLuaError(lua_State* L, const std::exception& e) { return luaL_error(L, "%s", e.what()); }

int argumentIndex(lua_State* L, int arity, int depth) {
  return lua_gettop(L) >= arity ? -depth : arity - depth + 1;
}

// Readers take positions counted from the top as well; Lua's argument errors
// name the position they are given, so they get the absolute one.

std::string checkText(lua_State* L, int arg) { return std::string(checkTextView(L, arg)); }

std::string_view checkTextView(lua_State* L, int arg) {
  arg = lua_absindex(L, arg);
  // The text stops at the first zero byte, as the interface promises.
  const char* text = luaL_checklstring(L, arg, nullptr);
  return std::string_view(text, std::char_traits<char>::length(text));
}

std::uint32_t checkU32(lua_State* L, int arg) {
  arg = lua_absindex(L, arg);
  auto value = static_cast<std::uint64_t>(luaL_checkinteger(L, arg));
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    luaL_argerror(L, arg, "integer out of range");
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t checkLow32(lua_State* L, int arg) {
  arg = lua_absindex(L, arg);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(luaL_checkinteger(L, arg)));
}

void logRejectedCall(std::string_view reason, const char* file, const char* site) {
  VLOG_INFO("[Lua Error]: {} {}::{}()\n", reason, file, site);
}

void setGlobalFunctions(lua_State* L, const luaL_Reg* functions) {
  for (const luaL_Reg* f = functions; f->name; ++f) {
    lua_pushcclosure(L, f->func, 0);
    lua_setglobal(L, f->name);
  }
}

void setGlobalTable(lua_State* L, const char* name, const luaL_Reg* members, int count) {
  luaL_checkversion(L);
  lua_createtable(L, 0, count);
  luaL_setfuncs(L, members, 0);
  lua_setglobal(L, name);
}

}  // namespace LuaBinding
