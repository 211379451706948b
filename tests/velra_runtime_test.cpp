/*
 * Exercises start-up and shutdown of the core library through their effects on disk, in the log
 * and in the settings. Start-up takes a set of paths, reads the settings file, opens the log and
 * sweeps leftover scratch folders; shutdown writes the timing report, removes the process's
 * scratch folder and stops logging. Paths, logging and recorded timings are process-wide state, so
 * tests that need a fresh start or a real process exit run their body in a child process and
 * inspect the files afterwards. Each test keeps its files in a temporary folder of its own, and
 * settings must be written before start-up reads them.
 */
#include "velra_runtime.h"

#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"
#include "update/scratch.h"

namespace fs = std::filesystem;
using velra_test::ChildOptions;
using velra_test::readFile;
using velra_test::runInChild;
using velra_test::ScopedEnv;
using velra_test::TempDir;
using velra_test::writeFile;

namespace {

// Each level has its own bit, and a higher threshold clears the lower ones: 0x1E without 0x02 is
// 0x1C, and without 0x04 as well it is 0x18. So debug is 0x02 and info is 0x04.
constexpr unsigned kFromDebug = 0x1E, kFromInfo = 0x1C, kFromWarning = 0x18;

// Gives the profiler one timed site. Shutdown and velraWriteProfile() have something to report
// only after such a call, and the expected log text counts "1 site(s)".
void timedWork() { VELRA_TIMED(); }

// A test's own temporary, scratch and state folders and settings file.
struct Home {
  // Must stay the first member: tmpdir reads its path. Destruction runs in reverse, so TMPDIR is
  // restored before the folder object goes.
  TempDir tmp;
  ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
  // A null value leaves VELRA_PROFILE unset, so a value from the caller's environment cannot
  // redirect the reports away from the state folder.
  ScopedEnv profile{"VELRA_PROFILE", nullptr};

  // Just a path; nothing is created here. Tests that skip velraCoreInit() make the folder
  // themselves.
  fs::path state() const { return tmp.path() / "state"; }
  fs::path scratchRoot() const { return tmp.path() / "VelraDesk"; }
  std::string configFile() const { return tmp.file("config.yml"); }
  // Sets two of the seven fields. The other five stay empty, which selects the defaults.
  VelraCoreConfig config() const {
    VelraCoreConfig c;
    c.configPath = configFile();
    c.stateDir = state().string();
    return c;
  }
  void settings(std::string const& logType, std::string const& logLevel) const {
    writeFile(configFile(), "log_type: " + logType + "\nlog_level: " + logLevel + "\n");
  }
  // Reads the file anew at each call, so a message has to be on disk by the time a test looks for
  // it.
  std::string log() const { return readFile(state() / "log.txt"); }
};

bool hasReports(fs::path const& base) {
  return fs::exists(base.string() + ".txt") && fs::exists(base.string() + ".csv");
}

// Changes the current folder for a scope.
struct InFolder {
  // Initialised before the constructor body runs, so it holds the old folder. Declared after Home
  // in a test, this object is destroyed first and the process leaves the temporary folder before
  // Home goes.
  fs::path saved = fs::current_path();
  explicit InFolder(fs::path const& p) { fs::current_path(p); }
  ~InFolder() { fs::current_path(saved); }
};

}  // namespace

TEST(StartUp, ConfiguredWithAllSevenFields) {
  Home home;
  fs::path t = home.tmp.path();
  // The seven fields are filled by position and share one type, so a swapped pair would still
  // compile: settings file, main database, user database folder, application, resources, models,
  // state.
  VelraCoreConfig c{(t / "app" / "config.yml").string(), (t / "db" / "main.db3").string(),
                    (t / "user").string(),                (t / "app").string(),
                    (t / "res").string(),                 (t / "models").string(),
                    home.state().string()};
  velraCoreInit(c);

  Settings::PathOverrides o = Settings::getPathOverrides();
  EXPECT_EQ(o.configPath, c.configPath);
  EXPECT_EQ(o.appDir, c.appDir);
  EXPECT_EQ(o.resourcesDir, c.resourcesDir);
  EXPECT_EQ(o.modelsDir, c.modelsDir);
  EXPECT_EQ(o.stateDir, c.stateDir);
  // The application folder exists before the settings file is made in it.
  EXPECT_TRUE(fs::exists(c.configPath));
  EXPECT_EQ(Settings::SettingsManager::get().getConfigPath(), c.configPath);
  EXPECT_TRUE(fs::is_directory(c.userDbDir));
  EXPECT_EQ(Settings::getMainDatabasePath(), c.mainDbPath);
  EXPECT_EQ(Settings::getUserDatabasePath(), (t / "user" / "userdict.db3").string());
  EXPECT_FALSE(fs::exists(t / "db"));  // a main-database override creates nothing
  EXPECT_FALSE(fs::exists(c.resourcesDir));
  EXPECT_FALSE(fs::exists(c.modelsDir));
  // Built-in defaults: debug messages into the state folder's log.
  EXPECT_EQ(tinylog::level_mask(), kFromDebug);
  VLOG_DEBUG("after start {}\n", 1);
  EXPECT_NE(home.log().find("after start 1"), std::string::npos);
  velraCoreShutdown();
}

TEST(StartUp, ConfiguredWithEveryFieldEmpty) {
  Home home;
  fs::path t = home.tmp.path();
  // These overrides are in place before the first get(), so the settings manager is made with the
  // test's file. The empty configuration below then has something to clear.
  Settings::setPathOverrides(Settings::PathOverrides{home.configFile(), (t / "app").string(), "",
                                                     "", home.state().string()});
  Settings::setDatabasePathOverrides((t / "main.db3").string(), (t / "user").string());
  Settings::SettingsManager::get();  // the settings file stays the test's own
  // With an empty state folder, state paths become relative, so the log and the reports land in
  // the current folder. It has to be the test's own until shutdown has finished.
  InFolder here(t);

  velraCoreInit(VelraCoreConfig{});

  Settings::PathOverrides o = Settings::getPathOverrides();
  for (std::string const* f : {&o.configPath, &o.appDir, &o.resourcesDir, &o.modelsDir,
                               &o.stateDir})
    EXPECT_EQ(*f, "");
  // Empty database fields leave the earlier overrides in force, unlike the five path overrides
  // above, which are replaced by empty values.
  EXPECT_EQ(Settings::getMainDatabasePath(), (t / "main.db3").string());
  EXPECT_EQ(Settings::getUserDatabasePath(), (t / "user" / "userdict.db3").string());
  auto& settings = Settings::SettingsManager::get();
  EXPECT_EQ(settings.getAppDir(), settings.getRunningProcessDirectory());
  EXPECT_EQ(Settings::getStatePath("metrics"), "metrics");
  EXPECT_TRUE(fs::exists(t / "log.txt"));  // the current folder
  velraCoreShutdown();
}

TEST(StartUp, LogTypeAndLevelFollowSettings) {
  struct Case {
    const char* type;
    const char* level;
    unsigned mask;
    bool file;
  };
  // Matching is exact. "File" is not "file", so no log file appears, yet its debug level still
  // applies. The unknown levels "verbose" and "Warning" fall back to info.
  const Case cases[] = {
      {"file", "debug", kFromDebug, true},       {"console", "warning", kFromWarning, false},
      {"file", "info", kFromInfo, true},         {"console", "verbose", kFromInfo, false},
      {"File", "debug", kFromDebug, false},      {"file", "Warning", kFromInfo, true},
  };
  for (auto const& c : cases) {
    Home home;
    home.settings(c.type, c.level);
    // A second start-up in one process does not restart logging, so each case needs its own child.
    // The mask comes back as the child's result.
    int mask = runInChild([&] {
      velraCoreInit(home.config());
      return static_cast<int>(tinylog::level_mask());
    });
    EXPECT_EQ(mask, static_cast<int>(c.mask)) << c.type << " " << c.level;
    EXPECT_EQ(fs::exists(home.state() / "log.txt"), c.file) << c.type << " " << c.level;
  }
}

TEST(StartUp, LogFileThatCannotBeOpenedMeansInfoAndStartUpGoesOn) {
  Home home;
  // A regular file where the state folder should be makes it impossible to open log.txt below it.
  writeFile(home.state(), "not a folder");
  home.settings("file", "debug");
  fs::path dead = home.scratchRoot() / std::to_string(velra_test::endedProcessId());
  fs::create_directories(dead);

  velraCoreInit(home.config());

  EXPECT_EQ(tinylog::level_mask(), kFromInfo);
  // The sweep comes after the log is set up, so the removed folder shows that start-up carried on
  // past the failure.
  EXPECT_FALSE(fs::exists(dead));
  velraCoreShutdown();
}

TEST(StartUp, SecondCallNeitherRestartsLoggingNorSweeps) {
  Home home;
  home.settings("file", "info");
  fs::path first = home.scratchRoot() / std::to_string(velra_test::endedProcessId());
  fs::create_directories(first);

  velraCoreInit(home.config());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_NE(home.log().find("Scratch: removed 1 leftover folder(s), 0.0 MB, from processes no "
                            "longer running\n"),
            std::string::npos);

  fs::path second = home.scratchRoot() / std::to_string(velra_test::endedProcessId());
  fs::create_directories(second);
  // The repeated call differs in its state folder alone, which separates what is still applied
  // (the path) from what is not (logging and the sweep).
  VelraCoreConfig again = home.config();
  fs::path state2 = home.tmp.path() / "state2";
  again.stateDir = state2.string();
  velraCoreInit(again);
  // Without an argument the overrides stay as they are: the report below still goes to state2. An
  // empty configuration would clear them instead.
  velraCoreInit();

  EXPECT_TRUE(fs::exists(second));
  VLOG_INFO("still the first log\n");
  EXPECT_NE(home.log().find("still the first log"), std::string::npos);
  EXPECT_FALSE(fs::exists(state2 / "log.txt"));
  // Later state paths follow the new folder.
  timedWork();
  EXPECT_TRUE(velraWriteProfile());
  EXPECT_TRUE(hasReports(state2 / "metrics"));
  EXPECT_FALSE(hasReports(home.state() / "metrics"));
  velraCoreShutdown();
}

TEST(ShutDown, WritesTheReportOnceAndExitAddsNothing) {
  Home home;
  home.settings("file", "info");
  fs::path base = home.state() / "metrics";
  int code = runInChild(
      [&] {
        velraCoreInit(home.config());
        timedWork();
        // Outside a job, newFile() makes its file in the process folder, so the parent path is the
        // folder that shutdown must remove.
        fs::path mine = fs::path(Scratch::newFile("dict")).parent_path();
        if (mine.empty()) return 1;
        velraCoreShutdown();
        if (!hasReports(base) || fs::exists(mine)) return 2;
        std::string expected = "Profiler: 1 site(s) written to " + base.string() + ".txt and " +
                               base.string() + ".csv\n";
        // The line is in the log file, so the report must be written before shutdown stops
        // logging.
        if (home.log().find(expected) == std::string::npos) return 3;
        // With the reports deleted, a second write by the next call or by the exit handler would
        // show up as a new file.
        fs::remove(base.string() + ".txt");
        fs::remove(base.string() + ".csv");
        velraCoreShutdown();
        VLOG_INFO("after the end\n");  // harmless once logging stopped
        if (fs::exists(base.string() + ".txt")) return 4;
        if (home.log().find("after the end") != std::string::npos) return 5;
        return 0;
      },
      ChildOptions{.normalExit = true});
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(base.string() + ".txt"));
  EXPECT_FALSE(fs::exists(base.string() + ".csv"));
}

TEST(ShutDown, ExitHandlerShutsDownWhenTheHostDidNot) {
  Home home;
  home.settings("file", "info");
  // The child returns without calling velraCoreShutdown(). A normal exit is needed because _exit()
  // would skip the handlers under test.
  int code = runInChild(
      [&] {
        velraCoreInit(home.config());
        timedWork();
        return Scratch::newFile("dict").empty() ? 1 : 0;
      },
      ChildOptions{.normalExit = true});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hasReports(home.state() / "metrics"));
  // The process folder went with the child's exit; no folder remains.
  EXPECT_TRUE(fs::is_empty(home.scratchRoot()));
  // At exit the profiler says nothing.
  EXPECT_EQ(home.log().find("Profiler:"), std::string::npos);
}

TEST(ShutDown, ExitHandlerIsTiedToTheLoadedLibrary) {
  Home home;
  home.settings("console", "info");
  int code = runInChild(
      [&] {
        void* lib = ::dlopen(VELRA_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        using Init = void (*)(VelraCoreConfig const&);
        using NewFile = std::string (*)(std::string_view);
        // dlsym() needs the mangled C++ names, which encode the parameter types. Changing either
        // signature changes its name, the lookup gives null and the child returns 2. The function
        // pointer types above must be kept in step by hand.
        auto init = reinterpret_cast<Init>(::dlsym(lib, "_Z13velraCoreInitRK15VelraCoreConfig"));
        auto newFile = reinterpret_cast<NewFile>(
            ::dlsym(lib, "_ZN7Scratch7newFileB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"));
        if (!init || !newFile) return 2;
        init(home.config());
        if (newFile("dict").empty()) return 3;
        ::dlclose(lib);
        // Once closed, the library may be unmapped, so its handler has to run at dlclose(); left
        // until process exit, it would call code that is gone.
        return 0;
      },
      ChildOptions{.normalExit = true});
  EXPECT_EQ(code, 0);
  // is_empty() throws for a missing path, so this also requires that the root was created and
  // still exists.
  EXPECT_TRUE(fs::is_empty(home.scratchRoot()));
}

TEST(ShutDown, WorksWithoutStartUp) {
  Home home;
  Settings::setPathOverrides(Settings::PathOverrides{"", "", "", "", home.state().string()});
  fs::create_directories(home.state());
  fs::path mine = fs::path(Scratch::newFile("dict")).parent_path();
  ASSERT_FALSE(mine.empty());
  timedWork();

  // Nothing was started, yet the scratch folder and the recorded timing exist, and shutdown has to
  // deal with both on its own.
  velraCoreShutdown();

  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(hasReports(home.state() / "metrics"));
}

TEST(ShutDown, ConcurrentCallsShutDownOnce) {
  Home home;
  fs::create_directories(home.state());
  Settings::setPathOverrides(Settings::PathOverrides{"", "", "", "", home.state().string()});
  timedWork();
  tinylog::Capture cap;
  std::vector<std::thread> threads;
  // All eight calls compete for one recorded site. A second pass through the shutdown work would
  // add another "Profiler: " line.
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { velraCoreShutdown(); });
  for (auto& th : threads) th.join();
  std::size_t reports = 0;
  for (auto const& text : cap.texts(tinylog::info))
    if (text.rfind("Profiler: ", 0) == 0) ++reports;
  EXPECT_EQ(reports, 1u);
}

TEST(Profile, BasePathComesFromTheEnvironmentOrTheStateFolder) {
  Home home;
  fs::create_directories(home.state());
  Settings::setPathOverrides(Settings::PathOverrides{"", "", "", "", home.state().string()});
  timedWork();
  struct Case {
    bool set;
    std::string env;
    fs::path base;
  };
  const Case cases[] = {
      {false, "", home.state() / "metrics"},
      {true, "", home.state() / "metrics"},
      {true, "custom", "custom"},  // used unchanged, not joined with the state folder
      {true, home.tmp.file("elsewhere/run"), home.tmp.path() / "elsewhere" / "run"},
  };
  // The parent folder of the last case is made in advance. The relative "custom" resolves against
  // the current folder, hence the change of folder below.
  fs::create_directories(home.tmp.path() / "elsewhere");
  InFolder here(home.tmp.path());
  for (auto const& c : cases) {
    ScopedEnv env("VELRA_PROFILE", c.set ? c.env.c_str() : nullptr);
    tinylog::Capture cap;
    // timedWork() ran once, but all four cases succeed: writing a report does not use up the
    // recorded timings.
    EXPECT_TRUE(velraWriteProfile()) << c.base;
    EXPECT_TRUE(hasReports(c.base)) << c.base;
    EXPECT_TRUE(cap.contains("written to " + c.base.string() + ".txt and ")) << c.base;
    // The first two cases share a base path, so without this the second could pass on the files of
    // the first.
    fs::remove(c.base.string() + ".txt");
    fs::remove(c.base.string() + ".csv");
  }
}

TEST(Profile, NothingRecordedWritesNothing) {
  Home home;
  fs::create_directories(home.state());
  Settings::setPathOverrides(Settings::PathOverrides{"", "", "", "", home.state().string()});
  tinylog::Capture cap;
  // This test records no site, so the result is false, and neither empty report files nor a log
  // line may appear.
  EXPECT_FALSE(velraWriteProfile());
  EXPECT_TRUE(fs::is_empty(home.state()));
  EXPECT_TRUE(cap.texts().empty());
}
