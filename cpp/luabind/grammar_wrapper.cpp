#include "luabind/registrations.h"

// The Grammar table: no globals yet.
void registerGrammar(lua_State* /*L*/) {}
