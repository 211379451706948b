/*
 * Checks running Lua code from files, strings and blocks of memory in the one shared context.
 * Scripts report back through Lua globals, while errors are read from captured log lines. Loading
 * and running are separate steps, and the tests tell them apart: a script that loads but then
 * raises still counts as loaded. Several tests also compare the stack height before and after,
 * since the shared state outlives each run.
 */
#include "luabind/lua_script_executor.h"

#include <memory>
#include <mutex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "luabind/context_module_entry.h"
#include "luabind/lua_context.h"
#include "support/lua_helpers.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using LuaScripting::LuaContextManager;
using testing::HasSubstr;
using testing::StartsWith;

// Holds the mutex only while reading the height, so the script run between two calls can take it
// for itself.
int sharedTop() {
  auto& ctx = LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  return lua_gettop(ctx.getLuaState());
}

// The compiled form of `source`, as luac would write it.
std::string compileChunk(const std::string& source) {
  // A private state does the compiling, so the shared one sees neither the function nor a change
  // of its stack.
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  EXPECT_EQ(luaL_loadstring(L.get(), source.c_str()), LUA_OK);
  std::string out;
  // lua_dump may deliver the chunk in several pieces; the writer appends each by length, since
  // bytecode contains zero bytes, and returns 0 to continue. The final 0 keeps the debug
  // information.
  lua_dump(
      L.get(),
      [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &out, 0);
  return out;
}

TEST(LuaScriptExecutor, RunsFilesAndReportsWhetherTheyLoaded) {
  velra_test::TempDir dir;
  // `loaded` and `marker` differ on purpose. fails.lua compiles, sets 'before' and then raises, so
  // it gives true with a logged error. syntax.lua leaves the marker empty although its first line
  // is valid, because a file is compiled whole before any of it runs. ok.lua shows that a leading
  // "#" line is skipped.
  struct Case {
    const char* name;
    std::string content;  // empty: the file does not exist
    bool loaded;
    const char* marker;   // value of global `marker` afterwards
    const char* log;      // a debug line that must appear
  } cases[] = {
      {"missing.lua", "", false, "", "Lua Load Error: cannot open "},
      {"syntax.lua", "marker = 'ran'\nlocal = 1\n", false, "", "Lua Load Error: "},
      {"fails.lua", "marker = 'before'\nerror('stop here')\n", true, "before",
       "Lua Error: "},
      {"ok.lua", "#!/usr/bin/env lua\nmarker = 'ok'\n", true, "ok", nullptr},
      {"compiled.luac", compileChunk("marker = 'compiled'"), true, "compiled", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    if (!c.content.empty()) velra_test::writeFile(path, c.content);
    // Without this reset the value left by the previous case could pass for the result of this
    // one.
    ASSERT_EQ(velra_test::runLua("marker = ''"), "");
    int top = sharedTop();
    tinylog::Capture cap;
    EXPECT_EQ(runScriptFromTextFile(path.c_str()), c.loaded);
    EXPECT_EQ(velra_test::globalText("marker"), c.marker);
    EXPECT_EQ(sharedTop(), top);
    if (c.log) {
      EXPECT_TRUE(cap.contains(c.log)) << testing::PrintToString(cap.texts());
    }
  }
}

TEST(LuaScriptExecutor, RunErrorsAreLoggedWithTheirText) {
  velra_test::TempDir dir;
  // Level 0 keeps Lua from putting a position before 'plain', and a number never gets one, so
  // whole lines can be compared. A table without a __tostring metamethod is described by its type.
  struct Case {
    const char* source;
    const char* logged;
  } cases[] = {
      {"error('plain', 0)", "Lua Error: plain\n"},
      {"error(42)", "Lua Error: 42\n"},
      {"error({})", "Lua Error: (error object is a table value)\n"},
  };
  LuaContextManager::getInstance();  // its creation logs too
  for (const Case& c : cases) {
    std::string path = dir.file("e.lua");
    velra_test::writeFile(path, c.source);
    tinylog::Capture cap;
    EXPECT_TRUE(runScriptFromTextFile(path.c_str()));
    // Comparing the whole list also proves that a failing run writes no other debug line.
    EXPECT_EQ(cap.texts(tinylog::debug), std::vector<std::string>{c.logged});
  }
}

// A script that runs another script: the inner one runs on the same thread
// inside the outer run, which re-enters the context's mutex.
TEST(LuaScriptExecutor, NestedRunsShareTheStateAndTheThread) {
  velra_test::TempDir dir;
  std::string inner = dir.file("inner.lua"), outer = dir.file("outer.lua");
  velra_test::writeFile(inner, "seen = shared .. '+inner'\n");
  // The inner script reads the global `shared` and sets `seen` to 'outer+inner', so `first` is
  // true. The absent file gives false rather than a Lua error, so the last line is still reached.
  velra_test::writeFile(outer,
                        "shared = 'outer'\n"
                        "first = runNested(...)\n"
                        "second = runNested('" + dir.file("absent.lua") + "')\n"
                        "result = seen .. ' ' .. tostring(first) .. ' ' .. tostring(second)\n");
  {
    auto& ctx = LuaContextManager::getInstance();
    std::lock_guard lock(ctx.mutex);
    // The lambda captures nothing, as a lua_CFunction requires; the path arrives as the Lua
    // argument instead.
    lua_register(ctx.getLuaState(), "runNested", [](lua_State* L) -> int {
      lua_pushboolean(L, runScriptFromTextFile(luaL_checkstring(L, 1)));
      return 1;
    });
  }
  // The outer chunk gets the inner path as its vararg through a wrapper script.
  std::string wrapper = dir.file("wrapper.lua");
  // The paths are pasted into single-quoted Lua literals, so they must contain no quote or
  // backslash.
  velra_test::writeFile(wrapper, "assert(loadfile('" + outer + "'))('" + inner + "')\n");
  EXPECT_TRUE(runScriptFromTextFile(wrapper.c_str()));
  EXPECT_EQ(velra_test::globalText("result"), "outer+inner true false");
}

TEST(LuaScriptExecutor, LoadsStringsAndFindsFunctions) {
  auto& ctx = LuaContextManager::getInstance();
  std::lock_guard lock(ctx.mutex);
  int top = lua_gettop(ctx.getLuaState());
  LuaScriptExecutor executor;
  EXPECT_FALSE(executor.isFuncExists("greet"));
  ASSERT_TRUE(executor.loadScriptFromString("function greet() end\nnotAFunction = 1"));
  // Loading leaves the compiled chunk on the stack and defines nothing yet; execute() runs it and
  // takes it off, which creates `greet`.
  EXPECT_EQ(lua_gettop(ctx.getLuaState()), top + 1);
  executor.execute();
  EXPECT_EQ(lua_gettop(ctx.getLuaState()), top);
  EXPECT_TRUE(executor.isFuncExists("greet"));
  // The global exists but holds 1: the lookup tests for a function, not just for a name.
  EXPECT_FALSE(executor.isFuncExists("notAFunction"));
  EXPECT_EQ(lua_gettop(ctx.getLuaState()), top);

  tinylog::Capture cap;
  EXPECT_FALSE(executor.loadScriptFromString("this is not lua"));
  EXPECT_EQ(lua_gettop(ctx.getLuaState()), top);
  ASSERT_EQ(cap.texts().size(), 1u);
  // A chunk loaded from a string is named after its own text, which is why the source shows up in
  // the message.
  EXPECT_THAT(cap.texts()[0], StartsWith("Lua Load Error: [string \"this is not lua\"]:1:"));
  EXPECT_FALSE(executor.loadScriptFromBinaryFile("anything.luac"));
}

TEST(LuaScriptExecutor, RunsBlocksOfMemory) {
  LuaScriptExecutor executor;
  std::string good = "resource = 'ran'";
  // The block is given by its first byte and one past its last, so it needs no terminating zero.
  executor.loadScriptFromResource(good.data(), good.data() + good.size());
  EXPECT_EQ(velra_test::globalText("resource"), "ran");

  std::string compiled = compileChunk("resource = 'compiled'");
  executor.loadScriptFromResource(compiled.data(), compiled.data() + compiled.size());
  EXPECT_EQ(velra_test::globalText("resource"), "compiled");

  tinylog::Capture cap;
  std::string bad = "resource = ";
  // This chunk fails to compile and the next fails while running, so neither assigns the global,
  // and it still reads 'compiled' at the end.
  executor.loadScriptFromResource(bad.data(), bad.data() + bad.size());
  std::string failing = "error('from memory', 0)";
  executor.loadScriptFromResource(failing.data(), failing.data() + failing.size());
  std::vector<std::string> logged = cap.texts(tinylog::debug);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_THAT(logged[0], StartsWith("Lua Load Error: [string \"embedded_lua\"]"));
  EXPECT_EQ(logged[1], "Lua Error: from memory\n");
  EXPECT_EQ(velra_test::globalText("resource"), "compiled");
}

int refusingEntry(lua_State* L) { return luaL_error(L, "refused"); }

// A context that cannot be created reaches the host as the exception.
TEST(LuaScriptExecutor, RunnerPassesOnAFailedContextCreation) {
  // The entry has to be replaced before anything in this test touches the context, so that
  // creation happens inside runScriptFromTextFile.
  LuaScripting::detail::contextModuleEntry() = refusingEntry;
  EXPECT_THROW(runScriptFromTextFile("any.lua"), LuaScripting::LuaException);
}

}  // namespace
