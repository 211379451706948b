#include "luabind/registrations.h"

// The GraphicsSearch table: no globals yet.
void registerGraphicsSearch(lua_State* /*L*/) {}
