#include "luabind/registrations.h"

// The SpeechHost table: no globals yet.
void registerSpeechHost(lua_State* /*L*/) {}
