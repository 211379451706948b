#include "luabind/registrations.h"

// The Settings table: no globals yet.
void registerSettings(lua_State* /*L*/) {}
