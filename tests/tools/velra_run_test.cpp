// End-to-end runs of the host program velra-run.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing::HasSubstr;
using velra_test::ProgramResult;

// Runs velra-run with every path inside `dir`, so nothing lands elsewhere.
ProgramResult velraRun(velra_test::TempDir const& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {VELRA_RUN_PATH, "--config", dir.file("config.yml"),
                                   "--db", dir.file("corpus.db3"), "--state", dir.file("state")};
  argv.insert(argv.end(), args.begin(), args.end());
  return velra_test::runProgramCapturing(argv, dir.path().string());
}

TEST(VelraRun, RunsAScriptInTheLibrarysInterpreter) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("s.lua"),
                        "local lu = require('LuaUnit')\n"
                        "print('version', lu.VERSION, 7)\n"
                        "lu.assertEquals({1, {2}}, {1, {2}})\n");
  ProgramResult r = velraRun(dir, {dir.file("s.lua")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "version\t3.4\t7\n");
}

TEST(VelraRun, ExitCodesTellWhetherTheScriptLoaded) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("syntax.lua"), "print('never')\nlocal = 1\n");
  velra_test::writeFile(dir.file("fails.lua"), "print('before')\nerror('stop')\n");
  struct Case {
    std::string script;
    int exitCode;
    std::string out;
  } cases[] = {
      {dir.file("missing.lua"), 1, ""},
      {dir.file("syntax.lua"), 1, ""},
      {dir.file("fails.lua"), 0, "before\n"},  // it loaded; the run error goes to the log
  };
  for (const Case& c : cases) {
    ProgramResult r = velraRun(dir, {c.script});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.script;
    if (c.exitCode != 0) {
      EXPECT_THAT(r.err, HasSubstr("could not load " + c.script));
    }
  }
}

// The library started with the given paths: the settings file was created
// from the defaults, and the debug log in the state folder holds the errors.
TEST(VelraRun, StartsTheLibraryWithTheGivenPaths) {
  velra_test::TempDir dir;
  std::string script = dir.file("fails.lua");
  velra_test::writeFile(script, "print('before')\nerror('stop')\n");
  ProgramResult r = velraRun(dir, {script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("config.yml")));
  std::string log = velra_test::readFile(dir.file("state/log.txt"));
  EXPECT_THAT(log, HasSubstr("Lua context created"));
  EXPECT_THAT(log, HasSubstr("Lua Error: " + script + ":2: stop"));
}

TEST(VelraRun, RejectsABadCommandLine) {
  velra_test::TempDir dir;
  std::vector<std::vector<std::string>> lines = {
      {}, {"--config"}, {"--bogus", "x", "s.lua"}, {"a.lua", "b.lua"}};
  for (auto const& args : lines) {
    std::vector<std::string> argv = {VELRA_RUN_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramResult r = velra_test::runProgramCapturing(argv, dir.path().string());
    EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(args);
    EXPECT_THAT(r.err, HasSubstr("usage: velra-run"));
  }
}

// A host's script reaches the kana, Unicode and Settings globals; a bad call
// is a Lua error for the script, never the end of the host.
TEST(VelraRun, ScriptsReachTheGlobalsOfTheLibrary) {
  velra_test::TempDir dir;
  std::string script = dir.file("globals.lua");
  velra_test::writeFile(
      script,
      "print(toRomaji('ひらがな', RomanizationTypes().Hepburn), fromRomaji('kana', true))\n"
      "print(table.concat(Unicode.toUTF32('猫'), ','), Unicode.fromUTF32({0x72AC}))\n"
      "print(Settings.getMainDatabasePath())\n"
      "Settings.setDictionaryEnabled('TATOEBA_AUDIO', true)\n"
      "print(pcall(function() return toRomaji('か', 1) end))\n"
      "isJKanji('not a code point')\n"
      "print('never')\n");
  ProgramResult r = velraRun(dir, {script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string expected = "hiragana\tカナ\n29483\t犬\n";
  expected += dir.file("corpus.db3") + "\n";
  expected += "\t" + script +  // pcall's false prints nothing but its separator
              ":5: bad argument #2 to 'toRomaji' (Only Hepburn romanization is supported)\n";
  EXPECT_EQ(r.out, expected);
  YAML::Node saved = YAML::LoadFile(dir.file("config.yml"));
  EXPECT_TRUE(saved["dictionaries"]["TATOEBA_AUDIO"]["enabled"].as<bool>());
  EXPECT_THAT(velra_test::readFile(dir.file("state/log.txt")),
              HasSubstr("Lua Error: " + script + ":6: bad argument #1 to 'isJKanji'"));
}

// The README's main job.
TEST(VelraRun, RunsTheHelloExample) {
  velra_test::TempDir dir;
  ProgramResult r = velraRun(dir, {std::string(VELRA_TEST_SOURCE_DIR) + "/examples/hello.lua"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("LuaUnit\t3.4\n"));
  EXPECT_THAT(r.out, HasSubstr("embedded modules\t26\n"));
  EXPECT_THAT(r.out, HasSubstr("round trip\t猫,犬,鳥\tok\n"));
}

}  // namespace
