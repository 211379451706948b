/*
 * Answers questions about speech voices by calling named functions of one Lua module through a
 * shared facade. Exceptions derived from std::exception end here: each public function catches
 * them and returns a fixed fallback instead, so a failing script shows up as ordinary text or
 * false. A status or outcome string from the script drives what follows, since it is handed back
 * to the script to get the words that go with it.
 */
#include "razudud/voice_setup.h"

#include <exception>

#include "luabind/lua_table_facade.h"
#include "tinylog/tinylog.h"

namespace Velra::Speech {

namespace {

using LuaScripting::LuaTableFacade;

constexpr auto kFunction = LuaTableFacade::Function;

// Made on first use; a creation that throws leaves nothing behind, so the
// next call requires the module again.
LuaTableFacade& speechVoiceFacade() {
  static LuaTableFacade facade("SpeechVoice");
  return facade;
}

}  // namespace

std::string describeVoices() {
  try {
    return speechVoiceFacade().callNoArgsForString(kFunction, "describe");
  } catch (const std::exception&) {
    return "voice inventory unavailable";
  }
}

VoiceSetup japaneseVoiceSetup() {
  try {
    LuaTableFacade& voice = speechVoiceFacade();
    VoiceSetup setup;
    // The status comes first because the next two queries take it as their argument. If one of the
    // three throws, the partly filled setup is dropped and the fallback triple below is returned
    // whole.
    setup.status = voice.callNoArgsForString(kFunction, "status");
    setup.message = voice.callForString(kFunction, "message", setup.status);
    setup.actionLabel = voice.callForString(kFunction, "actionLabel", setup.status);
    return setup;
  } catch (const std::exception& e) {
    VLOG_INFO("Speech: voice setup query failed: {}\n", e.what());
    return {"unknown", "Could not check this PC for a Japanese voice.", ""};
  }
}

namespace {

// Only for the log: a failure here must not hide a set-up already started.
std::string outcomeMessageForLog(LuaTableFacade& voice, const std::string& outcome) {
  try {
    return voice.callForString(kFunction, "outcomeMessage", outcome);
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::string runJapaneseVoiceSetup() {
  try {
    // The check saves a Lua call when info logging is off. describeVoices catches its own script
    // errors, so a failed inventory still lets the set-up below run.
    if (tinylog::is_enabled(tinylog::info)) {
      VLOG_INFO("Speech: voice setup requested; {}\n", describeVoices());
    }
    LuaTableFacade& voice = speechVoiceFacade();
    std::string outcome = voice.callNoArgsForString(kFunction, "ensureOutcome");
    if (tinylog::is_enabled(tinylog::info)) {
      VLOG_INFO("Speech: voice setup: {} ({})\n", outcome, outcomeMessageForLog(voice, outcome));
    }
    return outcome;
  } catch (const std::exception& e) {
    VLOG_INFO("Speech: voice setup failed: {}\n", e.what());
    return "failed";
  }
}

bool openLanguageSettings() {
  try {
    return speechVoiceFacade().callNoArgsForBool(kFunction, "openSettings");
  } catch (const std::exception& e) {
    VLOG_INFO("Speech: opening language settings failed: {}\n", e.what());
    return false;
  }
}

}  // namespace Velra::Speech
