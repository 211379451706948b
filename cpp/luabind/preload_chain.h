// Preloads a list of embedded modules in order, stopping at the first that
// fails: the module entry's preload step, separate so that it can be tested.
#pragma once

#include <string>
#include <vector>

#include <lua.h>

// True when every name was preloaded. A failure is logged at debug level, as
// the scripting interface documents, and as a warning, because every module
// after it is left out.
bool preloadModuleChain(lua_State* L, const std::vector<std::string>& names);
