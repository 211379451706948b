#include "luabind/lua_value_text.h"

#include <cstddef>

namespace LuaScripting {

std::string luaValueText(lua_State* L, int index) {
  int type = lua_type(L, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    // Convert a copy: a number converted in place would change the caller's value.
    lua_pushvalue(L, index);
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string text(s, len);
    lua_pop(L, 1);
    return text;
  }
  return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

}  // namespace LuaScripting
