/*
 * Runs the module entry luaopen_velra_core in new Lua states and checks what it leaves behind: its
 * return count, the preload table, the log lines and the print it installs. Tests that run the
 * entry build their state with freshState, so a changed os or math table in one cannot reach
 * another. The test of the globals evaluates Lua expressions through velra_test::evalExpression
 * instead. A tinylog::Capture has to exist before the call whose log it checks.
 */
#include "luabind/velra_module.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "luabind/lua_module_loader.h"
#include "support/lua_eval.h"
#include "tinylog/tinylog.h"

namespace {

using State = std::unique_ptr<lua_State, void (*)(lua_State*)>;

// The deleter closes the state when the pointer leaves scope. The standard libraries must be open
// before the entry runs, since the tests expect math, os and package to be there.
State freshState() {
  State L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  return L;
}

// A non-OK status means Lua left its error message on top of the stack. Comparing the result with
// an empty string therefore prints the Lua message when a test fails.
std::string errorOf(lua_State* L, int status) {
  return status == LUA_OK ? "" : lua_tostring(L, -1);
}

TEST(VelraModule, EntryRegistersPreloadsAndLeavesTheMathTable) {
  State L = freshState();
  ASSERT_EQ(luaopen_velra_core(L.get()), 1);
  lua_getglobal(L.get(), "math");
  // The entry's one result was on top until getglobal pushed math over it, so the two tables now
  // sit at -2 and -1.
  EXPECT_TRUE(lua_rawequal(L.get(), -1, -2));
  lua_settop(L.get(), 0);
  for (const std::string& name : preloadModuleNames) {
    lua_getglobal(L.get(), "package");
    lua_getfield(L.get(), -1, "preload");
    lua_getfield(L.get(), -1, name.c_str());
    EXPECT_TRUE(lua_isfunction(L.get(), -1)) << name;
    // Each pass pushes package, preload and the entry; clearing the stack stops them piling up
    // over the names.
    lua_settop(L.get(), 0);
  }
}

TEST(VelraModule, RequireByNameAsLuaDoes) {
  State L = freshState();
  lua_getglobal(L.get(), "package");
  lua_getfield(L.get(), -1, "preload");
  lua_pushcfunction(L.get(), luaopen_velra_core);
  // With the function on top, the preload table is at -2. Once stored there, require finds the
  // entry as a loader without searching for a file.
  lua_setfield(L.get(), -2, "velra_core");
  lua_settop(L.get(), 0);
  EXPECT_EQ(errorOf(L.get(), luaL_dostring(L.get(), R"(
    local m = require("velra_core")
    assert(m == math)
    assert(require("LuaUnit").VERSION == "3.4")
  )")),
            "");
}

// The entry's own lines frame the registration steps, which run in their
// fixed order before any module is preloaded.
TEST(VelraModule, RegistersInTheFixedOrderBeforePreloading) {
  const std::vector<std::string> steps = {
      "Loading Velra module\n",      "Registering DictManagement\n", "Registering KanaProcessor\n",
      "Registering DictSearch\n",    "Registering UserNotes\n",      "Registering Notes\n",
      "Registering Settings\n",      "Registering Unicode\n",        "Registering Grammar\n",
      "Registering ScriptUtilities\n", "Registering SpeechHost\n",   "Pelk module loaded\n",
  };
  tinylog::Capture cap;
  State L = freshState();
  ASSERT_EQ(luaopen_velra_core(L.get()), 1);
  std::vector<std::string> logged = cap.texts(tinylog::debug);
  std::vector<std::string> seen;
  // Starts one past the last index, so a log with no preload line fails the final check below.
  std::size_t firstPreload = logged.size();
  std::size_t speechHost = 0;
  for (std::size_t i = 0; i < logged.size(); ++i) {
    // Keeps the order of the log, so a missing, repeated or swapped step makes seen differ from
    // steps, while unrelated lines are ignored.
    if (std::find(steps.begin(), steps.end(), logged[i]) != steps.end()) seen.push_back(logged[i]);
    if (logged[i] == "Registering SpeechHost\n") speechHost = i;
    if (logged[i].rfind("Preloading module ", 0) == 0) firstPreload = std::min(firstPreload, i);
  }
  EXPECT_EQ(seen, steps);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), steps.front());
  EXPECT_EQ(logged.back(), steps.back());
  EXPECT_GT(firstPreload, speechHost);
  EXPECT_LT(firstPreload, logged.size());
}

// Every global that the scripting interface has so far, in the shared state
// that the library creates.
TEST(VelraModule, SharedStateHasEveryGlobal) {
  struct Global {
    const char* name;
    const char* type;
  } globals[] = {
      {"print", "function"},
      {"isJCommonKanji", "function"},
      {"isJRareKanji", "function"},
      {"isJKanji", "function"},
      {"isJKatakana", "function"},
      {"isJHiragana", "function"},
      {"isJPunctuation", "function"},
      {"isLPunctuation", "function"},
      {"isCyrillic", "function"},
      {"isLatin", "function"},
      {"isEndsWithA", "function"},
      {"isEndsWithI", "function"},
      {"isEndsWithU", "function"},
      {"isEndsWithE", "function"},
      {"isEndsWithO", "function"},
      {"toRomaji", "function"},
      {"fromRomaji", "function"},
      {"toKiriji", "function"},
      {"fromKiriji", "function"},
      {"katakanaToHiragana", "function"},
      {"hiraganaToKatakana", "function"},
      {"generateKanaString", "function"},
      {"generateRomajiString", "function"},
      {"generateKirijiString", "function"},
      {"RomanizationTypes", "function"},
      {"Unicode", "table"},
      {"Settings", "table"},
      {"runScriptFromTextFile", "function"},
  };
  for (const Global& g : globals) {
    // The value of a string expression comes back with its quotes, so the expected type name is
    // wrapped in them too.
    EXPECT_EQ(velra_test::evalExpression(std::string("type(") + g.name + ")").value,
              std::string("\"") + g.type + "\"")
        << g.name;
  }
  // The replacement print, not Lua's own: it is a C function of the library.
  EXPECT_EQ(velra_test::evalExpression("debug.getinfo(print, 'S').what").value, R"("C")");
  EXPECT_EQ(velra_test::evalExpression("print == require('_G').print").value, "true");
}

// A failed seeding step ends the entry with no result, and says why.
TEST(VelraModule, SeedingFailuresEndTheEntryQuietly) {
  // Level 0 in error() keeps the file position out of the message, which lets the expected log
  // text be exact.
  struct Case {
    const char* sabotage;
    const char* expectedLog;
  } cases[] = {
      {"os.time = function() error('no clock', 0) end", "Error calling os.time: no clock\n"},
      {"math.randomseed = function() error('no seed', 0) end",
       "Error calling math.randomseed: no seed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sabotage);
    tinylog::Capture cap;
    // A state shared by the cases would still have the broken os.time of the first one when the
    // second runs.
    State L = freshState();
    ASSERT_EQ(luaL_dostring(L.get(), c.sabotage), LUA_OK);
    EXPECT_EQ(luaopen_velra_core(L.get()), 0);
    EXPECT_TRUE(cap.contains(c.expectedLog));
    EXPECT_FALSE(cap.contains("Pelk module loaded\n"));
  }
}

// print writes strings and numbers, keeps a TAB between every two arguments
// and logs every value and separator at the info level.
TEST(VelraModule, PrintWritesStringsAndNumbersWithSeparators) {
  using namespace std::string_literals;
  // In the first row nil writes nothing but keeps its separators: 1, TAB, TAB, a, newline, which
  // is five log entries.
  struct Case {
    const char* call;
    // A std::string, because the last row holds a zero byte at which a plain C string would end.
    std::string output;
    std::vector<std::string> logged;
  } cases[] = {
      {"print(1, nil, 'a')", "1\t\ta\n", {"1", "\t", "\t", "a", "\n"}},
      {"print()", "\n", {"\n"}},
      {"print(true)", "\n", {"\n"}},
      {"print('x\\0y', 2.5)", "x\0y\t2.5\n"s, {"x\0y"s, "\t", "2.5", "\n"}},
  };
  State L = freshState();
  ASSERT_EQ(luaopen_velra_core(L.get()), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The state is shared by all rows, but log and stdout are captured anew for each, so one
    // call's output cannot mix with the next.
    tinylog::Capture cap;
    testing::internal::CaptureStdout();
    ASSERT_EQ(luaL_dostring(L.get(), c.call), LUA_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(cap.texts(tinylog::info), c.logged);
  }
}

}  // namespace
