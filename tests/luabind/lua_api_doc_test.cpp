// docs/lua-api.md against the interpreter: every global the library sets
// (compared with a plain Lua state), every member of its tables and every
// inflector method has an entry, and every entry names something that is
// there, so the document stays true as the bindings change.
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_module_loader.h"

namespace {

using Names = std::set<std::string>;

// What a value is, enough to tell a replaced function from the original.
struct Value {
  int type;
  lua_CFunction function;
};

// The string-keyed fields of the table at `index`.
std::map<std::string, Value> fieldsOf(lua_State* L, int index) {
  std::map<std::string, Value> fields;
  index = lua_absindex(L, index);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      lua_CFunction f = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
      fields[lua_tostring(L, -2)] = {lua_type(L, -1), f};
    }
    lua_pop(L, 1);
  }
  return fields;
}

// Globals, and the members of every global table, as "name" and "table.member".
std::map<std::string, Value> globalsOf(lua_State* L) {
  std::map<std::string, Value> all;
  lua_pushglobaltable(L);
  const auto globals = fieldsOf(L, -1);
  for (const auto& [name, value] : globals) {
    all[name] = value;
    if (value.type != LUA_TTABLE || name == "_G" || name == "package") continue;
    lua_getfield(L, -1, name.c_str());
    for (const auto& [member, memberValue] : fieldsOf(L, -1)) all[name + "." + member] = memberValue;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return all;
}

// What `after` has that `before` lacks, or holds as another function.
Names added(const std::map<std::string, Value>& before, const std::map<std::string, Value>& after) {
  Names names;
  for (const auto& [name, value] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second.type != value.type || it->second.function != value.function)
      names.insert(name);
  }
  return names;
}

// The names of the entries: in every "## " or "### " heading, each
// `name(...)` or `name` between backticks.
Names documentedNames(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  Names names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) != 0 && line.rfind("### ", 0) != 0) continue;
    for (std::size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string item = line.substr(open + 1, close - open - 1);
      names.insert(item.substr(0, item.find('(')));
      open = close + 1;
    }
  }
  return names;
}

struct Registered {
  Names atStart;        // set by the library's entry, with the tables' members
  Names byModules;      // set when the embedded modules are required
};

Registered registeredNames() {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  const auto standard = globalsOf(plain);
  lua_close(plain);

  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  Registered r;
  const auto atStart = globalsOf(L);
  r.atStart = added(standard, atStart);
  // The inflector's methods live in its metatable, not in a global.
  luaL_getmetatable(L, "Velra.Grammar.Inflector");
  if (lua_istable(L, -1)) {
    for (const auto& [method, value] : fieldsOf(L, -1))
      if (method.rfind("__", 0) != 0) r.atStart.insert("inflector:" + method);
  }
  lua_pop(L, 1);

  for (const std::string& module : preloadModuleNames) {
    lua_getglobal(L, "require");
    lua_pushstring(L, module.c_str());
    EXPECT_EQ(lua_pcall(L, 1, 0, 0), LUA_OK) << module << ": " << lua_tostring(L, -1);
    lua_settop(L, 0);
  }
  // Only the new names: the members of the modules' own tables are theirs.
  for (const std::string& name : added(atStart, globalsOf(L))) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || atStart.count(name.substr(0, dot))) r.byModules.insert(name);
  }
  return r;
}

TEST(LuaApiDoc, EveryRegisteredGlobalHasAnEntryAndEveryEntryExists) {
  const Registered registered = registeredNames();
  const Names documented = documentedNames(std::string(VELRA_TEST_SOURCE_DIR) + "/docs/lua-api.md");

  // The listing sees each kind of name: a replaced standard function, a
  // global function, a table member, a nested table, a method, and what a
  // module sets.
  for (const char* name : {"print", "toRomaji", "JmdictSearch.search", "Grammar.InflectorType",
                           "inflector:pastNegative", "UserNotes.addWord"})
    EXPECT_TRUE(registered.atStart.count(name)) << name;
  for (const char* name : {"createSearchRequest", "utf8.sub"}) EXPECT_TRUE(registered.byModules.count(name)) << name;

  for (const std::string& name : registered.atStart)
    EXPECT_TRUE(documented.count(name)) << "docs/lua-api.md has no entry for " << name;
  for (const std::string& name : registered.byModules)
    EXPECT_TRUE(documented.count(name)) << "docs/lua-api.md has no entry for " << name << ", set by a module";
  for (const std::string& name : documented)
    EXPECT_TRUE(registered.atStart.count(name) || registered.byModules.count(name))
        << "docs/lua-api.md has an entry for " << name << ", which the interpreter does not set";
}

}  // namespace
