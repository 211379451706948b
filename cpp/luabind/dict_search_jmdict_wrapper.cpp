#include "luabind/registrations.h"

// The dictionary-search tables, the tokenizer and Morph: no globals yet.
void registerDictSearch(lua_State* /*L*/) {}
