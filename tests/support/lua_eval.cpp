/*
 * Runs Lua source in the one shared state and turns its results into text that tests can compare.
 * The compiled renderer goes on the stack first and the compiled snippet above it as its argument,
 * so one protected call runs both and an error in either comes back as text. Each path leaves the
 * stack as it found it, because the state outlives the call.
 */
#include "support/lua_eval.h"

#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_script_executor.h"

namespace velra_test {

namespace {

// Takes the snippet's function and returns its results rendered as one string.
constexpr char kRenderer[] = R"(
local snippet = ...
local function render(v)
  if type(v) == 'string' then return string.format('%q', v) end
  if type(v) ~= 'table' then return tostring(v) end
  local parts, n = {}, rawlen(v)
  for i = 1, n do parts[#parts + 1] = render(rawget(v, i)) end
  local keys = {}
  for k in next, v do
    if not (math.type(k) == 'integer' and k >= 1 and k <= n) then keys[#keys + 1] = k end
  end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. render(rawget(v, k)) end
  return '{' .. table.concat(parts, ',') .. '}'
end
local results = table.pack(snippet())
local parts = {}
for i = 1, results.n do parts[i] = render(results[i]) end
return table.concat(parts, ', ')
)";

std::string popText(lua_State* L) {
  std::size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  // Copied by length, so a NUL inside survives, and before the pop, after which Lua may free the
  // string.
  std::string text = s ? std::string(s, len) : "(error object is not a string)";
  lua_pop(L, 1);
  return text;
}

}  // namespace

LuaOutcome evalLua(const std::string& chunk) {
  auto& ctx = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  if (luaL_loadbufferx(L, kRenderer, sizeof kRenderer - 1, "=renderer", "t") != LUA_OK) {
    return {"", popText(L)};
  }
  if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=test", "t") != LUA_OK) {
    // The message lies above the renderer, so it is taken first and the renderer popped after it.
    std::string error = popText(L);
    lua_pop(L, 1);
    return {"", error};
  }
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) return {"", popText(L)};
  return {popText(L), ""};
}

LuaOutcome evalExpression(const std::string& expression) { return evalLua("return " + expression); }

void expectCases(std::span<const LuaCase> cases) {
  for (const LuaCase& c : cases) {
    LuaOutcome got = evalExpression(c.expression);
    EXPECT_EQ(got.value, c.value) << c.expression;
    EXPECT_EQ(got.error, c.error) << c.expression;
  }
}

void expectCases(std::initializer_list<LuaCase> cases) {
  expectCases(std::span<const LuaCase>(cases.begin(), cases.size()));
}

int runLuaUnitFile(const std::string& path) {
  if (!runScriptFromTextFile(path.c_str())) return -1;
  LuaOutcome got = evalExpression("math.tointeger(luaunitFailures) or -1");
  // A missing or fractional count renders as -1, and 3.0 as 3, so std::stoi gets a plain integer.
  return got.error.empty() ? std::stoi(got.value) : -1;
}

}  // namespace velra_test
