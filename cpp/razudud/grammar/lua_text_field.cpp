/*
 * Turns Lua values into C++ strings and leaves the stack at the height it found.
 */
#include "razudud/grammar/lua_text_field.h"

namespace Grammar::detail {

std::string luaText(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return "";
  std::size_t len = 0;
  lua_pushvalue(L, index);  // lua_tolstring converts numbers in place
  const char* s = lua_tolstring(L, -1, &len);
  // Copied before the pop, while the stack still keeps the Lua string alive; the length preserves
  // embedded zeros.
  std::string text(s, len);
  lua_pop(L, 1);
  return text;
}

std::string luaTextField(lua_State* L, int table, const char* field) {
  lua_getfield(L, table, field);
  std::string text = luaText(L, -1);
  lua_pop(L, 1);
  return text;
}

}  // namespace Grammar::detail
