/*
 * Checks that preloadModuleChain works through its module names in order, gives up at the first
 * one it cannot preload and logs one warning about the rest.
 */
#include "luabind/preload_chain.h"

#include <memory>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "tinylog/tinylog.h"

namespace {

TEST(PreloadChain, StopsAtTheFirstFailureAndWarns) {
  tinylog::Capture cap;
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  // One module stands on each side of the missing one: LuaUnit must stay registered, UtfChars must
  // never be reached.
  EXPECT_FALSE(preloadModuleChain(L.get(), {"LuaUnit", "Missing", "UtfChars"}));
  ASSERT_EQ(luaL_dostring(L.get(), R"(
    assert(package.preload.LuaUnit ~= nil)
    assert(package.preload.UtfChars == nil)
    local ok, err = pcall(require, "UtfChars")
    assert(not ok and err:find("module 'UtfChars' not found", 1, true), err)
  )"),
            LUA_OK)
      << lua_tostring(L.get(), -1);
  // The warning has a semicolon after the name, so this text, with its line end, must come from a
  // separate line below or above warning level.
  EXPECT_TRUE(cap.contains("Could not preload module Missing\n"));
  EXPECT_EQ(cap.texts(tinylog::warning),
            std::vector<std::string>{
                "Could not preload module Missing; the modules after it are not preloaded\n"});
}

}  // namespace
