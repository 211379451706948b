// Points the process-wide settings and path rules at a temporary folder of
// the test's own; construct it before anything reads a setting.
#pragma once

#include <functional>
#include <string>

#include <yaml-cpp/yaml.h>

#include "support/temp_dir.h"

namespace velra_test {

struct SettingsEnv {
  // With `databaseOverrides`, the main and user databases also live in the
  // temporary folder; without, they follow the built-in path rules.
  explicit SettingsEnv(bool databaseOverrides = true);

  TempDir dir;
  std::string configPath;  // <dir>/config.yml
  std::string appDir;      // <dir>/app
  std::string stateDir;    // <dir>/state
};

// Writes the built-in settings document with `edit` applied as the file at
// `path`.
void writeSettings(std::string const& path, std::function<void(YAML::Node&)> const& edit);

}  // namespace velra_test
