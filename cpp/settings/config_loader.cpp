#include "settings/config_loader.h"

#include <fcntl.h>
#include <stdio.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "settings/atomic_write.h"
#include "settings/default_document.h"
#include "settings/merge_defaults.h"
#include "settings/scalar_numbers.h"
#include "tinylog/tinylog.h"

namespace Settings::detail {
namespace {

namespace fs = std::filesystem;

// A settings file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxSettingsFileBytes = 16u << 20;

// Only a regular file is read: a folder or a pipe at the path must not be
// mistaken for an empty document or block the load. An empty file (null)
// is an empty document.
YAML::Node parseSettingsFile(std::string const& path) {
  std::error_code ec;
  auto const status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) throw YAML::BadFile(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw YAML::BadFile(path);
  std::string text;
  std::array<char, 65536> chunk;
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSettingsFileBytes) throw YAML::BadFile(path);
  }
  if (in.bad()) throw YAML::BadFile(path);
  YAML::Node document = YAML::Load(text);
  // A scalar or a list is no settings document, however well it parses: it
  // is kept aside like any unreadable file rather than written over.
  if (document.IsScalar() || document.IsSequence())
    throw YAML::Exception(YAML::Mark::null_mark(), "the document is not a mapping");
  return document;
}

std::int64_t unixSeconds() {
  auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return ns.count() / 1000000000;
}

// Never replaces an existing file, so an older preserved copy survives.
int renameWithoutReplacing(std::string const& from, std::string const& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

enum class Preserved { NothingThere, MovedAside, LeftInPlace };

// Moves an unreadable settings file aside under ".damaged-<unix time>".
Preserved preserveUnreadable(std::string const& path) {
  std::error_code ec;
  auto const status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Preserved::NothingThere;
  if (!fs::is_regular_file(status)) {
    VLOG_DEBUG("Could not preserve the unreadable settings file: {}\n", "not a regular file");
    return Preserved::LeftInPlace;
  }
  std::string const aside = path + ".damaged-" + std::to_string(unixSeconds());
  if (renameWithoutReplacing(path, aside) != 0) {
    std::string const reason = std::error_code(errno, std::generic_category()).message();
    VLOG_DEBUG("Could not preserve the unreadable settings file: {}\n", reason);
    return Preserved::LeftInPlace;
  }
  VLOG_INFO("Settings at {} could not be read; the previous file is kept as {}\n", path, aside);
  return Preserved::MovedAside;
}

void checkVersion(YAML::Node const& document, YAML::Node const& defaults) {
  YAML::Node const have = document["version"];
  YAML::Node const want = defaults["version"];
  if (!have.IsDefined() || !want.IsDefined()) return;
  if (readInteger<int>(have) < readInteger<int>(want))
    VLOG_DEBUG("Settings file has to be updated\n");
}

// True when update.url held the retired address and now holds the current one.
bool correctRetiredUpdateUrl(YAML::Node document, YAML::Node const& defaults) {
  YAML::Node const& lookup = document;
  YAML::Node const update = lookup["update"];
  if (!update.IsMap()) return false;
  YAML::Node const url = update["url"];
  if (!url.IsDefined() || url.as<std::string>() != kRetiredUpdateUrl) return false;
  YAML::Node const defaultUpdate = defaults["update"];
  YAML::Node const fallback = defaultUpdate.IsMap() ? defaultUpdate["url"] : YAML::Node();
  std::string const current = fallback.IsDefined() && fallback.IsScalar()
                                  ? fallback.as<std::string>()
                                  : std::string(kCurrentUpdateUrl);
  document["update"]["url"] = current;
  VLOG_INFO("Settings: update.url pointed at a retired address; corrected to {}\n", current);
  return true;
}

// Completes and repairs `loaded` and rewrites the file when that changed it.
void completeAndRepair(std::string const& path, LoadedSettings& loaded) {
  YAML::Node& document = loaded.document;
  try {
    YAML::Node const defaults = parseBuiltInSettings();
    bool changed = true;
    if (document.IsMap())
      changed = mergeMissingDefaults(document, defaults);
    else
      document.reset(YAML::Clone(defaults));
    checkVersion(document, defaults);
    changed = correctRetiredUpdateUrl(document, defaults) || changed;
    if (!changed) return;
    VLOG_INFO("Settings at {} were incomplete; restored missing defaults\n", path);
    // A failed rewrite keeps the completed document in memory rather than
    // dropping the learner's settings.
    if (loaded.keepFile || !writeConfigAtomically(path, document)) loaded.unsaved = true;
  } catch (YAML::Exception const& e) {
    VLOG_DEBUG("Failed to validate settings version for {}: {}\n", path, e.what());
  }
}

}  // namespace

std::optional<LoadedSettings> loadSettingsFile(std::string const& path, bool create) {
  LoadedSettings loaded;
  try {
    loaded.document.reset(parseSettingsFile(path));
  } catch (YAML::Exception const& e) {
    if (!create) {
      VLOG_DEBUG("Error loading {}: {}\n", path, e.what());
      return std::nullopt;
    }
    loaded.document.reset(parseBuiltInSettings());
    VLOG_DEBUG("Error loading {}: {}, recreating\n", path, e.what());
    loaded.keepFile = preserveUnreadable(path) == Preserved::LeftInPlace;
    if (loaded.keepFile || !writeConfigAtomically(path, loaded.document)) loaded.unsaved = true;
  }
  completeAndRepair(path, loaded);
  return loaded;
}

}  // namespace Settings::detail
