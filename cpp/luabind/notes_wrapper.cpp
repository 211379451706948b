#include "luabind/registrations.h"

// The Notes table: no globals yet.
void registerNotes(lua_State* /*L*/) {}
