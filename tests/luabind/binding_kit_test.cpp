#include "luabind/binding_kit.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <lualib.h>

#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

using State = std::unique_ptr<lua_State, void (*)(lua_State*)>;

// An error type of the library's own kind, as the kanji lookups throw.
struct LookupError : std::exception {
  const char* what() const noexcept override { return "not a kanji: a"; }
};

int textLength(lua_State* L) {
  std::string text = LuaBinding::checkText(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(text.size()));
  return 1;
}

int u32First(lua_State* L) {
  lua_pushinteger(L, LuaBinding::checkU32(L, 1));
  return 1;
}

int u32Top(lua_State* L) {
  lua_pushinteger(L, LuaBinding::checkU32(L, -1));
  return 1;
}

int low32(lua_State* L) {
  lua_pushinteger(L, LuaBinding::checkLow32(L, 1));
  return 1;
}

int throwsRuntimeError(lua_State*) { throw std::runtime_error("search failed"); }
int throwsOutOfRange(lua_State*) { throw std::out_of_range("vector::at"); }
int throwsLookupError(lua_State*) { throw LookupError(); }
int throwsBadAlloc(lua_State*) { throw std::bad_alloc(); }

constexpr luaL_Reg kProbe[] = {
    {"textLength", VELRA_LUA_BINDING("probe_textLength", textLength)},
    {"u32", VELRA_LUA_BINDING("probe_u32", u32First)},
    {"u32Top", VELRA_LUA_BINDING("probe_u32Top", u32Top)},
    {"low32", VELRA_LUA_BINDING("probe_low32", low32)},
    {nullptr, nullptr},
};

constexpr luaL_Reg kThrowers[] = {
    {"runtimeError", VELRA_LUA_BINDING("probe_runtimeError", throwsRuntimeError)},
    {"outOfRange", VELRA_LUA_BINDING("probe_outOfRange", throwsOutOfRange)},
    {"lookupError", VELRA_LUA_BINDING("probe_lookupError", throwsLookupError)},
    {"badAlloc", VELRA_LUA_BINDING("probe_badAlloc", throwsBadAlloc)},
    {nullptr, nullptr},
};

State probeState() {
  State L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  LuaBinding::setGlobalTable(L.get(), "Probe", kProbe);
  LuaBinding::setGlobalFunctions(L.get(), kThrowers);
  return L;
}

// The snippet's one result as text, or its error text.
std::string run(lua_State* L, const std::string& snippet) {
  std::string chunk = "return " + snippet;
  if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=probe", "t") != LUA_OK ||
      lua_pcall(L, 0, 1, 0) != LUA_OK) {
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return "error: " + error;
  }
  std::string value = luaL_tolstring(L, -1, nullptr);
  lua_pop(L, 2);
  return value;
}

// The profiler's row of the site `name`; a row of no calls when it has none.
Velra::Metrics::SnapshotRow rowOf(const char* name) {
  for (const auto& row : Velra::Metrics::snapshot()) {
    if (std::string(row.site->name) == name) return row;
  }
  return {};
}

TEST(BindingKit, ReadsArgumentsAsTheConventionsSay) {
  State L = probeState();
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"Probe.textLength('ab\\0cd')", "2"},  // cut at the first zero byte
      {"Probe.textLength(12.5)", "4"},       // numbers convert
      {"Probe.textLength({})",
       "error: probe:1: bad argument #1 to 'textLength' (string expected, got table)"},
      {"Probe.u32(0)", "0"},
      {"Probe.u32(4294967295)", "4294967295"},
      {"Probe.u32('7')", "7"},
      {"Probe.u32(-1)", "error: probe:1: bad argument #1 to 'u32' (integer out of range)"},
      {"Probe.u32(4294967296)", "error: probe:1: bad argument #1 to 'u32' (integer out of range)"},
      {"Probe.u32(math.mininteger)",
       "error: probe:1: bad argument #1 to 'u32' (integer out of range)"},
      {"Probe.u32(1.5)",
       "error: probe:1: bad argument #1 to 'u32' (number has no integer representation)"},
      {"Probe.u32()", "error: probe:1: bad argument #1 to 'u32' (number expected, got no value)"},
      // Read from the top: leading arguments, such as the table of a method call, do not matter.
      {"Probe.u32Top(4294967295)", "4294967295"},
      {"Probe:u32Top(9)", "9"},
      {"Probe.u32Top('x', 'y', 3)", "3"},
      {"Probe.u32Top(1, 4294967296)",
       "error: probe:1: bad argument #2 to 'u32Top' (integer out of range)"},
      {"Probe.low32(4294967296 + 5)", "5"},
      {"Probe.low32(-1)", "4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(L.get(), c.call), c.result) << c.call;
  }
}

// Every exception a binding's work throws reaches the script as a Lua error
// with its text; the state and the process carry on.
TEST(BindingKit, ExceptionsBecomeLuaErrors) {
  State L = probeState();
  struct Case {
    const char* call;
    const char* error;
  } cases[] = {
      {"runtimeError()", "error: probe:1: search failed"},
      {"outOfRange()", "error: probe:1: vector::at"},
      {"lookupError()", "error: probe:1: not a kanji: a"},
      {"badAlloc()", "error: probe:1: std::bad_alloc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(L.get(), c.call), c.error) << c.call;
  }
  EXPECT_EQ(run(L.get(), "select(2, pcall(lookupError)) .. ' caught'"), "not a kanji: a caught");
  EXPECT_EQ(run(L.get(), "Probe.u32(3)"), "3");
}

// The timer closes on every way out: a result, a Lua argument error and a
// converted exception each record one call on the binding's own site.
TEST(BindingKit, EveryCallIsTimedOnTheBindingsSite) {
  Velra::Metrics::reset();
  State L = probeState();
  run(L.get(), "Probe.u32(1)");
  run(L.get(), "Probe.u32(-1)");
  run(L.get(), "runtimeError()");
  EXPECT_EQ(rowOf("probe_u32").calls, 2u);
  EXPECT_EQ(rowOf("probe_runtimeError").calls, 1u);
  // The site names the file that lists the binding, not the kit.
  ASSERT_NE(rowOf("probe_u32").site, nullptr);
  EXPECT_TRUE(std::string(rowOf("probe_u32").site->file).ends_with("binding_kit_test.cpp"));
}

TEST(BindingKit, RejectedCallsAreLoggedAtInfoLevel) {
  tinylog::Capture cap;
  LuaBinding::logRejectedCall("Expected a table as argument.", "cpp/luabind/x_wrapper.cpp",
                              "DictSearch_JMDICT_search");
  EXPECT_EQ(cap.texts(tinylog::info),
            std::vector<std::string>{"[Lua Error]: Expected a table as argument. "
                                     "cpp/luabind/x_wrapper.cpp::DictSearch_JMDICT_search()\n"});
}

TEST(BindingKit, RegistersTablesAndSingleFunctions) {
  State L = probeState();
  EXPECT_EQ(run(L.get(), "type(Probe.textLength) .. type(Probe.low32) .. type(runtimeError)"),
            "functionfunctionfunction");
  EXPECT_EQ(run(L.get(),
                "(function() local n = 0 for _ in pairs(Probe) do n = n + 1 end "
                "return n end)()"),
            "4");
}

}  // namespace
