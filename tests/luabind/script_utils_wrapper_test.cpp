// The global runScriptFromTextFile: nested script runs in the shared state.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::evalLua;

// A Lua string literal of the path.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The answer tells whether the file could be read and compiled, not whether it ran to its end. The
// global ran shows separately whether its first line was executed.
TEST(ScriptUtilitiesWrapper, ReportsWhetherTheFileLoaded) {
  velra_test::TempDir dir;
  // Lua compiles a whole chunk before running it, so the error on the second line keeps the first
  // from running and ran stays false.
  velra_test::writeFile(dir.file("syntax.lua"), "ran = true\nlocal = 1\n");
  velra_test::writeFile(dir.file("fails.lua"), "ran = true\nerror('stop here')\n");
  velra_test::writeFile(dir.file("ok.lua"), "ran = true\n");
  struct Case {
    // The path is pasted into a Lua string literal, so Lua itself turns the \0 of the last case
    // into a zero byte.
    std::string path;
    const char* result;
    const char* log;  // a debug line that must appear
  } cases[] = {
      {dir.file("missing.lua"), "false, false", "Lua Load Error: cannot open "},
      {dir.file("syntax.lua"), "false, false", "Lua Load Error: "},
      {dir.file("fails.lua"), "true, true", "Lua Error: "},  // loaded; the run error is logged
      {dir.file("ok.lua"), "true, true", nullptr},
      {dir.file("ok.lua") + "\\0ignored", "true, true", nullptr},  // the path ends at a zero byte
  };
  for (const Case& c : cases) {
    tinylog::Capture cap;
    // The state keeps its globals between cases, hence the reset of ran. The return list relies on
    // the call being made before ran is read.
    velra_test::LuaOutcome got =
        evalLua("ran = false\nreturn runScriptFromTextFile(" + quoted(c.path) + "), ran");
    EXPECT_EQ(got.value, c.result) << c.path << got.error;
    // A null log means that nothing is checked, not that silence is expected.
    if (c.log) {
      EXPECT_TRUE(cap.contains(c.log)) << c.path;
    }
  }
}

// The script runs three times, with depth going 0, 1, 2, 3. The first run sees 'from caller' and
// then overwrites it, so the later runs, and the final value of seen, show 'changed by inner'.
TEST(ScriptUtilitiesWrapper, NestedScriptSharesTheCallersGlobals) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("inner.lua"),
                        "depth = depth + 1\n"
                        "seen = callerValue\n"
                        "callerValue = 'changed by inner'\n"
                        "if depth < 3 then runScriptFromTextFile(innerPath) end\n");
  // These are globals on purpose: a nested chunk cannot see the local variables of its caller.
  velra_test::LuaOutcome got =
      evalLua("depth, callerValue, innerPath = 0, 'from caller', " + quoted(dir.file("inner.lua")) +
              "\nlocal loaded = runScriptFromTextFile(innerPath)\n"
              "return loaded, depth, seen, callerValue");
  EXPECT_EQ(got.value, R"(true, 3, "changed by inner", "changed by inner")") << got.error;
}

TEST(ScriptUtilitiesWrapper, RejectsAPathThatIsNoText) {
  EXPECT_EQ(evalLua("runScriptFromTextFile({})").error,
            "test:1: bad argument #1 to 'runScriptFromTextFile' (string expected, got table)");
  EXPECT_EQ(evalLua("runScriptFromTextFile()").error,
            "test:1: bad argument #1 to 'runScriptFromTextFile' (string expected, got no value)");
}

}  // namespace
