#include "luabind/registrations.h"

// The TatoebaSearch table: no globals yet.
void registerTatoebaSearch(lua_State* /*L*/) {}
