// The text of the values that the grammar classes read from the rule
// modules' answers: strings and numbers as Lua writes them, anything else "".
#pragma once

#include <string>

#include <lua.h>

namespace Grammar::detail {

// The value at index as text; the value itself is not converted in place.
std::string luaText(lua_State* L, int index);

// The field of the table at index as text; the stack is left as it was.
std::string luaTextField(lua_State* L, int table, const char* field);

}  // namespace Grammar::detail
