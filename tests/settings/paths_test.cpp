/*
 * Checks the rules that turn settings and overrides into paths for the configuration, resources,
 * models, state files and the two databases. Overrides win; without them the paths are built from
 * the executable folder or from dict_dir and dict_file. Looking up a database path can also create
 * folders, write to the log and fill a cache, so many tests check the disk and the log next to the
 * returned text. Overrides and settings are shared by the whole process, which is why most tests
 * begin with a SettingsEnv or set every override themselves.
 */
#include "settings/paths.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "settings/config_path.h"
#include "settings/settings_manager.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using Settings::SettingsManager;

std::string exeDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// Holds only while no path override is set. State paths and shipped names then come back
// unchanged, relative to the working directory.
TEST(PathRules, FallBackToTheExecutableFolder) {
  EXPECT_EQ(Settings::detail::runningProcessDirectory(), exeDir());
  EXPECT_EQ(Settings::detail::configPathRule(), exeDir() + "/config.yml");
  EXPECT_EQ(Settings::getResourcesDir(), exeDir());
  EXPECT_EQ(Settings::getModelsDir(), exeDir() + "/models");
  EXPECT_EQ(Settings::getStatePath("log.txt"), "log.txt");
  EXPECT_EQ(Settings::resolveShippedFile("cfg/x"), "cfg/x");
}

TEST(PathRules, OverridesAreTakenAsAWhole) {
  Settings::setPathOverrides({"/c/config.yml", "/a", "/r", "/m", "/s"});
  EXPECT_EQ(Settings::detail::configPathRule(), "/c/config.yml");
  EXPECT_EQ(Settings::getResourcesDir(), "/r");
  EXPECT_EQ(Settings::getModelsDir(), "/m");
  EXPECT_EQ(Settings::getStatePath("log.txt"), "/s/log.txt");
  // An absolute name is not placed under the state folder.
  EXPECT_EQ(Settings::getStatePath("/abs/metrics"), "/abs/metrics");
  // Each call replaces the full set, so the empty fields clear the values given above instead of
  // keeping them.
  Settings::setPathOverrides({"", "", "", "", "/s"});
  Settings::PathOverrides now = Settings::getPathOverrides();
  EXPECT_TRUE(now.configPath.empty() && now.appDir.empty() && now.modelsDir.empty());
  EXPECT_EQ(now.stateDir, "/s");
}

TEST(PathRules, MainDatabaseUnderTheApplicationFolder) {
  velra_test::SettingsEnv env(false);
  tinylog::Capture cap;
  std::string const path = Settings::getMainDatabasePath();
  // Paths are compared as text: the default "./db/" is appended to the application folder without
  // being normalised, so "/./" stays.
  EXPECT_EQ(path, env.appDir + "/./db/corpus.db3");
  EXPECT_TRUE(fs::is_directory(env.appDir + "/db"));
  EXPECT_TRUE(cap.contains("Full path: " + path + "\n"));
  EXPECT_EQ(SettingsManager::get().getAppDir(), env.appDir);
  EXPECT_EQ(SettingsManager::get().getDictDir(), "./db/");
  EXPECT_EQ(SettingsManager::get().getDictFile(), "corpus.db3");
}

TEST(PathRules, MainDatabaseFromDictDirAndDictFile) {
  velra_test::SettingsEnv env(false);
  auto& s = SettingsManager::get();
  std::string const abs = env.dir.file("elsewhere");
  // madeFolder is the folder named by dict_dir, which is not always the one that holds the
  // database.
  struct Case {
    std::string dictDir, dictFile, expect, madeFolder;
  };
  // A relative dict_dir is placed under the application folder, and an empty one means that folder
  // itself. An absolute dict_file is used as it is, yet the folder "rel" is still created. An
  // empty dict_file falls back to corpus.db3.
  std::vector<Case> const cases = {
      {abs + "/d", "c.db3", abs + "/d/c.db3", abs + "/d"},
      {"rel", env.dir.file("f/abs.db3"), env.dir.file("f/abs.db3"), env.appDir + "/rel"},
      {"only", "", env.appDir + "/only/corpus.db3", env.appDir + "/only"},
      {"", "x.db3", env.appDir + "/x.db3", env.appDir},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.dictDir + " | " + c.dictFile);
    s.setString("dict_dir", c.dictDir);
    s.setString("dict_file", c.dictFile);
    EXPECT_EQ(Settings::getMainDatabasePath(), c.expect);
    EXPECT_TRUE(fs::is_directory(c.madeFolder));
    EXPECT_TRUE(fs::is_directory(fs::path(c.expect).parent_path()));
  }
}

TEST(PathRules, MainDatabasePathIsCachedByItsInputs) {
  velra_test::SettingsEnv env(false);
  std::string const first = Settings::getMainDatabasePath();
  // With the folder gone, a second run of the full rule would show itself by creating it again.
  fs::remove_all(env.appDir + "/db");
  tinylog::Capture cap;
  EXPECT_EQ(Settings::getMainDatabasePath(), first);
  EXPECT_FALSE(cap.contains("Full path:"));
  EXPECT_FALSE(fs::exists(env.appDir + "/db"));  // a cache hit touches nothing

  // The settings are part of the cache key, so a changed file name leads to a new path and a new
  // log line.
  SettingsManager::get().setString("dict_file", "other.db3");
  EXPECT_EQ(Settings::getMainDatabasePath(), env.appDir + "/./db/other.db3");
  EXPECT_TRUE(cap.contains("Full path: "));

  Settings::setDatabasePathOverrides("rel/main.db3", "");
  // An override is returned as given, without being placed under the application folder or having
  // its own folder created.
  EXPECT_EQ(Settings::getMainDatabasePath(), "rel/main.db3");
  EXPECT_FALSE(fs::exists("rel"));
  Settings::setDatabasePathOverrides("", "");
  cap.clear();
  EXPECT_EQ(Settings::getMainDatabasePath(), env.appDir + "/./db/other.db3");
  // The override did not displace the cached path, so returning to the settings is a cache hit and
  // logs nothing.
  EXPECT_FALSE(cap.contains("Full path:"));
}

TEST(PathRules, FolderThatCannotBeMadeIsLoggedAndThePathReturned) {
  velra_test::SettingsEnv env(false);
  // A plain file where a parent folder is needed makes creation fail whatever the user's
  // permissions are.
  velra_test::writeFile(env.dir.file("plain"), "x");
  SettingsManager::get().setString("dict_dir", env.dir.file("plain/sub"));
  tinylog::Capture cap;
  EXPECT_EQ(Settings::getMainDatabasePath(), env.dir.file("plain/sub/corpus.db3"));
  EXPECT_TRUE(cap.contains("Failed to create dictionary directory " + env.dir.file("plain/sub") + ": "));
  EXPECT_TRUE(cap.contains("Failed to create directory for " + env.dir.file("plain/sub/corpus.db3")));
  cap.clear();
  EXPECT_EQ(Settings::getUserDatabasePath(), env.dir.file("plain/sub/userdict.db3"));
  EXPECT_TRUE(cap.contains("Failed to create user dictionary directory "));
}

TEST(PathRules, UserDatabase) {
  velra_test::SettingsEnv env(false);
  EXPECT_EQ(Settings::getUserDatabasePath(), env.appDir + "/./db/userdict.db3");
  EXPECT_TRUE(fs::is_directory(env.appDir + "/db"));
  std::string const dir = env.dir.file("u");
  // The second argument is the folder of the user database, while the first is the full path of
  // the main one. An overridden folder is not created.
  Settings::setDatabasePathOverrides("", dir);
  EXPECT_EQ(Settings::getUserDatabasePath(), dir + "/userdict.db3");
  EXPECT_FALSE(fs::exists(dir));
}

TEST(PathRules, ShippedFiles) {
  velra_test::TempDir dir;
  std::string const app = dir.file("app"), res = dir.file("res"), models = dir.file("m");
  fs::create_directories(app + "/cfg");
  fs::create_directories(models);
  velra_test::writeFile(models + "/a.bin", "a");
  velra_test::writeFile(app + "/cfg/x", "x");
  // The resources folder is never created in this test. It is the last resort, and its path is
  // returned without checking that the file exists.
  Settings::setPathOverrides({dir.file("config.yml"), app, res, models, ""});
  struct Case {
    std::string name, expect;
  };
  // Names under "models/" are tried in the models folder first, and the prefix includes the slash,
  // so "modelsx/a.bin" does not match. Other names are tried in the application folder. Empty and
  // absolute names come back unchanged.
  std::vector<Case> const cases = {
      {"models/a.bin", models + "/a.bin"},
      {"models/b.bin", res + "/models/b.bin"},
      {"modelsx/a.bin", res + "/modelsx/a.bin"},
      {"cfg/x", app + "/cfg/x"},
      {"cfg/y", res + "/cfg/y"},
      {"", ""},
      {"/abs/file", "/abs/file"},
  };
  for (auto const& c : cases) EXPECT_EQ(Settings::resolveShippedFile(c.name), c.expect) << c.name;
}

}  // namespace

namespace {

// dict_dir and dict_file come from one document: a reload racing the path
// rule never gives a path made of two.
TEST(PathRules, MainDatabasePathNeverMixesTwoDocuments) {
  velra_test::SettingsEnv env(false);
  std::string const a = env.dir.file("a.yml");
  std::string const b = env.dir.file("b.yml");
  velra_test::writeSettings(a, [](YAML::Node& doc) {
    doc["dict_dir"] = "a";
    doc["dict_file"] = "a.db3";
  });
  velra_test::writeSettings(b, [](YAML::Node& doc) {
    doc["dict_dir"] = "b";
    doc["dict_file"] = "b.db3";
  });
  SettingsManager& s = SettingsManager::get();
  // Loaded before the thread starts, so the reader cannot see the default paths, which the final
  // check would reject.
  ASSERT_TRUE(s.reloadFromFile(a, false));
  // Atomic because the reloading thread sets it while this one polls it.
  std::atomic<bool> done{false};
  std::thread reloads([&] {
    // Even steps load b and odd ones a, so each reload changes both values. A path built from two
    // documents would look like /a/b.db3.
    for (int i = 0; i < 2000; ++i) s.reloadFromFile(i % 2 ? a : b, false);
    done = true;
  });
  std::set<std::string> seen;
  while (!done) seen.insert(Settings::getMainDatabasePath());
  reloads.join();
  for (auto const& path : seen)
    EXPECT_TRUE(path == env.appDir + "/a/a.db3" || path == env.appDir + "/b/b.db3") << path;
}

}  // namespace
