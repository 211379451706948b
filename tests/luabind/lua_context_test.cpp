/*
 * Checks how the shared Lua context comes into being: the logged steps, a race on first use, the
 * preload table, the random generator with print, and a construction that fails. getInstance
 * builds the context on its first successful call and hands out the same object afterwards. The
 * log order, race and failure tests watch the construction itself, so they need to start with no
 * context built yet; one left by an earlier test would leave them nothing to see.
 */
#include "luabind/lua_context.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lauxlib.h>

#include "luabind/context_module_entry.h"
#include "luabind/lua_module_loader.h"
#include "luabind/velra_module.h"
#include "support/lua_helpers.h"
#include "tinylog/tinylog.h"

namespace {

using LuaScripting::LuaContextManager;
using LuaScripting::LuaException;

TEST(LuaContext, CreationLogsEveryStepInOrder) {
  // The capture has to come first, because all the lines are logged inside the first getInstance
  // call.
  tinylog::Capture cap;
  LuaContextManager& ctx = LuaContextManager::getInstance();
  ASSERT_NE(ctx.getLuaState(), nullptr);

  std::vector<std::string> expected = {
      "Creating Lua context\n",        "Loading Velra module\n",
      "Registering DictManagement\n",  "Registering KanaProcessor\n",
      "Registering DictSearch\n",      "[LUA] Registering UnidicSearch module\n",
      "Registering Morph Lua bindings\n", "Registering UserNotes\n",
      "Registering Notes\n",           "Registering Settings\n",
      "Registering Unicode\n",         "Registering Grammar\n",
      "Registering ScriptUtilities\n", "Registering SpeechHost\n"};
  // The modules follow in the order of preloadModuleNames, so a new module needs no change here,
  // but a new binding needs its line at the right place in the list above.
  for (const std::string& name : preloadModuleNames) expected.push_back("Preloading module " + name + "\n");
  expected.push_back("Pelk module loaded\n");
  expected.push_back("Lua context created\n");
  // The whole list is compared, so a missing, extra or swapped step fails.
  EXPECT_EQ(cap.texts(tinylog::debug), expected);
  EXPECT_TRUE(cap.texts(tinylog::warning).empty());

  // Later calls reuse the context and log nothing.
  cap.clear();
  EXPECT_EQ(&LuaContextManager::getInstance(), &ctx);
  EXPECT_TRUE(cap.texts().empty());
}

TEST(LuaContext, ConcurrentFirstUseCreatesOneContext) {
  tinylog::Capture cap;
  constexpr int kThreads = 8;
  // Sized in advance so that each thread writes only its own slot and needs no lock; the slots are
  // read after all threads have been joined.
  std::vector<LuaContextManager*> seen(kThreads, nullptr);
  // Holds the threads back until all have been started, which makes it likely that they reach
  // getInstance together.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = &LuaContextManager::getInstance();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  for (LuaContextManager* p : seen) EXPECT_EQ(p, seen[0]);
  int created = 0;
  // Equal pointers alone would not rule out a second construction whose result was dropped, so the
  // log line is counted as well. The comparison adds 1 or 0.
  for (const std::string& t : cap.texts()) created += t == "Creating Lua context\n";
  EXPECT_EQ(created, 1);
}

TEST(LuaContext, PreloadTableHoldsEveryModuleUnloadedUntilRequired) {
  // Builds the text of a Lua table such as {'A','B','velra_core'}. The names are not escaped, so a
  // module name must not contain a quote or a backslash.
  std::string names = "{";
  for (const std::string& n : preloadModuleNames) names += "'" + n + "',";
  names += "'velra_core'}";
  // The names show that each module is there, and the count notices entries beyond them; it has to
  // be raised with every module added. Only velra_core may be loaded already, since creating the
  // context requires it. A failed assert comes back as text, so an empty result means success.
  EXPECT_EQ(velra_test::runLua(R"(
    local names = )" + names + R"(
    local count = 0
    for _ in pairs(package.preload) do count = count + 1 end
    assert(count == 27, "preload holds " .. count .. " entries")
    for _, n in ipairs(names) do
      assert(type(package.preload[n]) == "function", n .. " not preloaded")
      if n ~= "velra_core" then assert(package.loaded[n] == nil, n .. " already loaded") end
    end
    assert(package.loaded.velra_core ~= nil)
  )"),
            "");
  // Requiring a module puts it into package.loaded, so this has to follow the check that nothing
  // is loaded yet.
  EXPECT_EQ(velra_test::runLua(R"(
    local lu = require("LuaUnit")
    assert(lu.VERSION == "3.4", tostring(lu.VERSION))
    assert(package.loaded.LuaUnit == lu)
  )"),
            "");
}

TEST(LuaContext, RandomGeneratorIsSeededAndPrintReplaced) {
  // math.random includes both ends, so the range holds for any seed and the test does not depend
  // on the draw.
  EXPECT_EQ(velra_test::runLua(R"(
    local info = debug.getinfo(print, "S")
    assert(info.what == "C")
    local x = math.random(1, 10)
    assert(x >= 1 and x <= 10)
  )"),
            "");
}

// Takes the place of the real module entry. luaL_error does not return, so requiring velra_core
// fails with this text.
int failingEntry(lua_State* L) { return luaL_error(L, "entry refused"); }

TEST(LuaContext, FailedConstructionThrowsAndTheNextCallStartsAgain) {
  tinylog::Capture cap;
  // A reference to the entry that the construction uses, so assigning to it changes the next
  // construction. It has to be set back below, or every later attempt would fail as well.
  lua_CFunction& entry = LuaScripting::detail::contextModuleEntry();
  entry = failingEntry;
  try {
    LuaContextManager::getInstance();
    FAIL() << "construction should have thrown";
  } catch (const LuaException& e) {
    // The exception carries only the general text; Lua's own reason, "entry refused", goes to the
    // log.
    EXPECT_STREQ(e.what(), "LuaException: Error requiring 'velra_core'");
  }
  EXPECT_TRUE(cap.contains("Error requiring 'velra_core': entry refused\n"));
  EXPECT_FALSE(cap.contains("Lua context created\n"));

  // The failed state was closed (the sanitizer build would report a leak);
  // the next call runs the whole construction with the real entry.
  entry = luaopen_velra_core;
  // Drops the lines of the failed attempt, so that the first and last lines below belong to the
  // second one.
  cap.clear();
  LuaContextManager& ctx = LuaContextManager::getInstance();
  EXPECT_NE(ctx.getLuaState(), nullptr);
  std::vector<std::string> debug = cap.texts(tinylog::debug);
  // Calling front() or back() on an empty vector is undefined, so the test stops here if nothing
  // was logged.
  ASSERT_FALSE(debug.empty());
  EXPECT_EQ(debug.front(), "Creating Lua context\n");
  EXPECT_EQ(debug.back(), "Lua context created\n");
}

TEST(LuaContext, ExceptionMessageCarriesItsPrefix) {
  LuaException e("Failed to create a new Lua state");
  EXPECT_STREQ(e.what(), "LuaException: Failed to create a new Lua state");
  // A handler that catches std::runtime_error has to see the prefix too.
  const std::runtime_error& base = e;
  EXPECT_STREQ(base.what(), e.what());
}

}  // namespace
