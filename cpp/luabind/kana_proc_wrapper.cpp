#include "luabind/registrations.h"

// The kana functions and RomanizationTypes: no globals yet.
void registerKanaProcessor(lua_State* /*L*/) {}
