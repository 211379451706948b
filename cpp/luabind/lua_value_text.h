// The text of a Lua value for results and log lines: strings (full length) and
// numbers as Lua writes them, any other value named by its type.
#pragma once

#include <string>

#include <lua.h>

namespace LuaScripting {

// Reads the value at `index` without metamethods, so it cannot raise, and
// without converting it in place.
std::string luaValueText(lua_State* L, int index);

}  // namespace LuaScripting
