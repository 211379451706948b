#include "luabind/lua_exception.h"

namespace LuaScripting {

LuaException::LuaException(const std::string& text) : std::runtime_error("LuaException: " + text) {}

// Out of line so that the vtable and type information live in the library
// and hosts catch the one type the library throws.
LuaException::~LuaException() = default;

}  // namespace LuaScripting
