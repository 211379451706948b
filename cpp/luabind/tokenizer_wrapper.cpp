#include "luabind/registrations.h"

// The Tokenizer table: no globals yet.
void registerTokenizer(lua_State* /*L*/) {}
