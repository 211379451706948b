/*
 * Checks the functions that carry strings, code points, integers and lists between C++ and Lua.
 * Readers are run as a native function called from Lua, so that the errors they raise come back as
 * text. Pushers are called directly, and a Lua expression then judges the value they left.
 * Throughout, a reader must leave the stack as it was and a pusher must add exactly one value.
 */
#include "luabind/lua_value_pushers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "metrics/metrics.h"

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// Each test gets its own fixture object and thus its own interpreter, so the globals `probe` and
// `v` never pass from one test to another.
class LuaValuePushersTest : public testing::Test {
 protected:
  LuaValuePushersTest() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~LuaValuePushersTest() override { lua_close(L); }

  // Runs `reader` as a native function called from Lua with the value of the
  // expression `arg` as its argument 1; "" when it ran, else the Lua error.
  std::string callWith(const std::string& arg, std::function<void(lua_State*)> reader) {
    // The native function cannot capture, so it finds the reader through this static pointer. It
    // points at the parameter and is valid only until callWith returns.
    static std::function<void(lua_State*)>* current = nullptr;
    current = &reader;
    lua_register(L, "probe", [](lua_State* S) -> int {
      // The height is compared only when the reader returns normally; a Lua error leaves the
      // function before the check.
      int top = lua_gettop(S);
      (*current)(S);
      EXPECT_EQ(lua_gettop(S), top) << "a reader changed the stack";
      return 0;
    });
    // `arg` is pasted in as source, so an empty string calls `probe` with no argument at all.
    if (luaL_dostring(L, ("probe(" + arg + ")").c_str()) == LUA_OK) return "";
    // The text is copied before the pop, because Lua guarantees the pointer only while the value
    // is on the stack.
    std::string err = lua_tostring(L, -1);
    lua_pop(L, 1);
    return err;
  }

  // Evaluates a Lua check with the pushed value in global `v`.
  bool check(const char* predicate) {
    // Takes the pushed value off the stack, so after check() the height is back to what it was
    // before the push.
    lua_setglobal(L, "v");
    std::string code = std::string("return ") + predicate;
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
      ADD_FAILURE() << lua_tostring(L, -1);
      lua_pop(L, 1);
      return false;
    }
    bool ok = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return ok;
  }

  lua_State* L;
};

TEST_F(LuaValuePushersTest, PopCodePoints) {
  std::u32string got;
  auto read = [&](lua_State* S) { got = luaPopU32String(S, 1); };
  EXPECT_EQ(callWith("{12354, 12356}", read), "");
  EXPECT_EQ(got, U"\u3042\u3044");
  EXPECT_EQ(callWith("{}", read), "");
  EXPECT_EQ(got, U"");
  EXPECT_EQ(callWith("{4294967296 + 65, '66'}", read), "");
  EXPECT_EQ(got, U"AB");  // low 32 bits; a numeric string reads as its integer
  EXPECT_THAT(callWith("{1.5}", read), HasSubstr("number has no integer representation"));
  EXPECT_THAT(callWith("{'x'}", read), HasSubstr("number expected, got string"));
}

TEST_F(LuaValuePushersTest, PopStringJoinsItems) {
  std::string got;
  auto read = [&](lua_State* S) { got = luaPopString(S, 1); };
  EXPECT_EQ(callWith("{'ab', 'c', 5}", read), "");
  EXPECT_EQ(got, "abc5");
  // Each item is cut at its first zero byte, so 'a\0b' adds only "a" and the join gives "ac".
  EXPECT_EQ(callWith("{'a\\0b', 'c'}", read), "");
  EXPECT_EQ(got, "ac");
  EXPECT_THAT(callWith("{{}}", read), HasSubstr("string expected, got table"));
}

TEST_F(LuaValuePushersTest, PopChar32ArrayReadsEveryValue) {
  std::vector<char32_t> got;
  auto read = [&](lua_State* S) { got = luaPopChar32Array(S, 1); };
  // Nothing raises here, unlike in the code-point reader. Text, booleans and fractions become 0
  // and keep their place, so six items give six values, and -1 wraps to 0xFFFFFFFF.
  EXPECT_EQ(callWith("{65, 'x', 66, true, 2.5, -1}", read), "");
  EXPECT_EQ(got, (std::vector<char32_t>{65, 0, 66, 0, 0, 0xFFFFFFFFu}));
}

TEST_F(LuaValuePushersTest, PopsRejectValuesThatAreNotTables) {
  std::vector<std::function<void(lua_State*)>> readers = {
      [](lua_State* S) { luaPopChar32Array(S, 1); },
      [](lua_State* S) { luaPopU32String(S, 1); },
      [](lua_State* S) { luaPopString(S, 1); },
  };
  // Each reader is tried with a string and with a missing argument; both must give the same
  // message.
  for (auto& reader : readers) {
    EXPECT_THAT(callWith("'abc'", reader), HasSubstr("Expected a table as the argument"));
    EXPECT_THAT(callWith("", reader), HasSubstr("Expected a table as the argument"));
  }
}

TEST_F(LuaValuePushersTest, EachPusherAddsOneValueAndReturnsOne) {
  // Empty input is not uniform: code points and integers give an empty table, while the map and
  // both lists of strings give nil. Zero bytes differ too: strings keep them, but the map key
  // "k\0x" is cut to "k". The value 4294967295 must arrive as a positive integer, not wrapped or
  // turned into a float.
  struct Case {
    const char* name;
    std::function<int(lua_State*)> push;
    const char* predicate;
  } cases[] = {
      {"string", [](lua_State* S) { return luaPushString(S, "a\0b"s); }, "v == 'a\\0b'"},
      {"empty string", [](lua_State* S) { return luaPushString(S, ""); }, "v == ''"},
      {"code points", [](lua_State* S) { return luaPushU32String(S, U"\u3042\U0001F600"); },
       "#v == 2 and v[1] == 12354 and v[2] == 128512"},
      {"no code points", [](lua_State* S) { return luaPushU32String(S, U""); },
       "type(v) == 'table' and next(v) == nil"},
      {"ints", [](lua_State* S) { return luaPushVectorInt(S, {1, 4294967295u}); },
       "#v == 2 and v[1] == 1 and v[2] == 4294967295 and math.type(v[2]) == 'integer'"},
      {"no ints", [](lua_State* S) { return luaPushVectorInt(S, {}); },
       "type(v) == 'table' and next(v) == nil"},
      {"map", [](lua_State* S) { return luaPushMapStringInt(S, {{"a", -1}, {"k\0x"s, 3}}); },
       "v.a == -1 and v.k == 3"},
      {"empty map", [](lua_State* S) { return luaPushMapStringInt(S, {}); }, "v == nil"},
      {"strings", [](lua_State* S) { return luaPushVectorString(S, {"x", "y\0z"s}); },
       "#v == 2 and v[1] == 'x' and v[2] == 'y\\0z'"},
      {"no strings", [](lua_State* S) { return luaPushVectorString(S, {}); }, "v == nil"},
      {"code-point strings", [](lua_State* S) { return luaPushVectorString32(S, {U"ab", U""}); },
       "#v == 2 and v[1][1] == 97 and v[1][2] == 98 and next(v[2]) == nil"},
      {"no code-point strings", [](lua_State* S) { return luaPushVectorString32(S, {}); },
       "v == nil"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    int top = lua_gettop(L);
    EXPECT_EQ(c.push(L), 1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(check(c.predicate));
    EXPECT_EQ(lua_gettop(L), top);
  }
}

// Gives 0 for a site that is not in the snapshot, so a baseline can be taken before its first
// call.
std::uint64_t callsOf(const char* site) {
  for (const auto& row : Velra::Metrics::snapshot()) {
    if (std::string(row.site->name) == site) return row.calls;
  }
  return 0;
}

// Each element of a list of strings counts as one call of the element pusher.
TEST_F(LuaValuePushersTest, ListPushersCountTheirElements) {
  // Earlier calls may already have been counted, so the test compares differences: three elements
  // add 3 to the element pusher but 1 to the list pusher.
  std::uint64_t strings = callsOf("luaPushString"), lists = callsOf("luaPushVectorString");
  luaPushVectorString(L, {"a", "b", "c"});
  EXPECT_EQ(callsOf("luaPushString"), strings + 3);
  EXPECT_EQ(callsOf("luaPushVectorString"), lists + 1);
  std::uint64_t points = callsOf("luaPushU32String");
  luaPushVectorString32(L, {U"a", U"b"});
  EXPECT_EQ(callsOf("luaPushU32String"), points + 2);
  // Both pushed lists are still on the stack, as nothing consumed them.
  lua_settop(L, 0);
}

}  // namespace
