// The registration functions that the module entry calls, in its order. Each
// sets its group's global tables and functions on the state.
#pragma once

#include <lua.h>

void registerDictManagement(lua_State* L);
void registerKanaProcessor(lua_State* L);
void registerDictSearch(lua_State* L);
void registerUserNotes(lua_State* L);
void registerNotes(lua_State* L);
void registerSettings(lua_State* L);
void registerUnicode(lua_State* L);
void registerGrammar(lua_State* L);
void registerScriptUtilities(lua_State* L);
void registerSpeechHost(lua_State* L);

// Called by registerDictSearch, after it has set JmdictSearch, in this order.
void registerKanjiDictSearch(lua_State* L);
void registerJlptSearch(lua_State* L);
void registerTatoebaSearch(lua_State* L);
void registerGraphicsSearch(lua_State* L);
void registerSynonymsSearch(lua_State* L);
void registerUnidicSearch(lua_State* L);
void registerTokenizer(lua_State* L);
void registerMorph(lua_State* L);
