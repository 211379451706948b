/*
 * Loads the core library into a Lua state: it replaces the global print, runs the registration
 * steps in table order, preloads the module chain, then seeds math.random from os.time. A false
 * from either of the last two ends the load with no return value. Whatever seeding leaves on top
 * of the stack becomes the value handed to the loader.
 */
#include "luabind/velra_module.h"

#include "luabind/lua_module_loader.h"
#include "luabind/lua_print.h"
#include "luabind/lua_value_text.h"
#include "luabind/preload_chain.h"
#include "luabind/registrations.h"
#include "tinylog/tinylog.h"

namespace {

struct RegistrationStep {
  const char* logLine;
  void (*registerGroup)(lua_State*);
};

// The groups in their fixed registration order, each announced by its log line.
constexpr RegistrationStep kRegistrationSteps[] = {
    {"Registering DictManagement\n", registerDictManagement},
    {"Registering KanaProcessor\n", registerKanaProcessor},
    {"Registering DictSearch\n", registerDictSearch},
    {"Registering UserNotes\n", registerUserNotes},
    {"Registering Notes\n", registerNotes},
    {"Registering Settings\n", registerSettings},
    {"Registering Unicode\n", registerUnicode},
    {"Registering Grammar\n", registerGrammar},
    {"Registering ScriptUtilities\n", registerScriptUtilities},
    {"Registering SpeechHost\n", registerSpeechHost},
};

// Leaves os, the time and the math table on the stack; math ends up on top.
bool seedRandomGenerator(lua_State* L) {
  lua_getglobal(L, "os");
  lua_getfield(L, -1, "time");
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
    VLOG_DEBUG("Error calling os.time: {}\n", LuaScripting::luaValueText(L, -1));
    return false;
  }
  // An absolute index, since the pushes below move the top: with the time at slot 5, math lands at
  // 6 and randomseed at 7.
  int time = lua_gettop(L);
  lua_getglobal(L, "math");
  lua_getfield(L, -1, "randomseed");
  lua_pushvalue(L, time);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    VLOG_DEBUG("Error calling math.randomseed: {}\n", LuaScripting::luaValueText(L, -1));
    return false;
  }
  return true;
}

}  // namespace

extern "C" int luaopen_velra_core(lua_State* L) {
  VLOG_DEBUG("Loading Velra module\n");
  lua_pushcclosure(L, lua_print, 0);
  lua_setglobal(L, "print");
  for (const RegistrationStep& step : kRegistrationSteps) {
    VLOG_DEBUG("{}", step.logLine);
    step.registerGroup(L);
  }
  if (!preloadModuleChain(L, preloadModuleNames)) return 0;
  if (!seedRandomGenerator(L)) return 0;
  VLOG_DEBUG("Pelk module loaded\n");
  // The one result is the top slot, here the math table left by seedRandomGenerator.
  return 1;
}
