/*
 * Calls functions of a Lua module's table from C++ and turns their results into strings, booleans,
 * string lists or registry references. The constructor requires the module and keeps its table in
 * the Lua registry, where later calls fetch it by number; newSelfInstance can swap in another
 * table. For each call, callAndConvert takes the context mutex and notes the stack top,
 * pushCallResult leaves one Lua value on the stack, and a converter copies it out before the stack
 * is cut back.
 */
#include "luabind/lua_table_facade.h"

#include <cstddef>
#include <mutex>

#include <fmt/format.h>
#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_value_text.h"
#include "tinylog/tinylog.h"

namespace LuaScripting {

namespace {

// Recursive, so a thread inside a call can enter again when the Lua code it runs reaches native
// code that uses a facade.
std::recursive_mutex& contextMutex() { return LuaContextManager::getInstance().mutex; }

// Puts the stack top back on every path out of a call, exceptions included.
class StackRestore {
 public:
  explicit StackRestore(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackRestore() { lua_settop(L_, top_); }
  StackRestore(StackRestore const&) = delete;
  StackRestore& operator=(StackRestore const&) = delete;

 private:
  lua_State* L_;
  int top_;
};

int getTableField(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// t[key] with metamethods honoured, in protected mode: an __index that raises
// must not reach a native caller outside any Lua call. Pushes the value, or
// the error value and returns false.
bool protectedGetField(lua_State* L, int table, const std::string& key) {
  // A relative index would shift with the pushes below: -1 would mean the C function once that is
  // pushed.
  table = lua_absindex(L, table);
  lua_pushcfunction(L, getTableField);
  lua_pushvalue(L, table);
  lua_pushstring(L, key.c_str());
  return lua_pcall(L, 2, 1, 0) == LUA_OK;
}

std::string tableErrorText(lua_State* L, int index) {
  std::string text;
  if (protectedGetField(L, index, "message")) {
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) text = luaValueText(L, -1);
  }
  // One pop serves both outcomes, since protectedGetField leaves either the field or an error
  // value. A message that is empty, missing or of another type gives the fixed text.
  lua_pop(L, 1);
  return text.empty() ? "error table returned from Lua" : text;
}

// The text of an error value that a failed call left at `index`.
std::string callErrorText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
      return lua_tostring(L, index);
    case LUA_TBOOLEAN:
      return std::string("error boolean returned from Lua: ") +
             (lua_toboolean(L, index) ? "true" : "false");
    case LUA_TNUMBER:
      return fmt::format("error number returned from Lua: {}", lua_tonumber(L, index));
    case LUA_TTABLE:
      return tableErrorText(L, index);
    default:
      return std::string("error value of type ") + luaL_typename(L, index);
  }
}

std::string typeName(lua_State* L, int index) { return luaL_typename(L, index); }

// Runs one call under the context's mutex; the stack is restored afterwards.
template <typename Convert>
auto callAndConvert(lua_State* L, Convert convert) {
  // Locals are destroyed in reverse order, so the stack is cut back while the mutex is still held.
  // The result is built before that, so a converter must return something that owns its data, not
  // a pointer into a Lua string.
  std::lock_guard lock(contextMutex());
  StackRestore restore(L);
  return convert();
}

// nil gives 0; any other value a new reference to it.
int refResult(lua_State* L) { return lua_isnil(L, -1) ? 0 : luaL_ref(L, LUA_REGISTRYINDEX); }

// nil false, a boolean itself, anything else whether it reads as a non-zero integer.
bool boolResult(lua_State* L) {
  if (lua_isboolean(L, -1)) return lua_toboolean(L, -1) != 0;
  int isInteger = 0;
  // Strings and floats with an exact integer value count: 2.0 and "7" give true, while 0, 2.5 and
  // "x" give false.
  lua_Integer v = lua_tointegerx(L, -1, &isInteger);
  return isInteger && v != 0;
}

}  // namespace

LuaTableFacade::LuaTableFacade(const std::string& moduleName)
    : luaState(LuaContextManager::getInstance().getLuaState()), ref(LUA_NOREF) {
  lua_State* L = luaState;
  if (!L) throw LuaException("Lua state is not initialised");
  VLOG_DEBUG("Loading module {}\n", moduleName);
  std::lock_guard lock(contextMutex());
  StackRestore restore(L);
  lua_getglobal(L, "require");
  if (!lua_isfunction(L, -1)) {
    throw LuaException("Error requiring module: global 'require' is not callable");
  }
  lua_pushstring(L, moduleName.c_str());
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    int type = lua_type(L, -1);
    std::string text =
        type == LUA_TSTRING || type == LUA_TNUMBER ? luaValueText(L, -1) : "unknown error";
    throw LuaException("Error requiring module '" + moduleName + "': " + text);
  }
  // A module that returns nothing makes require yield true, which is rejected here.
  if (!lua_istable(L, -1)) {
    throw LuaException("Error loading module '" + moduleName + "': require did not return a table");
  }
  // Taken last, so a throw above leaves no reference behind; the destructor does not run for a
  // constructor that throws.
  ref = luaL_ref(L, LUA_REGISTRYINDEX);
  VLOG_DEBUG("Module {} loaded successfully\n", moduleName);
}

LuaTableFacade::~LuaTableFacade() {
  if (ref == LUA_NOREF) return;
  std::lock_guard lock(contextMutex());
  luaL_unref(luaState, LUA_REGISTRYINDEX, ref);
}

void LuaTableFacade::newSelfInstance(int newRef) {
  std::lock_guard lock(contextMutex());
  // Tested before the old reference is released, so on a throw the facade keeps its table and
  // newRef stays with the caller. On success the facade owns newRef and its destructor releases
  // it.
  if (!isTableReference(luaState, newRef)) {
    const char* text = "Failed to create new instance: not a table.";
    VLOG_DEBUG("[LUA]: {}\n", text);
    throw LuaException(text);
  }
  luaL_unref(luaState, LUA_REGISTRYINDEX, ref);
  ref = newRef;
}

bool LuaTableFacade::isTableReference(lua_State* L, int r) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, r);
  bool table = lua_istable(L, -1);
  lua_pop(L, 1);
  return table;
}

bool LuaTableFacade::hasFunction(const std::string& member) {
  return callAndConvert(luaState, [&] {
    lua_rawgeti(luaState, LUA_REGISTRYINDEX, ref);
    // A lookup that raises counts as false, and so does a table with __call, which is not itself a
    // function.
    return lua_istable(luaState, -1) && protectedGetField(luaState, -1, member) && lua_isfunction(luaState, -1);
  });
}

// Expects the caller to hold the mutex and a StackRestore, as callAndConvert does: the target
// table stays under the result, and nothing is popped before a throw.
void LuaTableFacade::pushCallResult(CallType type, const std::string& member,
                                    const std::string* arg) {
  lua_State* L = luaState;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  if (!lua_istable(L, -1)) throw LuaException("Lua facade target is not a table");
  int self = lua_gettop(L);
  if (!protectedGetField(L, self, member)) {
    throw LuaException("Error calling '" + member + "': " + callErrorText(L, -1));
  }
  if (!lua_isfunction(L, -1)) throw LuaException("Member '" + member + "' is not callable");
  int nargs = 0;
  // Method passes the table first, like t:member(arg), so nargs reaches 2 with an argument;
  // otherwise the call is t.member(arg).
  if (type == Method) {
    lua_pushvalue(L, self);
    ++nargs;
  }
  if (arg) {
    lua_pushstring(L, arg->c_str());
    ++nargs;
  }
  // Asks for exactly one result: a function that returns none gives nil, and extra results are
  // dropped.
  if (lua_pcall(L, nargs, 1, 0) != LUA_OK) {
    std::string text = callErrorText(L, -1);
    // Frames of whatever Lua code called into the native code making this call.
    luaL_traceback(L, L, text.c_str(), 1);
    const char* traced = lua_tostring(L, -1);
    throw LuaException("Error calling '" + member + "': " + (traced ? traced : text));
  }
}

int LuaTableFacade::callForRef(CallType type, const std::string& member, const std::string& arg) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, &arg);
    return refResult(luaState);
  });
}

int LuaTableFacade::callNoArgsForRef(CallType type, const std::string& member) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, nullptr);
    return refResult(luaState);
  });
}

std::string LuaTableFacade::callForString(CallType type, const std::string& member,
                                          const std::string& arg) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, &arg);
    return stringResult(luaState, -1);
  });
}

std::string LuaTableFacade::callNoArgsForString(CallType type, const std::string& member) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, nullptr);
    return stringResult(luaState, -1);
  });
}

bool LuaTableFacade::callNoArgsForBool(CallType type, const std::string& member) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, nullptr);
    return boolResult(luaState);
  });
}

std::vector<std::string> LuaTableFacade::callNoArgsForStringList(CallType type,
                                                                 const std::string& member) {
  return callAndConvert(luaState, [&] {
    pushCallResult(type, member, nullptr);
    return stringListResult(luaState, -1);
  });
}

std::string LuaTableFacade::stringResult(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      // The caller cannot tell nil from an empty Lua string.
      return {};
    case LUA_TSTRING:
    case LUA_TNUMBER:
      return luaValueText(L, index);  // full length; numbers as Lua writes them
    default:
      throw LuaException("Expected a string return value, got " + typeName(L, index));
  }
}

std::vector<std::string> LuaTableFacade::stringListResult(lua_State* L, int index) {
  index = lua_absindex(L, index);
  if (lua_isnil(L, index)) return {};
  if (!lua_istable(L, index)) {
    throw LuaException("Expected a table return value, got " + typeName(L, index));
  }
  std::vector<std::string> out;
  lua_pushnil(L);
  // Visits every key, not only 1..n, in an order that Lua does not specify.
  while (lua_next(L, index) != 0) {
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      out.emplace_back(s, len);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
      // Numbers get six decimals here, so 3 becomes "3.000000", whereas stringResult gives the
      // integer 3 as "3".
      out.push_back(fmt::format("{:.6f}", lua_tonumber(L, -1)));
    }
    // Drops only the value, because lua_next needs the key to find the next pair. Values of other
    // types are skipped.
    lua_pop(L, 1);
  }
  return out;
}

}  // namespace LuaScripting
