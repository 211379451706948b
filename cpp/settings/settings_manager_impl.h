// The private state of SettingsManager, shared by the files that implement
// its document, section and path operations.
#pragma once

#include <shared_mutex>
#include <string>

#include <yaml-cpp/yaml.h>

#include "settings/rw_lock.h"
#include "settings/settings_manager.h"

namespace Settings {

struct SettingsManager::Impl {
  YAML::Node root;           // a mapping once a load succeeded
  std::string settingsPath;  // where saves go; empty until a load succeeded
  mutable detail::RwLock mutex;
  bool dirty = false;
  bool keepFile = false;  // an unreadable file sits at settingsPath: never save over it

  // A private deep copy to read from; the caller holds `mutex`.
  YAML::Node snapshot() const { return YAML::Clone(root); }

  // The save itself; the caller holds `mutex` exclusively.
  bool saveUnlocked();
};

}  // namespace Settings
