// lua_print: the scripting interface's global print. It writes to standard
// output like Lua's own and logs every value and separator at the info level.
#pragma once

#include <lua.h>

int lua_print(lua_State* L);
