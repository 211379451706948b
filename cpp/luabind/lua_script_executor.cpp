/*
 * Loads Lua code from text, a file or embedded data into the one shared state and runs it. A
 * successful load leaves the function on the stack and execute calls and removes it, so the two
 * must be paired. loadScriptFromResource and runScriptFromTextFile hold the context mutex across
 * both steps; the other methods do not lock.
 */
#include "luabind/lua_script_executor.h"

#include <cstddef>
#include <mutex>

#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_value_text.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

using LuaScripting::LuaContextManager;

// The first use creates the shared context, which can throw LuaException.
LuaScriptExecutor::LuaScriptExecutor()
    : luaState(LuaContextManager::getInstance().getLuaState()) {}

// Logs and drops the error value of a failed load.
bool LuaScriptExecutor::reportLoad(int status) {
  if (status == LUA_OK) return true;
  VLOG_DEBUG("Lua Load Error: {}\n", LuaScripting::luaValueText(luaState, -1));
  lua_pop(luaState, 1);
  return false;
}

bool LuaScriptExecutor::loadScriptFromString(const char* source) {
  VELRA_TIMED();
  if (!source) {
    VLOG_DEBUG("Lua Load Error: {}\n", "no source text given");
    return false;
  }
  return reportLoad(luaL_loadstring(luaState, source));
}

bool LuaScriptExecutor::loadScriptFromTextFile(const char* path) {
  VELRA_TIMED();
  // A null path would make Lua read standard input.
  if (!path) {
    VLOG_DEBUG("Lua Load Error: {}\n", "no file name given");
    return false;
  }
  return reportLoad(luaL_loadfilex(luaState, path, nullptr));
}

bool LuaScriptExecutor::loadScriptFromBinaryFile(const char* /*path*/) {
  VELRA_TIMED();
  return false;
}

void LuaScriptExecutor::loadScriptFromResource(const char* begin, const char* end) {
  VELRA_TIMED();
  std::lock_guard lock(LuaContextManager::getInstance().mutex);
  // A null begin, or an end not after it, gives size 0: an empty chunk that loads and does
  // nothing.
  std::size_t size = begin && end > begin ? static_cast<std::size_t>(end - begin) : 0;
  if (!reportLoad(luaL_loadbufferx(luaState, begin ? begin : "", size, "embedded_lua", nullptr))) {
    return;
  }
  execute();
}

bool LuaScriptExecutor::isFuncExists(const char* name) {
  VELRA_TIMED();
  if (!name) return false;
  // An unknown name pushes nil, so there is always one value to pop.
  lua_getglobal(luaState, name);
  bool function = lua_isfunction(luaState, -1);
  lua_pop(luaState, 1);
  return function;
}

void LuaScriptExecutor::execute() {
  // Return values of the script are discarded.
  if (lua_pcall(luaState, 0, 0, 0) != LUA_OK) {
    VLOG_DEBUG("Lua Error: {}\n", LuaScripting::luaValueText(luaState, -1));
    lua_pop(luaState, 1);
  }
}

// True means that the file loaded; an error while running is only logged.
bool runScriptFromTextFile(const char* path) {
  LuaContextManager& context = LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  LuaScriptExecutor executor;
  if (!executor.loadScriptFromTextFile(path)) return false;
  executor.execute();
  return true;
}
