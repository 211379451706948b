// SettingsManager: the process-wide YAML settings document, completed from
// built-in defaults, read and written by dotted keys under one lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/section_records.h"
#include "velra_export.h"

namespace Settings {

enum class LoggingType { Console = 0, File = 1 };
enum class LoggingLevel { Info = 0, Warning = 1, Debug = 2 };

VELRA_API std::string getMainDatabasePath();

class VELRA_API SettingsManager {
 public:
  // The one object of the process, created (and loaded) on first use.
  static SettingsManager& get();

  SettingsManager(SettingsManager const&) = delete;
  SettingsManager& operator=(SettingsManager const&) = delete;

  // Loads `path`, completes it from the defaults and installs it. With
  // `create`, a missing or unreadable file is replaced by the defaults.
  bool reloadFromFile(std::string const& path, bool create);
  bool loadConfigFromPath(std::string const& path, bool create);

  // Writes the document when it has unsaved changes; false when that fails.
  bool save();

  // Typed reads by dotted key; the default answers every miss or mismatch.
  std::string getString(std::string const& key, std::string const& defaultValue) const;
  int getInt(std::string const& key, int defaultValue) const;
  bool getBool(std::string const& key, bool defaultValue) const;
  float getFloat(std::string const& key, float defaultValue) const;
  std::vector<std::string> getStringList(std::string const& key) const;

  // Change the document in memory; the file changes at the next save.
  void setString(std::string const& key, std::string const& value);
  void setInt(std::string const& key, int value);
  void setBool(std::string const& key, bool value);
  void setFloat(std::string const& key, float value);

  // Fixed top-level keys; these raise the YAML library's errors when the
  // key is missing or of the wrong kind.
  int getConfigVersion() const;
  std::string getAppKey() const;
  LoggingType getLoggingTypeSettings() const;
  LoggingLevel getLoggingLevelSettings() const;

  // Path rules that belong to the settings object.
  std::string getRunningProcessDirectory() const;
  std::string getConfigPath() const;
  std::string getAppDir() const;
  std::string getDictDir() const;
  std::string getDictFile() const;

  // Sections with rules of their own.
  DictionaryEntry getDictionarySettings(std::string const& name) const;
  std::vector<DictionaryEntry> getDictionaries() const;
  bool setDictionarySettings(std::string const& name, DictionaryEntry const& entry);
  RomanizationSettings getRomanizationSettings() const;
  AnkiSettings getAnkiSettings() const;
  bool setAnkiSettings(AnkiSettings const& settings);
  bool isDictionaryLicenceAccepted() const;
  void setDictionaryLicenceAccepted(bool accepted);
  std::string getUiTheme() const;
  void setUiTheme(std::string const& theme);

  struct Impl;

 private:
  SettingsManager();
  ~SettingsManager();

  // `dict_dir` and `dict_file` under one hold, so a reload between them
  // cannot give a path made of two documents.
  friend std::string getMainDatabasePath();
  void readDictLocation(std::string& dictDir, std::string& dictFile) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace Settings
