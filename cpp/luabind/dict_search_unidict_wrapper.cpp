#include "luabind/registrations.h"

// The UnidicSearch table: no globals yet.
void registerUnidicSearch(lua_State* /*L*/) {}
