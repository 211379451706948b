// LuaScripting::LuaContextManager: the one Lua state of the process, created
// on first use with the library's module required into it, closed at exit.
#pragma once

#include <mutex>

#include <lua.h>

#include "luabind/lua_exception.h"
#include "velra_export.h"

namespace LuaScripting {

class VELRA_API LuaContextManager {
 public:
  // Creates the context on the first call; concurrent first calls wait for
  // the one that constructs. A construction that throws records nothing, so
  // the next call starts again. Throws LuaException.
  static LuaContextManager& getInstance();

  lua_State* getLuaState() const { return luaState; }

  LuaContextManager(LuaContextManager const&) = delete;
  LuaContextManager& operator=(LuaContextManager const&) = delete;

 private:
  LuaContextManager();
  ~LuaContextManager();

  lua_State* luaState = nullptr;

 public:
  // Held by every call from library code into the state. Recursive, so a
  // native function called from Lua may call back into Lua on its thread.
  std::recursive_mutex mutex;
};

}  // namespace LuaScripting
