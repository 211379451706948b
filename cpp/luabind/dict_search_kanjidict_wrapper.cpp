#include "luabind/registrations.h"

// The KanjiDictSearch table: no globals yet.
void registerKanjiDictSearch(lua_State* /*L*/) {}
