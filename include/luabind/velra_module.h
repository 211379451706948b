// The entry of the library's own Lua module "velra_core": registers the
// scripting interface, preloads the embedded modules, seeds the random generator.
#pragma once

#include <lua.h>

#include "velra_export.h"

// C linkage, so that the plain name is the exported symbol (the name Lua's
// own C loader looks for). Debian's C++ build of Lua gives its API C linkage
// too, so lua_State* crosses it unchanged.
extern "C" VELRA_API int luaopen_velra_core(lua_State* L);
