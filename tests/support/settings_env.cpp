/*
 * Redirects the process-wide settings paths into a temporary folder and writes settings files for
 * tests.
 */
#include "support/settings_env.h"

#include <filesystem>

#include "settings/default_document.h"
#include "settings/paths.h"

namespace velra_test {

// The initialisers use dir, which must therefore stay declared before the path strings.
SettingsEnv::SettingsEnv(bool databaseOverrides)
    : configPath(dir.file("config.yml")), appDir(dir.file("app")), stateDir(dir.file("state")) {
  std::filesystem::create_directories(appDir);
  std::filesystem::create_directories(stateDir);
  Settings::PathOverrides overrides;
  overrides.configPath = configPath;
  overrides.appDir = appDir;
  overrides.stateDir = stateDir;
  Settings::setPathOverrides(overrides);
  // Applied separately from the overrides above, so a test can keep the built-in database rules.
  if (databaseOverrides)
    Settings::setDatabasePathOverrides(dir.file("corpus.db3"), dir.file("user"));
}

void writeSettings(std::string const& path, std::function<void(YAML::Node&)> const& edit) {
  // Starts from the built-in document, so `edit` need only touch what differs.
  YAML::Node doc = Settings::detail::parseBuiltInSettings();
  edit(doc);
  YAML::Emitter out;
  out << doc;
  writeFile(path, std::string(out.c_str()) + "\n");
}

}  // namespace velra_test
