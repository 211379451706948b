// LuaScripting::LuaTableFacade: native code's handle on a Lua module's table
// (or an instance table it made), calling its members with string arguments.
#pragma once

#include <string>
#include <vector>

#include <lua.h>

#include "luabind/lua_exception.h"
#include "velra_export.h"

namespace LuaScripting {

// Every operation but the three static readers takes the context's mutex and
// leaves the stack as it found it; every failure throws LuaException.
class VELRA_API LuaTableFacade {
 public:
  // How a call passes the table: Method as the first argument (Lua's colon
  // call), Function not at all.
  enum CallType { Method = 0, Function = 1 };

  // Requires the module and keeps the table it returns.
  explicit LuaTableFacade(const std::string& moduleName);
  ~LuaTableFacade();
  LuaTableFacade(LuaTableFacade const&) = delete;
  LuaTableFacade& operator=(LuaTableFacade const&) = delete;

  // Adopts the table held by newRef (a fresh reference, e.g. from callForRef)
  // and releases the old one. Not a table: throws, and newRef stays the caller's.
  void newSelfInstance(int newRef);

  // Whether registry entry r holds a table. The caller holds the mutex.
  static bool isTableReference(lua_State* L, int r);

  // Whether the table's member is a function (metamethods honoured; an
  // __index that raises answers false).
  bool hasFunction(const std::string& member);
  // A new registry reference to the value the member returns, 0 for nil.
  // The caller releases it (luaL_unref under the mutex) or adopts it.
  int callForRef(CallType type, const std::string& member, const std::string& arg);
  int callNoArgsForRef(CallType type, const std::string& member);
  std::string callForString(CallType type, const std::string& member, const std::string& arg);
  std::string callNoArgsForString(CallType type, const std::string& member);
  bool callNoArgsForBool(CallType type, const std::string& member);
  std::vector<std::string> callNoArgsForStringList(CallType type, const std::string& member);

  // Converters of a value on the stack, for callers that hold the mutex.
  // nil gives "", a string its bytes, a number its Lua text; else throws.
  static std::string stringResult(lua_State* L, int index);
  // nil gives {}; a table gives its string values and its numbers as "%.6f"
  // text in traversal order, other values skipped; else throws.
  static std::vector<std::string> stringListResult(lua_State* L, int index);

  std::string stringResult(int index) const { return stringResult(luaState, index); }
  std::vector<std::string> stringListResult(int index) const {
    return stringListResult(luaState, index);
  }

 private:
  // Pushes the one value the member returns; the caller restores the stack.
  void pushCallResult(CallType type, const std::string& member, const std::string* arg);

  lua_State* luaState;
  int ref;
};

}  // namespace LuaScripting
