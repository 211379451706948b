// The private state of SettingsManager, shared by the files that implement
// its document, section and path operations.
#pragma once

#include <cstdint>
#include <mutex>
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
  // Raised under the exclusive hold by every change of the document, so a
  // save knows which state it wrote.
  std::uint64_t version = 0;

  // One save writes at a time, and only a state newer than the last one
  // written: the newest snapshot is never overwritten by an older one.
  std::mutex saveMutex;
  std::uint64_t savedVersion = 0;  // guarded by saveMutex

  // The live document to read from, read-only: the caller holds `mutex`
  // (shared will do) for as long as it uses the result. Only const lookups
  // may be made on it, which never change the tree; nothing is copied.
  YAML::Node const& view() const { return root; }

  // A change made under the exclusive hold.
  void changed() {
    dirty = true;
    ++version;
  }

  // Emits the document under the shared hold, then writes it without any
  // hold, so readers never wait for the disk. The caller holds no hold.
  bool save();
};

}  // namespace Settings
