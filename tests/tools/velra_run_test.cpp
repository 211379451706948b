// End-to-end runs of the host program velra-run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "support/data_dir.h"
#include "support/data_file.h"
#include "support/local_http_server.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using velra_test::ProgramResult;

namespace fs = std::filesystem;

// How often `needle` occurs in `text`.
int occurrences(std::string const& text, std::string const& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Every file under `root` with its size and time, to tell that nothing
// was written there.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(fs::path const& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files[it->path().string()] = {it->file_size(ec), it->last_write_time(ec)};
    else files[it->path().string()] = {0, {}};
  }
  return files;
}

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

// A script that cannot be loaded exits 1, one that fails while running 3;
// either way stderr says why, with the Lua position and, for a run error,
// the traceback.
TEST(VelraRun, LoadAndRunErrorsReachStderrWithTheirOwnExitCodes) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("syntax.lua"), "print('never')\nlocal = 1\n");
  velra_test::writeFile(dir.file("garbage.lua"), std::string("\x01\x02\xff\xfe binary", 12));
  velra_test::writeFile(dir.file("fails.lua"), "print('before')\nerror('stop')\n");
  velra_test::writeFile(dir.file("table.lua"), "print('before')\nlocal t = nil\nprint(t.field)\n");
  velra_test::writeFile(dir.file("argument.lua"), "isJKanji('not a code point')\nprint('never')\n");
  velra_test::writeFile(dir.file("deep.lua"), "local function f() return f() + 1 end\nf()\n");
  velra_test::writeFile(dir.file("object.lua"), "error({})\n");
  fs::create_directories(dir.file("folder.lua"));
  struct Case {
    std::string script;
    int exitCode;
    std::string out;
    std::vector<std::string> err;
  } cases[] = {
      {dir.file("missing.lua"), 1, "", {"could not load " + dir.file("missing.lua") + ": cannot open"}},
      {dir.file("syntax.lua"), 1, "", {"could not load " + dir.file("syntax.lua") + ": " + dir.file("syntax.lua") +
                                       ":2: <name> expected near '='"}},
      {dir.file("garbage.lua"), 1, "", {"could not load " + dir.file("garbage.lua") + ": "}},
      {dir.file("folder.lua"), 1, "", {"could not load " + dir.file("folder.lua") + ": cannot read"}},
      // It used to exit 0 with the error in the log alone.
      {dir.file("fails.lua"), 3, "before\n",
       {dir.file("fails.lua") + " failed while running:\n" + dir.file("fails.lua") + ":2: stop\nstack traceback:",
        "in main chunk", "the log is at " + dir.file("state/log.txt")}},
      {dir.file("table.lua"), 3, "before\n", {dir.file("table.lua") + ":3: attempt to index a nil value (local 't')"}},
      {dir.file("argument.lua"), 3, "", {":1: bad argument #1 to 'isJKanji'"}},
      {dir.file("deep.lua"), 3, "", {":1: stack overflow", "stack traceback:"}},
      {dir.file("object.lua"), 3, "", {"(error object is a table value)"}},
  };
  for (const Case& c : cases) {
    ProgramResult r = velraRun(dir, {c.script});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_THAT(r.err, HasSubstr("velra-run: ")) << c.script;
    for (std::string const& part : c.err) EXPECT_THAT(r.err, HasSubstr(part)) << c.script;
  }
}

TEST(VelraRun, HelpPrintsTheUsageAndTheExitCodes) {
  velra_test::TempDir dir;
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"}, {"-h", "x.lua"}}) {
    std::vector<std::string> argv = {VELRA_RUN_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramResult r = velra_test::runProgramCapturing(argv, dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(args);
    EXPECT_THAT(r.out, HasSubstr("usage: velra-run [--config FILE] [--db FILE] [--state DIR] SCRIPT.lua"));
    EXPECT_THAT(r.out, HasSubstr("1 it could not be loaded"));
    EXPECT_THAT(r.out, HasSubstr("3 it failed while running"));
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The library started with the given paths: the settings file was made
// from the defaults with the log at info, and the log in the state folder
// holds the run error.
TEST(VelraRun, StartsTheLibraryWithTheGivenPaths) {
  velra_test::TempDir dir;
  std::string script = dir.file("fails.lua");
  velra_test::writeFile(script, "print('before')\nerror('stop')\n");
  ProgramResult r = velraRun(dir, {script});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  YAML::Node saved = YAML::LoadFile(dir.file("config.yml"));
  EXPECT_EQ(saved["log_level"].as<std::string>(), "info");
  EXPECT_TRUE(saved["dictionaries"]["JMDICT"].IsMap());
  std::string log = velra_test::readFile(dir.file("state/log.txt"));
  EXPECT_THAT(log, HasSubstr("Lua Error: " + script + ":2: stop"));
  EXPECT_THAT(log, Not(HasSubstr("[debug]")));
  // A settings file the tool made is whole: the library has nothing to say about it.
  EXPECT_THAT(r.err, Not(HasSubstr("Settings at")));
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
  EXPECT_EQ(r.exitCode, 3) << r.err;
  std::string expected = "hiragana\tカナ\n29483\t犬\n";
  expected += dir.file("corpus.db3") + "\n";
  expected += "\t" + script +  // pcall's false prints nothing but its separator
              ":5: bad argument #2 to 'toRomaji' (Only Hepburn romanization is supported)\n";
  EXPECT_EQ(r.out, expected);
  YAML::Node saved = YAML::LoadFile(dir.file("config.yml"));
  EXPECT_TRUE(saved["dictionaries"]["TATOEBA_AUDIO"]["enabled"].as<bool>());
  EXPECT_THAT(r.err, HasSubstr(script + ":6: bad argument #1 to 'isJKanji'"));
  EXPECT_THAT(velra_test::readFile(dir.file("state/log.txt")),
              HasSubstr("Lua Error: " + script + ":6: bad argument #1 to 'isJKanji'"));
}

// The corpus is checked before the script runs: what is no SQLite database,
// or fails its quick check, ends the run with exit 4 and the script unrun.
TEST(VelraRun, ChecksTheCorpusBeforeTheScriptRuns) {
  velra_test::TempDir dir;
  const std::string script = dir.file("s.lua");
  velra_test::writeFile(script, "print('ran')\n");
  fs::create_directories(dir.file("source"));
  const std::string good = velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged);
  const std::string corpus = velra_test::readFile(good);
  velra_test::writeFile(dir.file("text.db3"), "JMdict is not here\n");
  velra_test::writeFile(dir.file("half.db3"), corpus.substr(0, corpus.size() / 2));
  std::string noise(8192, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  velra_test::writeFile(dir.file("noise.db3"), noise);
  fs::create_directories(dir.file("folder.db3"));
  struct Case {
    std::string db;
    std::string err;
  } cases[] = {
      {dir.file("text.db3"), dir.file("text.db3") + " is not a usable corpus: file is not a database"},
      {dir.file("noise.db3"), dir.file("noise.db3") + " is not a usable corpus: "},
      {dir.file("half.db3"), dir.file("half.db3") + " is not a usable corpus: "},
      {dir.file("folder.db3"), dir.file("folder.db3") + " is a folder, not a corpus"},
  };
  for (const Case& c : cases) {
    ProgramResult r = velra_test::runProgramCapturing(
        {VELRA_RUN_PATH, "--state", dir.file("state"), "--db", c.db, script}, dir.path().string());
    EXPECT_EQ(r.exitCode, 4) << c.db << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.db;
    EXPECT_THAT(r.err, HasSubstr("velra-run: " + c.err)) << c.db;
  }

  ProgramResult fine = velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--state", dir.file("state"), "--db", good, script}, dir.path().string());
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  EXPECT_EQ(fine.out, "ran\n");
  EXPECT_EQ(fine.err, "");

  // A missing corpus is said once, and the script runs on a new one, made
  // in a folder that did not exist.
  const std::string missing = dir.file("new/corpus.db3");
  velra_test::writeFile(dir.file("touch.lua"), "print(isJmDictEmpty())\n");
  ProgramResult made = velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--state", dir.file("state"), "--db", missing, dir.file("touch.lua")}, dir.path().string());
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(occurrences(made.err, "no corpus at " + missing + ": a new empty one is made\n"), 1) << made.err;
}

// A corpus another process is writing is waited for, as the library's own
// connections wait: a write lock held for 2 s delays the run, which then
// looks its word up.
TEST(VelraRun, WaitsForACorpusAnotherProcessIsWriting) {
  velra_test::TempDir dir;
  fs::create_directories(dir.file("source"));
  fs::copy_file(velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged),
                dir.file("corpus.db3"));
  {
    // Rollback mode, as an update leaves the file: a writer's lock then
    // shuts readers out until it commits.
    SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode=DELETE");
  }
  velra_test::writeFile(dir.file("s.lua"), "print(#JmdictSearch.IDbyReading('ねこ'))\n");
  const std::string locked = dir.file("locked");
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    int code = 1;
    try {
      SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE);
      db.exec("BEGIN EXCLUSIVE");
      db.exec("CREATE TABLE WriterWasHere (x)");
      std::ofstream(locked) << "1";
      std::this_thread::sleep_for(std::chrono::seconds(2));
      db.exec("COMMIT");
      code = 0;
    } catch (...) {
    }
    _exit(code);
  }
  for (int i = 0; i < 500 && !fs::exists(locked); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(locked));
  ProgramResult r = velraRun(dir, {dir.file("s.lua")});
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  EXPECT_THAT(r.err, Not(HasSubstr("not a usable corpus")));
  EXPECT_THAT(r.err, Not(HasSubstr("in use")));
}

// A corpus the learner may not write (a system-wide copy, a read-only
// medium) is looked words up in; the check writes nothing to it either.
TEST(VelraRun, RunsOnACorpusItMayNotWrite) {
  velra_test::TempDir dir;
  fs::create_directories(dir.file("source"));
  fs::create_directories(dir.file("shared"));
  fs::copy_file(velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged),
                dir.file("shared/corpus.db3"));
  fs::create_directories(dir.file("home"));
  velra_test::writeFile(dir.file("s.lua"), "print(#JmdictSearch.IDbyReading('ねこ'))\n");
  // Root may write anything: the run then goes as the user nobody.
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(::chown(dir.file("home").c_str(), 65534, 65534), 0);
  }
  fs::permissions(dir.file("shared/corpus.db3"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.file("shared"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto before = listing(dir.file("shared"));
  for (const std::string& arg : {std::string(VELRA_RUN_PATH), std::string("--state"), dir.file("home/user"),
                                 std::string("--db"), dir.file("shared/corpus.db3"), dir.file("s.lua")})
    argv.push_back(arg);
  ProgramResult r = velra_test::runProgramCapturing(argv, dir.file("home"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  EXPECT_THAT(r.err, Not(HasSubstr("readonly database")));
  EXPECT_EQ(listing(dir.file("shared")), before);
}

// Files and names that mean nothing are refused, one line each: an empty
// argument names no file, an empty file or a device is no corpus, a folder
// is no settings file, and a script is needed, one only.
TEST(VelraRun, RefusesFilesAndNamesThatMeanNothing) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("s.lua"), "print('ran')\n");
  velra_test::writeFile(dir.file("empty.db3"), "");
  fs::create_directories(dir.file("settings-folder"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"--db", "", dir.file("s.lua")}, 2, "velra-run: --db needs a path, not an empty text\n"},
      {{"--config", "", dir.file("s.lua")}, 2, "velra-run: --config needs a path, not an empty text\n"},
      {{"--state", "", dir.file("s.lua")}, 2, "velra-run: --state needs a path, not an empty text\n"},
      {{"--db", dir.file("corpus.db3")}, 2, "velra-run: no script given\n"},
      {{"a.lua", "b.lua"}, 2, "velra-run: one script at a time: a.lua and b.lua given\n"},
      {{""}, 2, "velra-run: the script's name is empty\n"},
      {{"--db", dir.file("empty.db3"), dir.file("s.lua")}, 4,
       "velra-run: " + dir.file("empty.db3") + " is an empty file, not a corpus\n"},
      {{"--db", "/dev/null", dir.file("s.lua")}, 4, "velra-run: /dev/null is not a regular file, not a corpus\n"},
      {{"--config", dir.file("settings-folder"), "--db", dir.file("corpus.db3"), dir.file("s.lua")}, 4,
       "velra-run: the settings file " + dir.file("settings-folder") + " is a folder\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VELRA_RUN_PATH, "--state", dir.file("state")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramResult r = velra_test::runProgramCapturing(argv, dir.path().string());
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args) << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
  }
  EXPECT_EQ(velra_test::readFile(dir.file("empty.db3")), "");
  EXPECT_TRUE(fs::is_empty(dir.file("settings-folder")));

  // Without --db a missing corpus is made, and the line says how to fill one.
  velra_test::ScopedEnv home("HOME", dir.file("home").c_str());
  velra_test::ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
  velra_test::ScopedEnv configHome("XDG_CONFIG_HOME", nullptr);
  ProgramResult made = velra_test::runProgramCapturing({VELRA_RUN_PATH, dir.file("s.lua")}, dir.path().string());
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.out, "ran\n");
  EXPECT_THAT(made.err, HasSubstr("velra-run: no corpus at " + dir.file("home/.local/share/velra/corpus.db3") +
                                  " yet: a new empty one is made"));
  EXPECT_THAT(made.err, HasSubstr("examples/update.lua"));
  EXPECT_THAT(made.err, HasSubstr("scripts/local-corpus"));
}

// Many first starts at once on one settings folder: each writes the first
// settings file under a name of its own, and all of them run.
TEST(VelraRun, FirstStartsAtOnceAllRun) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("s.lua"), "print('ran')\n");
  constexpr int kStarts = 96;
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string state = dir.file("state-" + std::to_string(i));
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(VELRA_RUN_PATH, VELRA_RUN_PATH, "--config", dir.file("conf/config.yml").c_str(), "--state",
              state.c_str(), dir.file("s.lua").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children.push_back(child);
  }
  int ran = 0;
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++ran;
  }
  EXPECT_EQ(ran, kStarts);
  std::vector<std::string> names;
  for (auto const& entry : fs::directory_iterator(dir.file("conf"))) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"config.yml"});
  EXPECT_EQ(YAML::LoadFile(dir.file("conf/config.yml"))["log_level"].as<std::string>(), "info");
}

// What interrupted saves left beside the learner's files is removed once
// their process is gone; a live process's temporary file stays. A log past
// its bound starts anew, the previous one kept beside it.
TEST(VelraRun, SweepsInterruptedSavesAndBoundsTheLog) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.file("s.lua"), "print('ran')\n");
  fs::create_directories(dir.file("state"));
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  const std::vector<std::string> stale = {dir.file("config.yml.tmp"), dir.file("config.yml.tmp." + dead + ".1"),
                                          dir.file("state/userdict.db3.tmp." + dead + ".7")};
  const std::vector<std::string> kept = {dir.file("config.yml.tmp." + alive + ".2"), dir.file("notes.tmp"),
                                         dir.file("state/export.tmp.x.1")};
  for (auto const& file : stale) velra_test::writeFile(file, "half a save");
  for (auto const& file : kept) velra_test::writeFile(file, "someone's");
  const std::string oldLog(5u << 20, 'x');
  velra_test::writeFile(dir.file("state/log.txt"), oldLog);

  ProgramResult r = velraRun(dir, {dir.file("s.lua")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (auto const& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  for (auto const& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(fs::file_size(dir.file("state/log.txt.1")), oldLog.size());
  EXPECT_LT(fs::file_size(dir.file("state/log.txt")), 1u << 20);
}

// Without --state, the learner's files live in one user folder under
// $XDG_DATA_HOME (or ~/.local/share) and the settings under $XDG_CONFIG_HOME
// (or ~/.config): nothing lands in the current folder or beside the program.
TEST(VelraRun, KeepsTheLearnersFilesInTheUserFolder) {
  velra_test::TempDir dir;
  const std::string script = dir.file("s.lua");
  velra_test::writeFile(script,
                        "print(Settings.getMainDatabasePath())\n"
                        "print(tostring(UserNotes.addWord(1467640, 1)))\n");
  const fs::path programFolder = fs::path(VELRA_RUN_PATH).parent_path();
  struct Case {
    const char* name;
    const char* dataHome;    // relative to the test folder; null: unset
    const char* configHome;  // likewise
    std::string userFolder;  // relative to the test folder
    std::string configFile;
  } cases[] = {
      {"home", nullptr, nullptr, "home/.local/share/velra", "home/.config/velra/config.yml"},
      {"xdg", "data", "conf", "data/velra", "conf/velra/config.yml"},
      {"relative xdg is ignored", "rel-data", "rel-conf", "home/.local/share/velra",
       "home/.config/velra/config.yml"},
  };
  for (const Case& c : cases) {
    velra_test::TempDir run;
    fs::create_directories(run.path() / "home");
    fs::create_directories(run.path() / "cwd");
    fs::create_directories(run.path() / "tmp");
    const bool relative = std::string(c.name).find("relative") != std::string::npos;
    auto inRun = [&](const char* p) { return relative ? std::string(p) : run.file(p); };
    velra_test::ScopedEnv home("HOME", run.file("home").c_str());
    velra_test::ScopedEnv tmp("TMPDIR", run.file("tmp").c_str());
    const std::string data = c.dataHome ? inRun(c.dataHome) : "";
    const std::string conf = c.configHome ? inRun(c.configHome) : "";
    velra_test::ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome ? data.c_str() : nullptr);
    velra_test::ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome ? conf.c_str() : nullptr);
    const auto before = listing(programFolder);

    ProgramResult r = velra_test::runProgramCapturing({VELRA_RUN_PATH, script}, run.file("cwd"));
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    const fs::path user = run.path() / c.userFolder;
    EXPECT_EQ(r.out, (user / "corpus.db3").string() + "\ntrue\n") << c.name;
    EXPECT_TRUE(fs::exists(user / "userdict.db3")) << c.name;
    EXPECT_TRUE(fs::exists(user / "log.txt")) << c.name;
    EXPECT_TRUE(fs::exists(run.path() / c.configFile)) << c.name;
    EXPECT_TRUE(fs::is_empty(run.path() / "cwd")) << c.name;
    EXPECT_EQ(listing(programFolder), before) << c.name;
  }
}

// --state DIR moves all of it: settings, corpus, study lists and log.
TEST(VelraRun, StateFolderHoldsAllTheLearnersFiles) {
  velra_test::TempDir dir;
  fs::create_directories(dir.path() / "home");
  fs::create_directories(dir.path() / "cwd");
  velra_test::ScopedEnv home("HOME", dir.file("home").c_str());
  const std::string script = dir.file("s.lua");
  velra_test::writeFile(script,
                        "print(Settings.getMainDatabasePath())\n"
                        "print(tostring(UserNotes.addWord(1467640, 1)))\n");
  ProgramResult r =
      velra_test::runProgramCapturing({VELRA_RUN_PATH, "--state", dir.file("user"), script}, dir.file("cwd"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.file("user/corpus.db3") + "\ntrue\n");
  for (const char* name : {"config.yml", "userdict.db3", "log.txt"})
    EXPECT_TRUE(fs::exists(dir.path() / "user" / name)) << name;
  EXPECT_TRUE(fs::is_empty(dir.path() / "home"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "cwd"));
}

// A damaged study-list file: stderr names it, every call of the script
// answers its failure with the reason, and the file keeps its bytes.
TEST(VelraRun, SaysWhichStudyListFileIsDamagedAndLeavesIt) {
  velra_test::TempDir dir;
  fs::create_directories(dir.path() / "state");
  const std::string userDb = dir.file("state/userdict.db3");
  velra_test::writeFile(userDb, std::string("SQLite format 3") + std::string(8192, 'x'));
  const std::string digest = velra_test::sha256sumOf(userDb);
  const std::string script = dir.file("s.lua");
  velra_test::writeFile(script,
                        "local ok = UserNotes.addWord(1467640, 1)\n"
                        "local why = UserNotes.lastError()\n"
                        "print(tostring(ok), tostring(why ~= nil and why:find('is damaged', 1, true) ~= nil))\n"
                        "local list = UserNotes.wordNotesList(1)\n"
                        "print(#list, tostring(UserNotes.lastError() ~= nil))\n");
  ProgramResult r = velraRun(dir, {script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("velra-run: the user database " + userDb + " is damaged"));
  EXPECT_EQ(r.out, "false\ttrue\n0\ttrue\n");
  EXPECT_EQ(velra_test::sha256sumOf(userDb), digest);
}

// A failing dictionary ends the update example with exit 5, and stderr names
// the dictionary, the reason and the log; the dictionaries before it have
// their line.
TEST(VelraRun, UpdateExampleSaysWhichDictionaryStoppedIt) {
  velra_test::TempDir dir;
  fs::create_directories(dir.file("served"));
  velra_test::writeFile(dir.file("served/JMdict.gz"), "this is no gzip file\n");
  velra_test::LocalHttpServer server(dir.file("served"));
  const std::map<std::string, int> addresses = {{"JMDICT", 1},        {"KANJIDICT", 1}, {"TATOEBA", 7},
                                                {"TATOEBA_AUDIO", 1}, {"KANJI_VG", 2},  {"UNIDIC", 1},
                                                {"WORDNET_SYN", 1}};
  std::ostringstream settings;
  settings << "version: 2\nlog_level: \"info\"\nlog_type: \"file\"\ndictionaries:\n";
  for (auto const& [name, count] : addresses) {
    settings << "  " << name << ":\n    urls:\n";
    for (int i = 0; i < count; ++i)
      settings << "      - \"" << server.url(name == "JMDICT" ? "JMdict.gz" : "absent") << "\"\n";
    settings << "    enabled: " << (name == "JMDICT" ? "true" : "false") << "\n    last_update: 0\n";
  }
  velra_test::writeFile(dir.file("config.yml"), settings.str());
  ProgramResult r = velraRun(dir, {std::string(VELRA_TEST_SOURCE_DIR) + "/examples/update.lua"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Update failed\n"));
  EXPECT_THAT(r.out, HasSubstr("JMdict             absent"));
  EXPECT_EQ(occurrences(r.err, "  JLPT  "), 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("  JMdict            failed at 0%"));
  EXPECT_THAT(r.err, HasSubstr("velra-run: the update stopped at JMdict: the source is not a gzip file; "));
  EXPECT_THAT(r.err, HasSubstr("the log is at " + dir.file("state/log.txt")));
  EXPECT_THAT(r.err, Not(HasSubstr("Tatoeba")));  // disabled: no line
}

// With TMPDIR naming a folder that is not there nothing can be compiled:
// the update stops at its first dictionary, and stderr says why.
TEST(VelraRun, UpdateExampleNamesAFailingTemporaryFolder) {
  velra_test::TempDir dir;
  std::ostringstream settings;
  settings << "version: 2\nlog_level: \"info\"\nlog_type: \"file\"\ndictionaries:\n";
  const std::map<std::string, int> addresses = {{"JMDICT", 1},        {"KANJIDICT", 1}, {"TATOEBA", 7},
                                                {"TATOEBA_AUDIO", 1}, {"KANJI_VG", 2},  {"UNIDIC", 1},
                                                {"WORDNET_SYN", 1}};
  for (auto const& [name, count] : addresses) {
    settings << "  " << name << ":\n    urls:\n";
    for (int i = 0; i < count; ++i) settings << "      - \"http://127.0.0.1:9/absent\"\n";
    settings << "    enabled: false\n    last_update: 0\n";
  }
  velra_test::writeFile(dir.file("config.yml"), settings.str());
  const std::string missing = dir.file("no-such-folder");
  ProgramResult r = velra_test::runProgramCapturing(
      {"/usr/bin/env", "TMPDIR=" + missing, VELRA_RUN_PATH, "--config", dir.file("config.yml"), "--db",
       dir.file("corpus.db3"), "--state", dir.file("state"), std::string(VELRA_TEST_SOURCE_DIR) + "/examples/update.lua"},
      dir.path().string());
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_THAT(r.err, HasSubstr("  JLPT              failed at 0%"));
  EXPECT_THAT(r.err, HasSubstr("velra-run: the update stopped at JLPT: cannot make a file in the temporary folder " +
                               missing + ": No such file or directory; "))
      << r.err;
  EXPECT_FALSE(fs::exists(missing));
}

// A merge into a corpus on a full file system fails, and stderr gives
// SQLite's reason rather than "see the log". The small file system is a
// tmpfs in a mount namespace of the run's own; where none can be made the
// test is skipped.
TEST(VelraRun, UpdateExampleGivesTheReasonOfAFullDisk) {
  velra_test::TempDir dir;
  if (velra_test::runProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                              "mount -t tmpfs -o size=1m tmpfs '" + dir.path().string() + "'"}) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::create_directories(dir.file("small"));
  std::ostringstream settings;
  settings << "version: 2\nlog_level: \"info\"\nlog_type: \"file\"\ndictionaries:\n";
  for (const char* name : {"JMDICT", "KANJIDICT", "TATOEBA", "TATOEBA_AUDIO", "KANJI_VG", "UNIDIC", "WORDNET_SYN"}) {
    const int count = std::string(name) == "TATOEBA" ? 7 : std::string(name) == "KANJI_VG" ? 2 : 1;
    settings << "  " << name << ":\n    urls:\n";
    for (int i = 0; i < count; ++i) settings << "      - \"http://127.0.0.1:9/absent\"\n";
    settings << "    enabled: false\n    last_update: 0\n";
  }
  velra_test::writeFile(dir.file("config.yml"), settings.str());
  const std::string run = std::string(VELRA_RUN_PATH) + " --config '" + dir.file("config.yml") + "' --state '" +
                          dir.file("state") + "' --db '" + dir.file("small/corpus.db3") + "' ";
  // The corpus made first, then the file system filled but for room for
  // SQLite's shared-memory index (a full tmpfs would fault on its pages).
  const std::string script =
      "set -e; mount -t tmpfs -o size=1m tmpfs '" + dir.file("small") + "'; " + run + "/dev/null 2>/dev/null; " +
      "head -c 98304 /dev/zero > '" + dir.file("small/room") + "'; " +
      "head -c 2000000 /dev/zero > '" + dir.file("small/filler") + "' 2>/dev/null || true; " +
      "rm '" + dir.file("small/room") + "'; set +e; " + run + "'" + std::string(VELRA_TEST_SOURCE_DIR) +
      "/examples/update.lua'";
  ProgramResult r =
      velra_test::runProgramCapturing({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script}, dir.path().string());
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_THAT(r.err, HasSubstr("  JLPT              failed at "));
  EXPECT_THAT(r.err, testing::ContainsRegex("velra-run: the update stopped at JLPT: [^;\n]*database or disk is full"))
      << r.err;
  EXPECT_FALSE(fs::exists(dir.file("small/corpus.db3")));  // on the file system of the namespace only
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
            "synonyms of 学校\t-\n");  // the test corpus holds 猫's synonyms alone
}

// The study-list example on the test corpus: the words it holds are added,
// listed, exported, imported for a second user and removed again; its own
// export file goes to TMPDIR and is gone afterwards.
TEST(VelraRun, RunsTheStudyListExampleOnTheTestCorpus) {
  velra_test::TempDir dir;
  std::filesystem::create_directories(dir.file("source"));
  std::filesystem::create_directories(dir.file("tmp"));
  std::filesystem::copy_file(
      velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged),
      dir.file("corpus.db3"));
  velra_test::ScopedEnv tmp("TMPDIR", dir.file("tmp").c_str());
  ProgramResult r = velraRun(dir, {std::string(VELRA_TEST_SOURCE_DIR) + "/examples/study-list.lua"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "added\t猫\t1467640\n"
            "not in the dictionary\t犬\n"
            "added\t食べる\t1358280\n"
            "not in the dictionary\t学校\n"
            "words of user 9001\t2\n"
            "\t1467640\t猫\tねこ\tcat\n"
            "\t1358280\t食べる\tたべる\tto eat\n"
            "kanji of user 9001\t2\n"
            "\t猫\tcat\n"
            "\t食\teat\n"
            "exported\ttrue\n"
            "lines in the file\t2\n"
            "imported\ttrue\t2 words for user 9002\n"
            "lists emptied\t0\n");
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  EXPECT_TRUE(fs::exists(dir.file("state/userdict.db3")));
}

// The morphology example on the test corpus, which has no UniDic: the
// tokenizer and the stemmer still answer, and the inflections are the rules'.
TEST(VelraRun, RunsTheMorphologyExampleOnTheTestCorpus) {
  velra_test::TempDir dir;
  std::filesystem::create_directories(dir.file("source"));
  std::filesystem::copy_file(
      velra_test::makeTestCorpus(dir.file("source"), velra_test::CorpusForm::Merged),
      dir.file("corpus.db3"));
  ProgramResult r = velraRun(dir, {std::string(VELRA_TEST_SOURCE_DIR) + "/examples/morphology.lua"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {
           "tokens of 猫が魚を食べた\n\t猫\t0-1\t1467640\n",
           "\nmorphemes\n\t猫\t猫\t",
           "\nlemma of 食べさせられた\t食べる\n",
           "\nanalysis of 食べなかった\t食べる\tIchidan verb\tplain past negative\n",
           "\nforms of 食べる\t食べます 食べない 食べた 食べなかった 食べて 食べられる 食べられる 食べさせる 食べよう\n",
           "\nforms of 行く\t行きます 行かない 行った 行かなかった 行って 行ける 行かれる 行かせる 行こう\n",
           "\nforms of する\tします しない した しなかった して できる される させる しよう\n",
           "\nforms of 高い\tnot in the dictionary\n",  // the test corpus has no 高い
           "\ninflecting 猫\tFailed to resolve inflector for the given plain form\n",
       })
    EXPECT_THAT(r.out, HasSubstr(line));
}

}  // namespace

namespace {

// A small source folder for scripts/local-corpus: a real JMdict slice and a
// slice of UniDic's lexicon.
void writeJmdictAndLexicon(fs::path const& sources) {
  fs::create_directories(sources);
  const std::string fixture = std::string(VELRA_TEST_FIXTURES_DIR) + "/grammar/jmdict-slice.xml";
  ASSERT_EQ(velra_test::runProgram({"/bin/sh", "-c",
                                    "gzip -c '" + fixture + "' > '" + (sources / "JMdict.gz").string() + "'"}),
            0);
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

// Tatoeba's files in `folder`, bzip2'd as published; the links and English
// sentences only when `withTranslations`.
void writeTatoeba(fs::path const& folder, std::string const& sentence, bool withTranslations) {
  fs::create_directories(folder);
  std::string script = "cd '" + folder.string() + "' && printf '100\\tjpn\\t" + sentence +
                       "\\n' | bzip2 > jpn_sentences.tsv.bz2 && printf '100\\t200\\t猫{猫} が 好き{好きです}\\n' "
                       "> jpn_indices.csv && tar cjf jpn_indices.tar.bz2 jpn_indices.csv && rm jpn_indices.csv";
  if (withTranslations)
    script += " && printf '200\\teng\\tI like cats.\\n' | bzip2 > eng_sentences.tsv.bz2"
              " && printf '100\\t200\\n' | bzip2 > jpn-eng_links.tsv.bz2";
  ASSERT_EQ(velra_test::runProgram({"/bin/sh", "-c", script}), 0);
}

ProgramResult localCorpus(velra_test::TempDir const& dir, std::string const& sources, std::string const& out) {
  return velra_test::runProgramCapturing({"/usr/bin/python3", std::string(VELRA_TEST_SOURCE_DIR) + "/scripts/local-corpus",
                                          "--sources", sources, "--out", out, "--velra-run", VELRA_RUN_PATH},
                                         dir.path().string());
}

ProgramResult lookupExample(velra_test::TempDir const& dir, std::string const& out) {
  return velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--config", out + "/config.yml", "--db", out + "/corpus.db3", "--state", out,
       std::string(VELRA_TEST_SOURCE_DIR) + "/examples/lookup.lua"},
      dir.path().string());
}

}  // namespace

// The main job end to end: scripts/local-corpus builds a corpus from local
// sources (a real JMdict slice, a slice of UniDic's lexicon, Debian's
// KANJIDIC2, Tatoeba files in two folders), served on 127.0.0.1, with one
// line per dictionary on the terminal, and the lookup example finds a word
// in it.
TEST(LocalCorpus, BuildsFromLocalSourcesAndTheLookupExampleFindsAWord) {
  velra_test::TempDir dir;
  const fs::path sources = dir.path() / "sources";
  writeJmdictAndLexicon(sources);
  // The first folder in name order lacks the translations: the files of one
  // run come from the folder that holds them all.
  writeTatoeba(sources / "tatoeba" / "a-full", "犬です。", false);
  writeTatoeba(sources / "tatoeba" / "b-sample", "猫が好きです。", true);
  const std::string out = (dir.path() / "out").string();
  ProgramResult built = localCorpus(dir, sources.string(), out);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  EXPECT_THAT(built.out, HasSubstr("sources: JMDICT, KANJIDICT, TATOEBA, UNIDIC"));
  EXPECT_THAT(built.out, HasSubstr("Tatoeba files from: " + (sources / "tatoeba" / "b-sample").string() + "\n"));
  EXPECT_THAT(built.out, HasSubstr("Update complete"));
  EXPECT_THAT(built.out, HasSubstr("JMdict             present"));
  EXPECT_THAT(built.out, HasSubstr("Tatoeba            present"));
  EXPECT_THAT(built.out, HasSubstr("UniDic             present"));
  EXPECT_TRUE(fs::exists(out + "/unidic-mecab/sys.dic"));

  // One finished line per dictionary that ran (not a live one: stderr is no
  // terminal here), and none for those left out.
  for (const char* name : {"JLPT", "JMdict", "Tatoeba", "KANJIDIC2", "UniDic"}) {
    const std::string line = "\n  " + std::string(name) + std::string(17 - std::strlen(name) + 1, ' ') + "100%  ";
    EXPECT_EQ(occurrences("\n" + built.err, line), 1) << name << "\n" << built.err;
  }
  EXPECT_THAT(built.err, testing::ContainsRegex("\n  JMdict +100%  [0-9,]+ rows  [0-9.]+ s\n"));
  EXPECT_EQ(occurrences(built.err, "\n  indexes "), 1) << built.err;
  EXPECT_THAT(built.err, Not(HasSubstr("KanjiVG  ")));
  EXPECT_THAT(built.err, HasSubstr("left out: KanjiVG: needs kanjivg-all.zip and kanjivg.xml.gz"));
  EXPECT_THAT(built.err, Not(HasSubstr("Settings at")));
  EXPECT_THAT(built.err, Not(HasSubstr("\r")));

  ProgramResult lookup = lookupExample(dir, out);
  EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
  EXPECT_THAT(lookup.out, HasSubstr("食べる"));
  SQLite::Database corpus(out + "/corpus.db3");
  EXPECT_EQ(corpus.execAndGet("SELECT group_concat(example) FROM TatoebaJPNExamples").getString(), "猫が好きです。");
  EXPECT_EQ(corpus.execAndGet("SELECT group_concat(example) FROM TatoebaENGExamples").getString(), "I like cats.");
}

// True when some folder under `root` has a name that starts with `prefix`.
bool folderUnder(fs::path const& root, std::string const& prefix) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

// SIGTERM or SIGHUP to a build in progress ends it as Ctrl-C does: velra-run
// is stopped, the served folder and the update's scratch files go, and the
// run's TMPDIR is left empty; the folders that killed runs left (of a
// process that is gone, or of an older version without one) go too.
TEST(LocalCorpus, AStopSignalLeavesNothingInTmpdir) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    velra_test::TempDir dir;
    const fs::path sources = dir.path() / "sources";
    writeJmdictAndLexicon(sources);
    const fs::path tmp = dir.path() / "tmp";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    for (const std::string& stale : {"velra-sources-" + std::to_string(gone) + "-x1y2", std::string("velra-sources-abc123")}) {
      fs::create_directories(tmp / stale);
      velra_test::writeFile(tmp / stale / "unidic-cwj-3.1.0.zip", "left by a killed run");
    }
    const std::string out = dir.file("out");
    const std::string err = dir.file("stderr");
    const std::string script = std::string(VELRA_TEST_SOURCE_DIR) + "/scripts/local-corpus";
    const pid_t build = fork();
    ASSERT_GE(build, 0);
    if (build == 0) {
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(errFd, 2);
      ::execl("/usr/bin/python3", "python3", script.c_str(), "--sources", sources.c_str(), "--out", out.c_str(),
              "--velra-run", VELRA_RUN_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Stopped while a dictionary compiles in velra-run's scratch folder.
    bool compiling = false;
    for (int i = 0; i < 20000 && !compiling; ++i) {
      compiling = folderUnder(tmp, "dictionary-");
      if (!compiling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(compiling);
    ::kill(build, signal);
    int status = 0;
    ASSERT_EQ(waitpid(build, &status, 0), build);
    const std::string said = velra_test::readFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << said;
    EXPECT_THAT(said, HasSubstr(std::string("local-corpus: stopped by ") + (signal == SIGTERM ? "SIGTERM" : "SIGHUP")));
    EXPECT_THAT(said, Not(HasSubstr("Traceback")));
    std::vector<std::string> left;
    for (auto const& entry : fs::recursive_directory_iterator(tmp)) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << said;
  }
}

// A TMPDIR that cannot take the served files (here past the file size the
// process may write, as a full disk refuses a write) ends the build with one
// line that names what failed, and nothing of it is left there. A TMPDIR
// that names no folder stops the update, and stderr says why.
TEST(LocalCorpus, AFailingTmpdirIsSaidInOneLine) {
  velra_test::TempDir dir;
  const fs::path sources = dir.path() / "sources";
  writeJmdictAndLexicon(sources);
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  const std::string script = std::string(VELRA_TEST_SOURCE_DIR) + "/scripts/local-corpus";
  const std::string command = "ulimit -f 64; exec /usr/bin/python3 '" + script + "' --sources '" + sources.string() +
                              "' --out '" + dir.file("out") + "' --velra-run '" + VELRA_RUN_PATH + "'";
  ProgramResult full = velra_test::runProgramCapturing(
      {"/usr/bin/env", "TMPDIR=" + tmp.string(), "/bin/sh", "-c", command}, dir.path().string());
  EXPECT_EQ(full.exitCode, 1) << full.err;
  EXPECT_THAT(full.err, testing::ContainsRegex("^local-corpus: cannot write the UniDic archive in " + tmp.string() +
                                               "/velra-sources-[0-9]+-[^:]+: File too large\n$"));
  EXPECT_TRUE(fs::is_empty(tmp));

  const std::string missing = dir.file("no-such-folder");
  ProgramResult r = velra_test::runProgramCapturing(
      {"/usr/bin/env", "TMPDIR=" + missing, "/usr/bin/python3", script, "--sources", sources.string(), "--out",
       dir.file("out"), "--velra-run", VELRA_RUN_PATH},
      dir.path().string());
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_THAT(r.err, HasSubstr("velra-run: the update stopped at JLPT: cannot make a file in the temporary folder " +
                               missing + ": No such file or directory; "));
  EXPECT_THAT(r.err, Not(HasSubstr("Traceback")));
}

// A --sources that is no folder, or a folder without JMdict, builds nothing
// and ends non-zero with what was looked for.
TEST(LocalCorpus, RejectsSourcesWithoutJmdict) {
  velra_test::TempDir dir;
  fs::create_directories(dir.path() / "empty" / "sub");
  velra_test::writeFile(dir.path() / "file", "not a folder\n");
  struct Case {
    std::string sources;
    int exitCode;
    std::string err;
  } cases[] = {
      {dir.file("missing"), 2, "local-corpus: --sources " + dir.file("missing") + " is not a folder\n"},
      {dir.file("file"), 2, "local-corpus: --sources " + dir.file("file") + " is not a folder\n"},
      {dir.file("empty"), 1, "local-corpus: no JMdict.gz in " + dir.file("empty") + " or its subfolders"},
  };
  for (const Case& c : cases) {
    ProgramResult r = localCorpus(dir, c.sources, dir.file("out"));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.sources << "\n" << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err)) << c.sources;
    EXPECT_FALSE(fs::exists(dir.file("out"))) << c.sources;
  }
}

// The README's lookup example on a corpus with the real WordNet list: the
// word it asks about has synonyms there.
TEST(LocalCorpus, RealDataLookupExampleShowsSynonyms) {
  VELRA_REQUIRE_DATA_FILE(wordnet, "wnjpn/wnjpn-syn-database.1.0.zip");
  velra_test::TempDir dir;
  const fs::path sources = dir.path() / "sources";
  writeJmdictAndLexicon(sources);
  fs::create_symlink(wordnet, sources / "wnjpn-syn-database.1.0.zip");
  const std::string out = (dir.path() / "out").string();
  ProgramResult built = localCorpus(dir, sources.string(), out);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  ProgramResult lookup = lookupExample(dir, out);
  EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
  EXPECT_THAT(lookup.out, HasSubstr("\nsynonyms of 学校\t学院\n"));
}

// The morphology example on a corpus that local-corpus built with UniDic: the
// tokenizer takes MeCab, whose dictionary the build put beside the corpus.
TEST(LocalCorpus, MorphologyExampleRunsWithMeCabAndUniDic) {
  velra_test::TempDir dir;
  const fs::path sources = dir.path() / "sources";
  writeJmdictAndLexicon(sources);
  const std::string out = (dir.path() / "out").string();
  ProgramResult built = localCorpus(dir, sources.string(), out);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  ProgramResult r = velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--config", out + "/config.yml", "--db", out + "/corpus.db3", "--state", out,
       std::string(VELRA_TEST_SOURCE_DIR) + "/examples/morphology.lua"},
      dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // MeCab cuts 食べた as 食べ + た; the longest match over JMdict would not.
  EXPECT_THAT(r.out, HasSubstr("\n\t食べ\t4-6\tunknown\n\tた\t6-7\t"));
  EXPECT_THAT(r.out, HasSubstr("\nanalysis of 行きます\t行く\tGodan verb\tpolite present\n"));
  EXPECT_THAT(r.out, HasSubstr("\nforms of 高い\t高くない\t高かった\t高くなかった\n"));
}

namespace {

// One example of docs/lua-api.md: its line of Lua and what it prints.
struct DocExample {
  std::string heading;
  std::string code;
  std::string output;
};

// Whitespace runs as one blank, none at the ends: the document shows
// print's tabs as blanks.
std::string squeezed(std::string const& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The one-line examples in ```lua blocks, but those that need the sources.
std::vector<DocExample> docExamples(std::string const& path) {
  std::ifstream in(path);
  std::vector<DocExample> examples;
  std::string line, heading;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0) heading = line;
    if (line.rfind("```", 0) == 0) {
      inBlock = line == "```lua";
      continue;
    }
    if (!inBlock || line.find("-- needs the sources") != std::string::npos) continue;
    const std::size_t arrow = line.find(" --> ");
    examples.push_back({heading, line.substr(0, arrow),
                        arrow == std::string::npos ? "" : squeezed(line.substr(arrow + 5))});
  }
  return examples;
}

}  // namespace

// Every example of docs/lua-api.md, run in one velra-run on the corpus that
// local-corpus builds from the real-data folder (the one the document names),
// prints what the document says.
TEST(LocalCorpus, RealDataLuaApiExamplesPrintWhatTheDocumentSays) {
  VELRA_REQUIRE_DATA_FILE(jmdict, "jmdict/JMdict.gz");
  const std::vector<DocExample> examples = docExamples(std::string(VELRA_TEST_SOURCE_DIR) + "/docs/lua-api.md");
  ASSERT_GT(examples.size(), 100u);
  velra_test::TempDir dir;
  const std::string out = dir.file("out");
  ProgramResult built = localCorpus(dir, velra_data::dataDir().string(), out);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

  // Each example in a file of its own, run in document order by one script,
  // with a marker line before each.
  fs::create_directories(dir.file("examples"));
  fs::create_directories(dir.file("tmp"));
  std::string driver;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const std::string file = dir.file("examples/" + std::to_string(i) + ".lua");
    velra_test::writeFile(file, examples[i].code + "\n");
    driver += "print('@@ " + std::to_string(i) + "')\ndo local ok, err = pcall(dofile, '" + file +
              "') if not ok then print('@@ failed: ' .. tostring(err)) end end\n";
  }
  velra_test::writeFile(dir.file("driver.lua"), driver);
  velra_test::ScopedEnv tmp("TMPDIR", dir.file("tmp").c_str());
  ProgramResult r = velra_test::runProgramCapturing(
      {VELRA_RUN_PATH, "--config", out + "/config.yml", "--db", out + "/corpus.db3", "--state", dir.file("state"),
       dir.file("driver.lua")},
      dir.path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::vector<std::string> printed(examples.size());
  std::istringstream lines(r.out);
  std::string line;
  int current = -1;
  while (std::getline(lines, line)) {
    if (line.rfind("@@ failed: ", 0) == 0) printed[current] += line.substr(3) + "\n";
    else if (line.rfind("@@ ", 0) == 0) current = std::stoi(line.substr(3));
    else if (current >= 0) printed[current] += line + "\n";
  }
  for (std::size_t i = 0; i < examples.size(); ++i)
    EXPECT_EQ(squeezed(printed[i]), examples[i].output) << examples[i].heading << "\n" << examples[i].code;
}
