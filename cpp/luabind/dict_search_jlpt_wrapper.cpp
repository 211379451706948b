#include "luabind/registrations.h"

// The JlptSearch table: no globals yet.
void registerJlptSearch(lua_State* /*L*/) {}
