// The module entry that a new Lua context requires as "velra_core". It is
// luaopen_velra_core; tests replace it to reach the context's failure paths.
#pragma once

#include <lua.h>

namespace LuaScripting::detail {

lua_CFunction& contextModuleEntry();

}  // namespace LuaScripting::detail
