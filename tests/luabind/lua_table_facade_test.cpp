/*
 * Checks the C++ facade over a Lua module: opening it by name, calling its members with no
 * argument or one, and turning results and Lua errors into C++ values or a LuaException. The
 * fixture provides a probe module whose members each return or raise one kind of value. Tests open
 * a facade on it and compare results, exception texts and often the stack height, because every
 * facade works on the same shared state.
 */
#include "luabind/lua_table_facade.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "support/lua_helpers.h"
#include "tinylog/tinylog.h"

namespace {

using LuaScripting::LuaContextManager;
using LuaScripting::LuaException;
using LuaScripting::LuaTableFacade;
using testing::HasSubstr;
using testing::StartsWith;

// A module with one member per behaviour under test.
const char* kProbeModule = R"(
local M = {}
M.count = 0
M.n = 5
function M.raiseMessage() error({message = "bad word"}) end
function M.raiseEmptyTable() error({}) end
function M.raiseEmptyMessage() error({message = ""}) end
function M.raiseNumberMessage() error({message = 7}) end
function M.raiseNumber() error(42) end
function M.raiseFraction() error(1.5) end
function M.raiseTrue() error(true) end
function M.raiseNil() error(nil) end
function M.raiseString() error("plain", 0) end
function M.raiseFunction() error(print) end
function M.twelve() return 12 end
function M.two() return 2.0 end
function M.oneAndHalf() return 1.5 end
function M.nothing() return nil end
function M.nulString() return "a\0b" end
function M.aTable() return {} end
function M.aString() return "x" end
function M.mixedList() return {"a", 2, true, "b"} end
function M.yes() return true end
function M.no() return false end
function M.zero() return 0 end
function M.twoInt() return 2 end
function M.intText() return "3" end
function M.wordText() return "x" end
function M.length(s) return #s end
function M.kind(a, b) return type(a) .. ":" .. tostring(b) end
function M.bump() M.count = M.count + 1; return M.count end
local Class = {}
Class.__index = Class
function Class:name() return self.label end
function M.new(label) return setmetatable({label = label}, Class) end
return M
)";

class LuaTableFacadeTest : public testing::Test {
 protected:
  // Runs before each test, so the probe module is defined by the time a test constructs its
  // facade.
  void SetUp() override { velra_test::definePreloadModule("FacadeProbe", kProbeModule); }

  // The mutex is released again on return. Callers read the height before and after facade calls
  // to show that nothing stays behind on the shared stack.
  static int stackTop() {
    auto& ctx = LuaContextManager::getInstance();
    std::lock_guard lock(ctx.mutex);
    return lua_gettop(ctx.getLuaState());
  }

  // Calls the member as a plain function and hands back the exception's text. The fallback text
  // matches none of the expected ones, so a call that wrongly succeeds shows up as a failed
  // comparison.
  static std::string callError(LuaTableFacade& facade, const std::string& member) {
    try {
      facade.callNoArgsForString(LuaTableFacade::Function, member);
    } catch (const LuaException& e) {
      return e.what();
    }
    return "(no exception)";
  }
};

TEST_F(LuaTableFacadeTest, ErrorValuesBecomeReadableTexts) {
  // A table contributes its `message`, with a number turned into text (7 gives "7"); an empty
  // message is treated like a missing one. Strings pass unchanged, numbers and booleans are shown
  // with their type, and other values are described by type alone.
  struct Case {
    const char* member;
    const char* text;
  } cases[] = {
      {"raiseMessage", "bad word"},
      {"raiseEmptyTable", "error table returned from Lua"},
      {"raiseEmptyMessage", "error table returned from Lua"},
      {"raiseNumberMessage", "7"},
      {"raiseNumber", "error number returned from Lua: 42"},
      {"raiseFraction", "error number returned from Lua: 1.5"},
      {"raiseTrue", "error boolean returned from Lua: true"},
      {"raiseNil", "error value of type nil"},
      {"raiseString", "plain"},
      {"raiseFunction", "error value of type function"},
  };
  LuaTableFacade facade("FacadeProbe");
  int top = stackTop();
  for (const Case& c : cases) {
    // Including the newline and the traceback heading pins the end of the message, so "7" could
    // not match a longer number. The frames that follow are left open.
    std::string expected = std::string("LuaException: Error calling '") + c.member + "': " + c.text +
                           "\nstack traceback:";
    EXPECT_THAT(callError(facade, c.member), StartsWith(expected)) << c.member;
    // Failed calls must clean up too: an error value or message handler left behind would raise
    // the height with each case.
    EXPECT_EQ(stackTop(), top) << c.member;
  }
}

// Called from Lua, the traceback lists the Lua frames that led to the call;
// the facade re-enters the mutex that the running script holds.
TEST_F(LuaTableFacadeTest, TracebackShowsTheCallingLuaCode) {
  // The registered function cannot capture, so it reaches the facade through this static pointer.
  // The pointer refers to a local object, so `callFailing` may be called only while this test
  // runs.
  static LuaTableFacade* facade = nullptr;
  LuaTableFacade probe("FacadeProbe");
  facade = &probe;
  auto& ctx = LuaContextManager::getInstance();
  {
    std::lock_guard lock(ctx.mutex);
    lua_register(ctx.getLuaState(), "callFailing", [](lua_State* L) -> int {
      // A C++ exception must not travel through the interpreter's own frames, so it is caught here
      // and its text becomes the Lua result.
      try {
        facade->callNoArgsForString(LuaTableFacade::Function, "raiseString");
        lua_pushstring(L, "(no exception)");
      } catch (const LuaException& e) {
        lua_pushstring(L, e.what());
      }
      return 1;
    });
  }
  // `outer` is a local function called from the main chunk, which yields the two traceback entries
  // checked below.
  ASSERT_EQ(velra_test::runLua("local function outer() return callFailing() end\n"
                               "failure = outer()"),
            "");
  std::string text = velra_test::globalText("failure");
  EXPECT_THAT(text, StartsWith("LuaException: Error calling 'raiseString': plain\nstack traceback:"));
  EXPECT_THAT(text, HasSubstr("in local 'outer'"));
  EXPECT_THAT(text, HasSubstr("in main chunk"));
}

TEST_F(LuaTableFacadeTest, StringResults) {
  LuaTableFacade facade("FacadeProbe");
  // Numbers follow Lua's own conversion, so the float 2.0 stays "2.0" while the integer 12 has no
  // fraction. Nil becomes an empty string. The zero byte inside a result survives, hence the
  // expected string with an explicit length of 3.
  struct Case {
    const char* member;
    std::string result;
  } cases[] = {
      {"twelve", "12"}, {"two", "2.0"}, {"oneAndHalf", "1.5"},
      {"nothing", ""}, {"nulString", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(facade.callNoArgsForString(LuaTableFacade::Function, c.member), c.result) << c.member;
  }
  // A table has no string form here and is refused, with the actual type in the message.
  EXPECT_EQ(callError(facade, "aTable"), "LuaException: Expected a string return value, got table");
}

TEST_F(LuaTableFacadeTest, StringListResults) {
  LuaTableFacade facade("FacadeProbe");
  // Four items give three strings: the boolean is dropped, and the number is written with six
  // decimals, unlike in a single string result.
  EXPECT_EQ(facade.callNoArgsForStringList(LuaTableFacade::Function, "mixedList"),
            (std::vector<std::string>{"a", "2.000000", "b"}));
  // Nil counts as an empty list, whereas the string in the next call is an error.
  EXPECT_TRUE(facade.callNoArgsForStringList(LuaTableFacade::Function, "nothing").empty());
  try {
    facade.callNoArgsForStringList(LuaTableFacade::Function, "aString");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_STREQ(e.what(), "LuaException: Expected a table return value, got string");
  }
}

TEST_F(LuaTableFacadeTest, BoolResults) {
  LuaTableFacade facade("FacadeProbe");
  // This is not Lua's truth rule, under which 0 and "x" would be true. Numbers and numeric text
  // count by their integer value, so 2 and "3" give true and 0 gives false. 1.5, which has no
  // integer form, and "x", which is no number, give false as well.
  struct Case {
    const char* member;
    bool result;
  } cases[] = {{"yes", true},     {"no", false},     {"nothing", false},  {"zero", false},
               {"twoInt", true},  {"intText", true}, {"wordText", false}, {"oneAndHalf", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(facade.callNoArgsForBool(LuaTableFacade::Function, c.member), c.result) << c.member;
  }
}

TEST_F(LuaTableFacadeTest, ReferenceResultsAndInstances) {
  LuaTableFacade facade("FacadeProbe");
  // Nil yields 0 instead of a reference, while false is stored and gets a real one, so a caller
  // can tell the two apart.
  EXPECT_EQ(facade.callNoArgsForRef(LuaTableFacade::Function, "nothing"), 0);
  int falseRef = facade.callNoArgsForRef(LuaTableFacade::Function, "no");
  EXPECT_NE(falseRef, 0);
  {
    auto& ctx = LuaContextManager::getInstance();
    std::lock_guard lock(ctx.mutex);
    EXPECT_FALSE(LuaTableFacade::isTableReference(ctx.getLuaState(), falseRef));
  }

  // A reference that holds no table is refused and stays the caller's.
  int stringRef = facade.callForRef(LuaTableFacade::Function, "kind", "x");
  try {
    // `kind` received one argument, so the reference holds the string "string:nil".
    facade.newSelfInstance(stringRef);
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_STREQ(e.what(), "LuaException: Failed to create new instance: not a table.");
  }
  // The refused call left the facade on its module: `twelve` is still found there.
  EXPECT_EQ(facade.callNoArgsForString(LuaTableFacade::Function, "twelve"), "12");

  // An instance made by the module finds its class's methods through __index.
  int instance = facade.callForRef(LuaTableFacade::Function, "new", "first");
  // From here on members are looked up in the instance, and a Method call passes it as self, so
  // `name` returns its label "first". Its reference is not among those released at the end.
  facade.newSelfInstance(instance);
  EXPECT_EQ(facade.callNoArgsForString(LuaTableFacade::Method, "name"), "first");

  auto& ctx = LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  // A registry reference keeps its value alive until it is released, and the shared state outlives
  // this test.
  luaL_unref(ctx.getLuaState(), LUA_REGISTRYINDEX, falseRef);
  luaL_unref(ctx.getLuaState(), LUA_REGISTRYINDEX, stringRef);
}

TEST_F(LuaTableFacadeTest, ArgumentsAndCallTypes) {
  LuaTableFacade facade("FacadeProbe");
  // Method puts the facade's table before the argument, so `kind` sees a table and "x". Function
  // passes "x" alone, which leaves the second parameter nil.
  EXPECT_EQ(facade.callForString(LuaTableFacade::Method, "kind", "x"), "table:x");
  EXPECT_EQ(facade.callForString(LuaTableFacade::Function, "kind", "x"), "string:nil");
  EXPECT_EQ(facade.callNoArgsForString(LuaTableFacade::Method, "kind"), "table:nil");
  // The argument ends at its first zero byte.
  EXPECT_EQ(facade.callForString(LuaTableFacade::Function, "length", std::string("ab\0cd", 5)), "2");
}

TEST_F(LuaTableFacadeTest, MembersThatCannotBeCalled) {
  LuaTableFacade facade("FacadeProbe");
  int top = stackTop();
  // A member holding 5 and a missing member get the same text, because the check asks whether the
  // value can be called. Comparing the full text also shows that no traceback is added.
  EXPECT_EQ(callError(facade, "n"), "LuaException: Member 'n' is not callable");
  EXPECT_EQ(callError(facade, "absent"), "LuaException: Member 'absent' is not callable");
  EXPECT_EQ(stackTop(), top);
}

TEST_F(LuaTableFacadeTest, ModulesThatCannotBeOpened) {
  // One module raises a table without a message, the other runs fine but returns something without
  // members. They cover the two ways of failing: during require and after it.
  velra_test::definePreloadModule("RaisesTable", "error({})");
  velra_test::definePreloadModule("ReturnsNumber", "return 5");
  struct Case {
    const char* module;
    const char* prefix;
  } cases[] = {
      {"NoSuchModule", "LuaException: Error requiring module 'NoSuchModule': module 'NoSuchModule' not found"},
      {"RaisesTable", "LuaException: Error requiring module 'RaisesTable': unknown error"},
      {"ReturnsNumber",
       "LuaException: Error loading module 'ReturnsNumber': require did not return a table"},
      {"LexiconPOS", "LuaException: Error loading module 'LexiconPOS': require did not return a table"},
  };
  int top = stackTop();
  for (const Case& c : cases) {
    try {
      // The constructor itself performs the require, so no member call is needed to provoke the
      // error.
      LuaTableFacade facade(c.module);
      ADD_FAILURE() << c.module << " opened";
    } catch (const LuaException& e) {
      EXPECT_THAT(e.what(), StartsWith(c.prefix));
    }
    // No destructor runs for an object whose constructor threw, so the constructor has to restore
    // the stack before the exception leaves it.
    EXPECT_EQ(stackTop(), top);
  }
}

TEST_F(LuaTableFacadeTest, LogsLoadingAModule) {
  // The capture has to exist before the facade, since both lines are written during construction.
  tinylog::Capture cap;
  LuaTableFacade facade("FacadeProbe");
  EXPECT_TRUE(cap.contains("Loading module FacadeProbe\n"));
  EXPECT_TRUE(cap.contains("Module FacadeProbe loaded successfully\n"));
}

// The context's mutex serialises calls from several threads.
TEST_F(LuaTableFacadeTest, CallsFromManyThreadsAreSerialised) {
  LuaTableFacade facade("FacadeProbe");
  constexpr int kThreads = 4, kCalls = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // All threads share one facade. Their return values are ignored, since a lost update would
    // show in the final count.
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) facade.callNoArgsForString(LuaTableFacade::Function, "bump");
    });
  }
  // Every thread must have finished before the count is read: 4 threads of 250 calls make 1000, so
  // the next call returns 1001. This relies on no other test calling `bump`.
  for (auto& t : threads) t.join();
  EXPECT_EQ(facade.callNoArgsForString(LuaTableFacade::Function, "bump"),
            std::to_string(kThreads * kCalls + 1));
}

}  // namespace
