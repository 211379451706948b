/*
 * Prepares the settings of a compiler test and edits their dictionary sections. Each edit loads
 * the YAML file, changes its node tree, writes the whole file back and reloads the shared settings
 * manager from it.
 */
#include "support/compiler_env.h"

#include <yaml-cpp/yaml.h>

#include <stdexcept>

#include "settings/settings_manager.h"
#include "support/temp_dir.h"

namespace velra_test {

NoProxyEnv::NoProxyEnv() = default;

namespace {

YAML::Node currentDocument(std::string const& path) { return YAML::LoadFile(path); }

// A reload that reports failure throws, so a test stops here rather than run on settings that may
// not match the file.
void store(std::string const& path, YAML::Node const& doc) {
  YAML::Emitter out;
  out << doc;
  writeFile(path, std::string(out.c_str()) + "\n");
  if (!Settings::SettingsManager::get().reloadFromFile(path, false))
    throw std::runtime_error("settings did not reload: " + path);
}

}  // namespace

CompilerEnv::CompilerEnv() {
  writeSettings(settings.configPath, [](YAML::Node&) {});
  Settings::SettingsManager::get().reloadFromFile(settings.configPath, false);
}

void CompilerEnv::setDictionary(std::string const& name, std::vector<std::string> const& urls,
                                bool enabled, std::int64_t lastUpdate) {
  YAML::Node doc = currentDocument(settings.configPath);
  YAML::Node section;
  // Made a sequence up front, so that an empty list of addresses is still written under its key.
  section["urls"] = YAML::Node(YAML::NodeType::Sequence);
  for (auto const& url : urls) section["urls"].push_back(url);
  section["enabled"] = enabled;
  section["last_update"] = lastUpdate;
  // Replaces an existing section of that name as a whole, including keys not set here.
  doc["dictionaries"][name] = section;
  store(settings.configPath, doc);
}

void CompilerEnv::removeDictionary(std::string const& name) {
  YAML::Node doc = currentDocument(settings.configPath);
  doc["dictionaries"].remove(name);
  store(settings.configPath, doc);
}

}  // namespace velra_test
