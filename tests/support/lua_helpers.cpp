/*
 * Loads test modules and snippets into the shared Lua state and reads globals back as text. The
 * three public functions each hold the context's mutex while they use the stack and pop what they
 * pushed, so one call leaves nothing behind for the next.
 */
#include "support/lua_helpers.h"

#include <mutex>
#include <stdexcept>

#include <lauxlib.h>

#include "luabind/lua_context.h"

namespace velra_test {

namespace {

std::string popError(lua_State* L) {
  const char* s = lua_tostring(L, -1);
  std::string text = s ? s : "(error object is not a string)";
  lua_pop(L, 1);
  return text;
}

}  // namespace

void definePreloadModule(const std::string& name, const std::string& source) {
  auto& ctx = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  // This only compiles the module; its body runs when a script first requires it, so runtime
  // errors surface there.
  if (luaL_loadbufferx(L, source.data(), source.size(), name.c_str(), "t") != LUA_OK) {
    std::string err = popError(L);
    lua_pop(L, 2);
    throw std::runtime_error("test module " + name + " does not compile: " + err);
  }
  // Takes the chunk off the stack, which leaves package and preload for the last pop.
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 2);
}

std::string runLua(const std::string& source) {
  auto& ctx = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  if (luaL_loadbufferx(L, source.data(), source.size(), "=test", "t") != LUA_OK ||
      lua_pcall(L, 0, 0, 0) != LUA_OK) {
    return popError(L);
  }
  return "";
}

std::string globalText(const std::string& name) {
  auto& ctx = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  lua_getglobal(L, name.c_str());
  std::string text;
  // For other types lua_tolstring gives null, which assign must not get.
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    text.assign(s, len);
  }
  lua_pop(L, 1);
  return text;
}

}  // namespace velra_test
