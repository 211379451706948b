#include "luabind/registrations.h"

// The UserNotes table: no globals yet.
void registerUserNotes(lua_State* /*L*/) {}
