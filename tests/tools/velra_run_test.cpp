// End-to-end runs of the host program velra-run.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"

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

// The README's lookup example, on the test corpus as the main corpus.
TEST(VelraRun, RunsTheLookupExampleOnTheTestCorpus) {
  velra_test::TempDir dir;
  std::filesystem::create_directories(dir.file("source"));
  std::filesystem::copy_file(
      velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged),
      dir.file("corpus.db3"));
  ProgramResult r = velraRun(dir, {std::string(VELRA_TEST_SOURCE_DIR) + "/examples/lookup.lua"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "ねこ\t1 entries\n"
            "\t1467640\t猫\tねこ\n"
            "\t\tnoun (common) (futsuumeishi)\n"
            "\t\tcat\n"  // the colloquial sense is hidden
            "食*\t2 entries\n"
            "\t1358280\t食べる\tたべる\n"
            "\t\tIchidan verb, transitive verb\n"
            "\t\tto eat, to live on (e.g. a salary)\n"
            "\t1358300\t食う\tくう\n"
            "\t\tGodan verb with 'u' ending\n"
            "\t\tto eat\n"
            "thank you\t1 entries\n"
            "\t1225940\t-\tありがとう\n"
            "\t\tinterjection (kandoushi)\n"
            "\t\tthank you\n"
            "synonyms of 猫\tネコ\n");
}

}  // namespace

// The main job end to end: scripts/local-corpus builds a corpus from local
// sources (a real JMdict slice, a slice of UniDic's lexicon, Debian's
// KANJIDIC2), served on 127.0.0.1, and the lookup example finds a word in it.
TEST(LocalCorpus, BuildsFromLocalSourcesAndTheLookupExampleFindsAWord) {
  velra_test::TempDir dir;
  const std::filesystem::path sources = dir.path() / "sources";
  std::filesystem::create_directories(sources);
  const std::string fixture = std::string(VELRA_TEST_FIXTURES_DIR) + "/grammar/jmdict-slice.xml";
  ASSERT_EQ(velra_test::runProgram({"/bin/sh", "-c",
                                    "gzip -c '" + fixture + "' > '" + (sources / "JMdict.gz").string() + "'"}),
            0);
  {
    std::ifstream lexicon("/usr/share/mecab/dic/unidic/lex_3_1.csv", std::ios::binary);
    std::ofstream slice(sources / "lex_3_1.csv", std::ios::binary);
    std::string line;
    for (int kept = 0; std::getline(lexicon, line) && kept < 2000;) {
      const std::string surface = line.substr(0, line.find(','));
      if (surface == "食べる" || surface == "猫" || surface == "は" || line.size() % 97 == 0) {
        slice << line << '\n';
        ++kept;
      }
    }
  }
  const std::string out = (dir.path() / "out").string();
  ProgramResult built = velra_test::runProgramCapturing(
      {"/usr/bin/python3", std::string(VELRA_TEST_SOURCE_DIR) + "/scripts/local-corpus", "--sources", sources.string(),
       "--out", out, "--velra-run", VELRA_RUN_PATH},
      dir.path().string());
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  EXPECT_THAT(built.out, HasSubstr("sources: JMDICT, KANJIDICT, UNIDIC"));
  EXPECT_THAT(built.out, HasSubstr("Update complete"));
  EXPECT_THAT(built.out, HasSubstr("JMdict             present"));
  EXPECT_THAT(built.out, HasSubstr("UniDic             present"));
  EXPECT_TRUE(std::filesystem::exists(out + "/unidic-mecab/sys.dic"));

  ProgramResult lookup = velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--config", out + "/config.yml", "--db", out + "/corpus.db3", "--state", out,
       std::string(VELRA_TEST_SOURCE_DIR) + "/examples/lookup.lua"},
      dir.path().string());
  EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
  EXPECT_THAT(lookup.out, HasSubstr("食べる"));
}
