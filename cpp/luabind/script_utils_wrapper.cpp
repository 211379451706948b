#include "luabind/registrations.h"

// The global runScriptFromTextFile: no globals yet.
void registerScriptUtilities(lua_State* /*L*/) {}
