// The Settings table: the configured dictionaries, their enabled flags and
// last-update times, the romanization mode and the main corpus path.
#include <cstdint>
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "settings/paths.h"
#include "settings/sections.h"

namespace {

using LuaBinding::checkText;

// The getter is a template argument, so each instantiation is a plain Lua C function that fits the
// member table below.
template <std::string (*Get)()>
int pushSetting(lua_State* L) {
  return luaPushString(L, Get());
}

// With no names the script gets nil, not an empty table, and has to test for it before iterating;
// dictionaryUrls behaves the same.
int dictionaryNames(lua_State* L) { return luaPushVectorString(L, Settings::getDictionaryNames()); }

int dictionaryUrls(lua_State* L) {
  return luaPushVectorString(L, Settings::getDictionaryUrls(checkText(L, 1)));
}

int isDictionaryEnabled(lua_State* L) {
  lua_pushboolean(L, Settings::isDictionaryEnabled(checkText(L, 1)));
  return 1;
}

// The flag is read by Lua truth: only nil, false and no value are false.
int setDictionaryEnabled(lua_State* L) {
  std::string name = checkText(L, 1);
  // The number 0 and the empty string are true in Lua, so passing 0 enables the dictionary.
  Settings::setDictionaryEnabled(name, lua_toboolean(L, 2) != 0);
  return 0;
}

int dictionaryLastUpdate(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(Settings::getDictionaryLastUpdate(checkText(L, 1))));
  return 1;
}

int setDictionaryLastUpdate(lua_State* L) {
  std::string name = checkText(L, 1);
  // Read before the setter runs, so a value with no exact integer form, such as 2.5, raises and
  // nothing is stored; 2.0 is accepted as 2.
  auto seconds = static_cast<std::int64_t>(luaL_checkinteger(L, 2));
  lua_pushboolean(L, Settings::setDictionaryLastUpdate(name, seconds));
  return 1;
}

// The first string of each entry is the key that scripts use. The null pair ends the list, as
// usual for luaL_Reg arrays, so new entries go above it.
constexpr luaL_Reg kSettingsMembers[] = {
    {"getDictionaryNames", VELRA_LUA_BINDING("Settings_getDictionaryNames", dictionaryNames)},
    {"getDictionaryUrls", VELRA_LUA_BINDING("Settings_getDictionaryUrls", dictionaryUrls)},
    {"isDictionaryEnabled", VELRA_LUA_BINDING("Settings_isDictionaryEnabled", isDictionaryEnabled)},
    {"setDictionaryEnabled",
     VELRA_LUA_BINDING("Settings_setDictionaryEnabled", setDictionaryEnabled)},
    {"getDictionaryLastUpdate",
     VELRA_LUA_BINDING("Settings_getDictionaryLastUpdate", dictionaryLastUpdate)},
    {"setDictionaryLastUpdate",
     VELRA_LUA_BINDING("Settings_setDictionaryLastUpdate", setDictionaryLastUpdate)},
    {"getRomanizationMode",
     VELRA_LUA_BINDING("Settings_getRomanizationMode", pushSetting<Settings::getRomanizationMode>)},
    {"getMainDatabasePath",
     VELRA_LUA_BINDING("Settings_getMainDatabasePath", pushSetting<Settings::getMainDatabasePath>)},
    {nullptr, nullptr},
};

}  // namespace

void registerSettings(lua_State* L) { LuaBinding::setGlobalTable(L, "Settings", kSettingsMembers); }
