/*
 * Works out where the configuration file, databases, models, shipped files and state files lie. An
 * override wins where one is set; otherwise paths mostly start from the executable's folder, and
 * the database paths also use dict_dir and dict_file from the settings document. Overrides are
 * process-wide and copied out under their mutex, so the path work itself runs without a lock. The
 * database getters also create the folders they name, and the main one remembers its last result
 * together with the inputs that led to it.
 */
#include "settings/paths.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "settings/config_path.h"
#include "settings/settings_manager.h"
#include "settings/settings_manager_impl.h"
#include "tinylog/tinylog.h"

namespace Settings {
namespace {

namespace fs = std::filesystem;

constexpr char kConfigFileName[] = "config.yml";
constexpr char kDefaultCorpusFile[] = "corpus.db3";
constexpr char kUserDatabaseFile[] = "userdict.db3";
constexpr char kModelsComponent[] = "models";
constexpr char kModelsSuffix[] = "/models";
constexpr char kProcessLink[] = "/proc/self/exe";

// Each guarded by its own mutex; none is held while another is taken, nor
// while the settings lock is held. All are constant-initialised.
struct {
  std::mutex mutex;
  PathOverrides values;
} g_pathOverrides;

struct {
  std::mutex mutex;
  std::string mainDbPath;
  std::string userDbDir;
} g_databaseOverrides;

struct {
  std::mutex mutex;
  // Tells an unfilled cache from one stored for three empty strings; without it such a first
  // lookup would match and return an empty path.
  bool valid = false;
  std::string appDir, dictDir, dictFile;
  std::string path;
} g_mainDbCache;

// `relative` under `base` unless it is absolute or `base` is empty.
fs::path joinUnder(std::string const& base, std::string const& relative) {
  // Returned as it stands, because joining an empty path would add a separator: "/opt/app" would
  // become "/opt/app/".
  if (relative.empty()) return fs::path(base);
  fs::path rel(relative);
  if (rel.has_root_directory() || base.empty()) return rel;
  return fs::path(base) / rel;
}

// Creates `folder` with its parents; a failure is logged and the caller
// goes on, so the database open reports the real error.
void createFolder(fs::path const& folder, char const* what, std::string const& subject) {
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The format text is a parameter, so it is not checked at compile time: it must suit two
  // arguments, the subject and then the system's reason.
  if (ec) VLOG_DEBUG(fmt::runtime(what), subject, ec.message());
}

void createParentOf(fs::path const& file) {
  // A bare name such as "corpus.db3" has an empty parent, meaning the current folder, and there is
  // nothing to create.
  fs::path const parent = file.parent_path();
  if (!parent.empty()) createFolder(parent, "Failed to create directory for {}: {}\n", file.string());
}

std::string storeMainDbPath(std::string const& appDir, std::string const& dictDir,
                            std::string const& dictFile, std::string const& path) {
  // Replaces the single entry as a whole, so a reader never pairs a path with the inputs of
  // another call. Threads that miss together each compute the path, and the last one to store
  // wins.
  std::lock_guard lock(g_mainDbCache.mutex);
  g_mainDbCache.valid = true;
  g_mainDbCache.appDir = appDir;
  g_mainDbCache.dictDir = dictDir;
  g_mainDbCache.dictFile = dictFile;
  g_mainDbCache.path = path;
  return path;
}

// The main database file for the given folder and `dict_file`; empty when
// both are empty.
fs::path mainDbFile(fs::path const& folder, std::string const& dictFile) {
  // With folder "/opt/app/dict", an empty name gives "/opt/app/dict/corpus.db3" and "ja/main.db3"
  // gives "/opt/app/dict/ja/main.db3"; an absolute name ignores the folder.
  if (dictFile.empty()) return folder.empty() ? fs::path() : folder / kDefaultCorpusFile;
  fs::path file(dictFile);
  if (file.has_root_directory() || folder.empty()) return file;
  return folder / file;
}

// "models/x" (whole first component) names x under the models folder.
bool underModels(fs::path const& name, fs::path& rest) {
  // Compares path components, not characters: "models/a/b" leaves "a/b" in rest, while "models2/a"
  // does not match. The parts are appended, so rest must be empty on entry.
  auto it = name.begin();
  if (it == name.end() || *it != kModelsComponent) return false;
  for (++it; it != name.end(); ++it) rest /= *it;
  return true;
}

}  // namespace

namespace detail {

std::string runningProcessDirectory() {
  std::array<char, 4096> buf{};
  // readlink adds no terminating null and returns the byte count, or -1 on failure, so the string
  // below is built from exactly n bytes.
  ssize_t const n = ::readlink(kProcessLink, buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return fs::path(std::string(buf.data(), static_cast<std::size_t>(n))).parent_path().string();
}

std::string configPathRule() {
  PathOverrides const overrides = getPathOverrides();
  if (!overrides.configPath.empty()) return overrides.configPath;
  std::string const dir = runningProcessDirectory();
  if (!dir.empty()) return dir + "/" + kConfigFileName;
  return kConfigFileName;
}

}  // namespace detail

void setPathOverrides(PathOverrides const& overrides) {
  // The set is replaced in one step; a reader gets the old values or the new ones, never a mix. An
  // empty field means no override for that path.
  std::lock_guard lock(g_pathOverrides.mutex);
  g_pathOverrides.values = overrides;
}

PathOverrides getPathOverrides() {
  std::lock_guard lock(g_pathOverrides.mutex);
  return g_pathOverrides.values;
}

void setDatabasePathOverrides(std::string const& mainDbPath, std::string const& userDbDir) {
  // Either string may be empty, which leaves that database to be located from the settings.
  std::lock_guard lock(g_databaseOverrides.mutex);
  g_databaseOverrides.mainDbPath = mainDbPath;
  g_databaseOverrides.userDbDir = userDbDir;
}

std::string SettingsManager::getRunningProcessDirectory() const {
  return detail::runningProcessDirectory();
}

std::string SettingsManager::getConfigPath() const {
  std::shared_lock lock(impl_->mutex);
  return impl_->settingsPath;
}

std::string SettingsManager::getAppDir() const {
  PathOverrides const overrides = getPathOverrides();
  if (!overrides.appDir.empty()) return overrides.appDir;
  return detail::runningProcessDirectory();
}

std::string SettingsManager::getDictDir() const {
  std::shared_lock lock(impl_->mutex);
  // The const reference selects the const operator[], which does not insert a missing key, so the
  // shared hold is enough. as() throws when the key is absent.
  YAML::Node const& document = impl_->view();
  return document["dict_dir"].as<std::string>();
}

std::string SettingsManager::getDictFile() const {
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  return document["dict_file"].as<std::string>();
}

void SettingsManager::readDictLocation(std::string& dictDir, std::string& dictFile) const {
  // Both values are read under one hold, so they belong to the same state of the document; calling
  // the two getters in turn could let a write fall between them.
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  dictDir = document["dict_dir"].as<std::string>();
  dictFile = document["dict_file"].as<std::string>();
}

std::string getResourcesDir() {
  PathOverrides const overrides = getPathOverrides();
  if (!overrides.resourcesDir.empty()) return overrides.resourcesDir;
  return detail::runningProcessDirectory();
}

std::string getModelsDir() {
  PathOverrides const overrides = getPathOverrides();
  if (!overrides.modelsDir.empty()) return overrides.modelsDir;
  return detail::runningProcessDirectory() + kModelsSuffix;
}

std::string getStatePath(std::string const& name) {
  PathOverrides const overrides = getPathOverrides();
  // Without a state folder the name stays relative and resolves against the current folder.
  if (overrides.stateDir.empty()) return name;
  return (fs::path(overrides.stateDir) / name).string();
}

std::string resolveShippedFile(std::string const& name) {
  fs::path const path(name);
  if (name.empty() || path.has_root_directory()) return name;
  PathOverrides const overrides = getPathOverrides();
  // Only these three overrides switch the search on. With none of them set the name is returned
  // unchanged, to be resolved against the current folder.
  if (overrides.appDir.empty() && overrides.resourcesDir.empty() && overrides.modelsDir.empty())
    return name;
  fs::path rest;
  // "models/x.bin" is tried as x.bin in the models folder, and "data/y.txt" as data/y.txt in the
  // application folder.
  fs::path const candidate = underModels(path, rest)
                                 ? fs::path(getModelsDir()) / rest
                                 : fs::path(SettingsManager::get().getAppDir()) / path;
  std::error_code ec;
  if (fs::exists(fs::status(candidate, ec))) return candidate.string();
  // The last resort is not checked for existence and keeps the full name, so "models/x.bin"
  // becomes models/x.bin under the resources folder.
  return (fs::path(getResourcesDir()) / path).string();
}

std::string getMainDatabasePath() {
  {
    std::lock_guard lock(g_databaseOverrides.mutex);
    // An override is returned exactly as given, without reading the settings or creating a folder.
    if (!g_databaseOverrides.mainDbPath.empty()) return g_databaseOverrides.mainDbPath;
  }
  SettingsManager const& settings = SettingsManager::get();
  std::string const appDir = settings.getAppDir();
  std::string dictDir;
  std::string dictFile;
  settings.readDictLocation(dictDir, dictFile);
  {
    std::lock_guard lock(g_mainDbCache.mutex);
    // Comparing the inputs stands in for invalidation: a changed application folder, dict_dir or
    // dict_file misses and is resolved again. A hit also skips the folder creation below.
    if (g_mainDbCache.valid && g_mainDbCache.appDir == appDir && g_mainDbCache.dictDir == dictDir &&
        g_mainDbCache.dictFile == dictFile)
      return g_mainDbCache.path;
  }
  fs::path const folder = joinUnder(appDir, dictDir);
  if (!folder.empty())
    createFolder(folder, "Failed to create dictionary directory {}: {}\n", folder.string());
  fs::path const full = mainDbFile(folder, dictFile);
  // Reached only when the application folder, dict_dir and dict_file are all empty; the bare
  // default name then points into the current folder.
  if (full.empty()) {
    VLOG_DEBUG("Full path is empty, using default\n");
    return storeMainDbPath(appDir, dictDir, dictFile, kDefaultCorpusFile);
  }
  // dict_file may carry folders of its own or be absolute, so its parent can differ from the
  // folder created above.
  createParentOf(full);
  VLOG_DEBUG("Full path: {}\n", full.string());
  return storeMainDbPath(appDir, dictDir, dictFile, full.string());
}

std::string getUserDatabasePath() {
  {
    std::lock_guard lock(g_databaseOverrides.mutex);
    if (!g_databaseOverrides.userDbDir.empty())
      return (fs::path(g_databaseOverrides.userDbDir) / kUserDatabaseFile).string();
  }
  SettingsManager const& settings = SettingsManager::get();
  // dict_file plays no part here: application folder "/opt/app" and dict_dir "dict" give
  // "/opt/app/dict/userdict.db3". Nothing is cached, so each call without an override reads the
  // settings again.
  fs::path const folder = joinUnder(settings.getAppDir(), settings.getDictDir());
  fs::path path(kUserDatabaseFile);
  if (!folder.empty()) {
    createFolder(folder, "Failed to create user dictionary directory {}: {}\n", folder.string());
    path = folder / kUserDatabaseFile;
  }
  createParentOf(path);
  return path.string();
}

}  // namespace Settings
