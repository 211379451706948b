#include "luabind/registrations.h"

// The dictionary-management functions: no globals yet.
void registerDictManagement(lua_State* /*L*/) {}
