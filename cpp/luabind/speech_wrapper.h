// The global table SpeechHost, through which the SpeechVoice module asks the
// system for its text-to-speech voices and starts its voice set-up actions.
#pragma once

#include <string>
#include <vector>

#include <lua.h>

#include "luabind/registrations.h"

// One text-to-speech voice of a system voice store.
struct SpeechVoiceRecord {
  std::string name;
  std::string language;  // a language tag such as "ja-JP", or a Windows id
};

// Pushes an array of {name = ..., language = ...} tables, one per record in
// order, the strings with their full lengths. Returns 1.
int luaPushVoiceList(lua_State* L, const std::vector<SpeechVoiceRecord>& voices);
