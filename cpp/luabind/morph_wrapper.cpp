#include "luabind/registrations.h"

// The Morph table: no globals yet.
void registerMorph(lua_State* /*L*/) {}
