/*
 * Checks data embedded in a shared library: a text file kept byte for byte and a Lua source stored
 * as bytecode. Each blob is reached through a start, an end and a size symbol, and the tests
 * compare it with the fixture file, run it in a Lua state, or look its symbols up in the library's
 * dynamic symbol table.
 */
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "support/temp_dir.h"

extern "C" {
extern const unsigned char probe_TextData[];
extern const unsigned char probe_TextEnd[];
extern const std::uint32_t probe_TextSize;
extern const unsigned char probe_ChunkData[];
extern const unsigned char probe_ChunkEnd[];
extern const std::uint64_t probe_ChunkSize;
}

namespace {

// Returns what the command wrote to stdout, or an empty string if no pipe could be opened; the
// exit status is dropped.
std::string run(std::string const& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

TEST(EmbedData, BytesMatchTheFileAndAreNulTerminated) {
  std::string expected = velra_test::readFile(velra_test::fixturePath("embed/probe.txt"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(probe_TextSize, expected.size());
  EXPECT_EQ(static_cast<std::size_t>(probe_TextEnd - probe_TextData), expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(probe_TextData), probe_TextSize), expected);
  // The end symbol points at the terminating zero, which the size does not count.
  EXPECT_EQ(probe_TextEnd[0], 0);
}

TEST(EmbedData, LuaSourceIsEmbeddedAsLoadableBytecode) {
  ASSERT_GT(probe_ChunkSize, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(probe_ChunkData), 4), "\x1bLua");
  lua_State* L = luaL_newstate();
  // Mode "b" makes Lua refuse source text, so only precompiled code passes.
  ASSERT_EQ(luaL_loadbufferx(L, reinterpret_cast<const char*>(probe_ChunkData), probe_ChunkSize,
                             "probe", "b"),
            LUA_OK);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
  lua_getfield(L, -1, "answer");
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
  EXPECT_EQ(lua_tointeger(L, -1), 42);
  lua_close(L);
}

TEST(EmbedData, SymbolsAreExportedFromTheSharedLibrary) {
  std::string syms = run(std::string("nm -D --defined-only ") + VELRA_EMBED_PROBE_PATH);
  for (const char* name : {"probe_TextData", "probe_TextEnd", "probe_TextSize", "probe_ChunkData",
                           "probe_ChunkEnd", "probe_ChunkSize"}) {
    EXPECT_NE(syms.find(name), std::string::npos) << name << " missing from\n" << syms;
  }
}

}  // namespace
