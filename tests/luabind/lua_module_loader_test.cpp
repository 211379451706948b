/*
 * Checks the Lua modules embedded as bytecode, from the list of their names to their behaviour
 * under require. The tests first pin the names, then load each chunk alone in a private
 * interpreter, and then require each module in the shared state, where one module can find
 * another. The remaining tests call preloadModule on private states and watch the stack, the log
 * and the package tables.
 */
#include "luabind/lua_module_loader.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "support/lua_helpers.h"
#include "tinylog/tinylog.h"

namespace {

struct StateCloser {
  void operator()(lua_State* L) const { lua_close(L); }
};
using State = std::unique_ptr<lua_State, StateCloser>;

State freshState() {
  State L(luaL_newstate());
  luaL_openlibs(L.get());
  return L;
}

const std::vector<std::string> kPreloadOrder = {
    "LuaUnit",          "DictManager",         "UtfChars",           "TextNormalize",
    "SearchRequest",    "Inflector",           "IchidanInflector",   "GodanInflector",
    "JapaneseTransforms", "Deinflector",       "MayBePosDeinflector", "IrregularInflector",
    "Stemmer",          "IAdjectiveInflector", "NaAdjectiveInflector", "AdjectiveInflector",
    "CopulaInflector",  "AdverbInflector",     "InflectionForms",    "Constructions",
    "SpeechVoice",      "Vowels",              "Lexicon",            "LexiconPOS",
    "LexiconNumerals",  "LexiconParticles"};

TEST(LuaModuleLoader, ListsTheModulesInPreloadOrder) {
  EXPECT_EQ(preloadModuleNames, kPreloadOrder);
  // Equal sizes plus one hit for each of the distinct names mean that the map holds these modules
  // and no others.
  ASSERT_EQ(bytecodeResources.size(), kPreloadOrder.size());
  for (const std::string& name : kPreloadOrder) EXPECT_EQ(bytecodeResources.count(name), 1u) << name;
}

// Every embedded chunk is a 64-bit Lua 5.4 chunk with its debug information
// and loads on its own; a broken one would silently cut the preload chain.
TEST(LuaModuleLoader, EveryEmbeddedChunkLoads) {
  // Escape, "Lua", 0x54 for version 5.4 and format 0 make six bytes. The last one is zero, so the
  // comparison needs memcmp with a length; the size check before it keeps the read in bounds.
  const char header[] = "\x1bLua\x54\x00";
  for (const std::string& name : preloadModuleNames) {
    SCOPED_TRACE(name);
    std::string bytes = loadBytecodeFromResource(name);
    ASSERT_EQ(bytes.size(), bytecodeResources.at(name).size);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::memcmp(bytes.data(), header, 6), 0);
    State L = freshState();
    // Mode "b" refuses source text, so a module embedded uncompiled fails here. Loading pushes the
    // chunk as a function without running it.
    ASSERT_EQ(luaL_loadbufferx(L.get(), bytes.data(), bytes.size(), name.c_str(), "b"), LUA_OK)
        << lua_tostring(L.get(), -1);
    lua_Debug ar;
    // The ">" makes lua_getinfo take the function from the top of the stack, which is the chunk
    // just loaded.
    ASSERT_TRUE(lua_getinfo(L.get(), ">S", &ar));
    EXPECT_EQ(ar.source[0], '@') << "debug information stripped: " << ar.source;
  }
}

// The other half of that check: in the shared state every module runs when
// required. LexiconPOS and DictManager return nothing (DictManager defines
// globals), so require gives true; SearchRequest returns its one function.
TEST(LuaModuleLoader, EveryModuleRequiresInTheSharedState) {
  const std::map<std::string, std::string> notTables = {
      {"LexiconPOS", "boolean"}, {"DictManager", "boolean"}, {"SearchRequest", "function"}};
  for (const std::string& name : preloadModuleNames) {
    auto other = notTables.find(name);
    std::string expected = other == notTables.end() ? "table" : other->second;
    // An empty string means the code ran without error. The type travels through the global
    // `kind`, because `m` is local to that chunk.
    EXPECT_EQ(velra_test::runLua("local m = require('" + name + "'); kind = type(m)"), "") << name;
    EXPECT_EQ(velra_test::globalText("kind"), expected) << name;
  }
}

TEST(LuaModuleLoader, UnknownNameGivesNoBytesAndDoesNotPreload) {
  tinylog::Capture cap;
  EXPECT_EQ(loadBytecodeFromResource("Nope"), "");
  EXPECT_EQ(cap.texts(tinylog::debug), std::vector<std::string>{"Resource Nope not found in map\n"});

  cap.clear();
  State L = freshState();
  // With this value below it, a height of 1 afterwards shows that the failed call neither left
  // anything nor popped what the caller had.
  lua_pushinteger(L.get(), 7);
  EXPECT_FALSE(preloadModule(L.get(), "Nope"));
  EXPECT_EQ(lua_gettop(L.get()), 1);
  EXPECT_EQ(cap.texts(tinylog::debug),
            (std::vector<std::string>{"Resource Nope not found in map\n",
                                      "Could not load bytecode of Nope from resources\n"}));
  // Byte-wise names: no case folding, no trailing zero byte.
  EXPECT_FALSE(preloadModule(L.get(), "stemmer"));
  // The explicit length of 8 keeps the zero byte after the seven letters.
  EXPECT_FALSE(preloadModule(L.get(), std::string("Stemmer\0", 8)));
}

TEST(LuaModuleLoader, KnownNameIsPreloadedButNotRun) {
  tinylog::Capture cap;
  State L = freshState();
  lua_pushinteger(L.get(), 7);
  EXPECT_TRUE(preloadModule(L.get(), "InflectionForms"));
  EXPECT_EQ(lua_gettop(L.get()), 1);
  EXPECT_TRUE(cap.contains("Preloading module InflectionForms\n"));
  // Preloading only stores a loader function; the module body first runs at require. A failed
  // assert surfaces as a status other than LUA_OK.
  ASSERT_EQ(luaL_dostring(L.get(), R"(
    assert(type(package.preload.InflectionForms) == "function")
    assert(package.loaded.InflectionForms == nil)
    assert(type(require("InflectionForms")) == "table")
  )"),
            LUA_OK)
      << lua_tostring(L.get(), -1);
}

}  // namespace
