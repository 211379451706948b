// The global runScriptFromTextFile: runs another script file in the shared
// state, nested in the calling script's own call.
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_script_executor.h"
#include "luabind/registrations.h"

namespace {

int runScript(lua_State* L) {
  std::string path = LuaBinding::checkText(L, 1);
  lua_pushboolean(L, runScriptFromTextFile(path.c_str()));
  return 1;
}

constexpr luaL_Reg kScriptUtilities[] = {
    {"runScriptFromTextFile", VELRA_LUA_BINDING("Velra_runScriptFromTextFile", runScript)},
    {nullptr, nullptr},
};

}  // namespace

void registerScriptUtilities(lua_State* L) { LuaBinding::setGlobalFunctions(L, kScriptUtilities); }
