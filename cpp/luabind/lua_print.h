// lua_print: the scripting interface's global print. It writes to standard
// output like Lua's own and sends each piece to the log at the info level.
#pragma once

#include <lua.h>

int lua_print(lua_State* L);
