#include "luabind/speech_wrapper.h"

#include <climits>
#include <cstddef>
#include <iterator>

#include <lauxlib.h>

#include "metrics/metrics.h"

// This machine has no speech system of its own: the registered table knows no
// voices and offers no actions. A host with one replaces SpeechHost.

namespace {

int presize(std::size_t n) {
  return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

void setStringField(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

int speechSapiVoices(lua_State* L) {
  VELRA_TIMED_AS("Speech_sapiVoices");
  return luaPushVoiceList(L, {});
}

int speechOneCoreVoices(lua_State* L) {
  VELRA_TIMED_AS("Speech_oneCoreVoices");
  return luaPushVoiceList(L, {});
}

// The actions answer nil: not available here.
int speechInstallJapaneseVoice(lua_State* L) {
  VELRA_TIMED_AS("Speech_installJapaneseVoice");
  lua_pushnil(L);
  return 1;
}

int speechExposeOneCoreVoices(lua_State* L) {
  VELRA_TIMED_AS("Speech_exposeOneCoreVoices");
  lua_pushnil(L);
  return 1;
}

int speechOpenLanguageSettings(lua_State* L) {
  VELRA_TIMED_AS("Speech_openLanguageSettings");
  lua_pushnil(L);
  return 1;
}

constexpr luaL_Reg kSpeechHostMembers[] = {
    {"sapiVoices", speechSapiVoices},
    {"oneCoreVoices", speechOneCoreVoices},
    {"installJapaneseVoice", speechInstallJapaneseVoice},
    {"exposeOneCoreVoices", speechExposeOneCoreVoices},
    {"openLanguageSettings", speechOpenLanguageSettings},
    {nullptr, nullptr},
};

}  // namespace

int luaPushVoiceList(lua_State* L, const std::vector<SpeechVoiceRecord>& voices) {
  lua_createtable(L, presize(voices.size()), 0);
  lua_Integer i = 0;
  for (const SpeechVoiceRecord& voice : voices) {
    lua_createtable(L, 0, 2);
    setStringField(L, "name", voice.name);
    setStringField(L, "language", voice.language);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

void registerSpeechHost(lua_State* L) {
  luaL_checkversion(L);
  lua_createtable(L, 0, static_cast<int>(std::size(kSpeechHostMembers) - 1));
  luaL_setfuncs(L, kSpeechHostMembers, 0);
  lua_setglobal(L, "SpeechHost");
}
