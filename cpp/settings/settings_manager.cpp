/*
 * Keeps one YAML document in memory and serves typed reads, writes, reloads and saves of it.
 * Readers hold the lock shared and setters hold it exclusively; a setter only changes memory,
 * raising the version and the dirty flag, and the file is written when save() runs. The dotted-key
 * getters return the caller's default on failure, while the top-level getters let missing keys and
 * bad conversions throw.
 */
#include "settings/settings_manager.h"

#include <exception>
#include <mutex>

#include "settings/atomic_write.h"
#include "settings/config_loader.h"
#include "settings/config_path.h"
#include "settings/dotted_key.h"
#include "settings/scalar_numbers.h"
#include "settings/settings_manager_impl.h"
#include "tinylog/tinylog.h"

namespace Settings {

using detail::lookupForRead;
using detail::lookupForWrite;

namespace {

// Reads `key` under the shared hold; every miss, null or failed conversion
// gives the caller's default.
template <typename T, typename Convert>
T readOr(SettingsManager::Impl const& impl, std::string const& key, T fallback, Convert convert) {
  // The hold must last through convert, because the node refers to the live tree and not to a
  // copy.
  std::shared_lock lock(impl.mutex);
  try {
    YAML::Node const node = lookupForRead(impl.root, key);
    // A key written without a value, such as "port:", is null and counts as missing.
    if (!node.IsDefined() || node.IsNull()) return fallback;
    return convert(node);
  } catch (std::exception const&) {
    return fallback;
  }
}

// Stores `value` at `key` under the exclusive hold. An empty key would
// replace the whole document by one value, so it is refused.
template <typename T>
void writeValue(SettingsManager::Impl& impl, std::string const& key, T const& value) {
  if (key.empty()) return;
  std::unique_lock lock(impl.mutex);
  try {
    // If the lookup or the assignment throws, changed() is not reached, so version and dirty stay
    // as they were.
    YAML::Node node = lookupForWrite(impl.root, key);
    node = value;
    impl.changed();
  } catch (std::exception const&) {
  }
}

// One top-level key of a private copy, raising the YAML library's errors.
template <typename Convert>
auto readTopLevel(SettingsManager::Impl const& impl, char const* key, Convert convert) {
  std::shared_lock lock(impl.mutex);
  YAML::Node const& document = impl.view();
  // The document is const, so looking up a missing key does not insert it; converting the
  // resulting invalid node throws. The conversion runs under the hold, since view() returns the
  // live document.
  return convert(document[key]);
}

std::string asText(YAML::Node const& node) { return node.as<std::string>(); }

}  // namespace

bool SettingsManager::Impl::save() {
  std::string text;
  std::string path;
  std::uint64_t snapshot = 0;
  {
    // Text, path and version are taken under one hold, so they describe the same state even if a
    // setter or reload runs right after.
    std::shared_lock lock(mutex);
    if (!dirty) {
      VLOG_DEBUG("Nothing to save\n");
      return true;
    }
    VLOG_DEBUG("Saving settings\n");
    // Reached only with unsaved changes, so false tells the caller that they exist in memory
    // alone.
    if (keepFile) {
      VLOG_DEBUG("Not saving over the unreadable settings file {}\n", settingsPath);
      return false;
    }
    bool emitted = false;
    try {
      text = detail::emitDocument(root, emitted);
    } catch (std::exception const& e) {
      VLOG_DEBUG("An error occurred while saving settings: {}\n", e.what());
      return false;
    }
    if (!emitted) {
      VLOG_DEBUG("Failed while writing {}.\n", settingsPath + ".tmp");
      return false;
    }
    path = settingsPath;
    snapshot = version;
  }
  // Must be taken after the shared hold is released. The end of this function takes `mutex` while
  // holding saveMutex, so the opposite order elsewhere could deadlock. Example: saves holding
  // snapshots 5 and 6 race, and 6 writes first; the other then finds savedVersion 6 and returns
  // without writing.
  std::lock_guard saving(saveMutex);
  // A save that began later has written this state or a newer one already.
  if (savedVersion >= snapshot && snapshot != 0) return true;
  // A failed write leaves savedVersion and dirty alone, so the next save tries again.
  if (!detail::writeTextAtomically(path, text)) return false;
  savedVersion = snapshot;
  std::unique_lock lock(mutex);
  // A setter may have run during the disk write. If the snapshot was 7 and the version is now 8,
  // the file lacks that change and the document must stay dirty.
  if (version == snapshot) dirty = false;
  return true;
}

// Constructed on the first call, which also loads the file; concurrent first callers wait for that
// to finish.
SettingsManager& SettingsManager::get() {
  static SettingsManager instance;
  return instance;
}

SettingsManager::SettingsManager() : impl_(std::make_unique<Impl>()) {
  std::string const path = detail::configPathRule();
  if (!loadConfigFromPath(path, true)) VLOG_DEBUG("Failed to initialize settings from {}\n", path);
}

SettingsManager::~SettingsManager() = default;

bool SettingsManager::reloadFromFile(std::string const& path, bool create) {
  return loadConfigFromPath(path, create);
}

// The file is read before the lock is taken, so readers are not held up by it, and a failed load
// leaves the current document, path and flags in place.
bool SettingsManager::loadConfigFromPath(std::string const& path, bool create) {
  auto loaded = detail::loadSettingsFile(path, create);
  if (!loaded) return false;
  std::unique_lock lock(impl_->mutex);
  // reset points root at the new tree. Plain assignment would instead write through the old node,
  // which other handles may share.
  impl_->root.reset(loaded->document);
  impl_->settingsPath = path;
  impl_->dirty = loaded->unsaved;
  impl_->keepFile = loaded->keepFile;
  // Without a new version, a save still writing the previous document could clear the dirty flag
  // of this one.
  ++impl_->version;
  return true;
}

bool SettingsManager::save() { return impl_->save(); }

std::string SettingsManager::getString(std::string const& key,
                                       std::string const& defaultValue) const {
  return readOr(*impl_, key, defaultValue, asText);
}

int SettingsManager::getInt(std::string const& key, int defaultValue) const {
  // "0x10" gives 16; 3000000000 does not fit, so readInteger throws and readOr returns the
  // default.
  return readOr(*impl_, key, defaultValue,
                [](YAML::Node const& n) { return detail::readInteger<int>(n); });
}

bool SettingsManager::getBool(std::string const& key, bool defaultValue) const {
  return readOr(*impl_, key, defaultValue, [](YAML::Node const& n) { return n.as<bool>(); });
}

float SettingsManager::getFloat(std::string const& key, float defaultValue) const {
  // parseFloat reports failure by returning false, not by throwing, so the default has to be
  // returned here.
  return readOr(*impl_, key, defaultValue, [defaultValue](YAML::Node const& n) {
    float value = defaultValue;
    if (n.IsScalar() && detail::parseFloat(n.Scalar(), value)) return value;
    return defaultValue;
  });
}

std::vector<std::string> SettingsManager::getStringList(std::string const& key) const {
  std::vector<std::string> texts;
  std::shared_lock lock(impl_->mutex);
  try {
    YAML::Node const node = lookupForRead(impl_->root, key);
    // A single scalar counts as a list of one. Elements that are themselves lists or mappings are
    // skipped, and a missing key gives an empty list.
    if (node.IsScalar()) {
      texts.push_back(node.Scalar());
    } else if (node.IsSequence()) {
      for (auto const& element : node)
        if (element.IsScalar()) texts.push_back(element.Scalar());
    }
  } catch (std::exception const&) {
    // keep what was collected
  }
  return texts;
}

void SettingsManager::setString(std::string const& key, std::string const& value) {
  writeValue(*impl_, key, value);
}

void SettingsManager::setInt(std::string const& key, int value) {
  writeValue(*impl_, key, detail::formatInteger(value));
}

void SettingsManager::setBool(std::string const& key, bool value) {
  writeValue(*impl_, key, std::string(value ? "true" : "false"));
}

void SettingsManager::setFloat(std::string const& key, float value) {
  writeValue(*impl_, key, detail::formatFloat(value));
}

int SettingsManager::getConfigVersion() const {
  return readTopLevel(*impl_, "version",
                      [](YAML::Node const& n) { return detail::readInteger<int>(n); });
}

std::string SettingsManager::getAppKey() const { return readTopLevel(*impl_, "app_key", asText); }

// The match is case-sensitive, so "File" falls back to console; a missing log_type throws instead
// of falling back.
LoggingType SettingsManager::getLoggingTypeSettings() const {
  std::string const text = readTopLevel(*impl_, "log_type", asText);
  if (text == "file") return LoggingType::File;
  if (text == "console") return LoggingType::Console;
  VLOG_DEBUG("Unknown log type: {}\n", text);
  VLOG_DEBUG("Setting log type to console\n");
  return LoggingType::Console;
}

LoggingLevel SettingsManager::getLoggingLevelSettings() const {
  static const std::pair<char const*, LoggingLevel> kLevels[] = {
      {"debug", LoggingLevel::Debug}, {"warning", LoggingLevel::Warning}, {"info", LoggingLevel::Info}};
  std::string const text = readTopLevel(*impl_, "log_level", asText);
  // Only these exact lower-case names match: "warn" or "DEBUG" gives Info.
  for (auto const& [name, level] : kLevels)
    if (text == name) return level;
  VLOG_DEBUG("Unknown log level: {}\n", text);
  VLOG_DEBUG("Setting log level to info\n");
  return LoggingLevel::Info;
}

}  // namespace Settings
