#include "luabind/registrations.h"

// The Unicode table: no globals yet.
void registerUnicode(lua_State* /*L*/) {}
