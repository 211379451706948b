#include "settings/sections.h"

#include <mutex>
#include <shared_mutex>
#include <variant>

#include "settings/dotted_key.h"
#include "settings/scalar_numbers.h"
#include "settings/settings_manager_impl.h"
#include "tinylog/tinylog.h"

namespace Settings {
namespace {

// A hand-edited section may lack a key or hold one of the wrong kind: the
// record then carries the key's empty value, and a warning names the entry.
// (A missing key's node is invalid: only IsDefined may be asked of it.)
void warnUnusable(std::string const& name, char const* key, char const* readAs) {
  VLOG_WARN("Settings: dictionary {} has no usable {}; read as {}\n", name, key, readAs);
}

bool readEnabled(std::string const& name, YAML::Node const& section) {
  YAML::Node const value = section.IsMap() ? section["enabled"] : YAML::Node();
  bool enabled = false;
  if (value.IsDefined() && value.IsScalar() && YAML::convert<bool>::decode(value, enabled))
    return enabled;
  warnUnusable(name, "enabled", "false");
  return false;
}

std::int64_t readLastUpdate(std::string const& name, YAML::Node const& section) {
  YAML::Node const value = section.IsMap() ? section["last_update"] : YAML::Node();
  std::int64_t seconds = 0;
  if (value.IsDefined() && value.IsScalar() && detail::parseInteger(value.Scalar(), seconds))
    return seconds;
  warnUnusable(name, "last_update", "0");
  return 0;
}

// A missing or null `urls` is an empty list; anything but a list of texts is
// read as far as it holds texts.
std::vector<std::string> readUrls(std::string const& name, YAML::Node const& section) {
  std::vector<std::string> urls;
  YAML::Node const value = section.IsMap() ? section["urls"] : YAML::Node();
  if (!value.IsDefined() || value.IsNull()) return urls;
  if (!value.IsSequence()) {
    warnUnusable(name, "urls", "an empty list");
    return urls;
  }
  for (auto const& element : value) {
    if (element.IsScalar())
      urls.push_back(element.Scalar());
    else
      warnUnusable(name, "urls element", "nothing");
  }
  return urls;
}

// One record from the section `section` named `name`.
DictionaryEntry readDictionaryEntry(std::string const& name, YAML::Node const& section) {
  DictionaryEntry entry;
  entry.name = name;
  entry.enabled = readEnabled(name, section);
  entry.last_update = readLastUpdate(name, section);
  entry.urls = readUrls(name, section);
  return entry;
}

// The `dictionaries` map, or an empty node when the document has none.
YAML::Node dictionariesOf(YAML::Node const& document) {
  if (!document.IsMap()) return YAML::Node();
  YAML::Node const dictionaries = document["dictionaries"];
  return dictionaries.IsMap() ? dictionaries : YAML::Node();
}

// The keys of the `anki` section, in the order they are read and written;
// `map` names the sub-mapping, or is null for a key of `anki` itself.
using AnkiField = std::variant<std::string AnkiSettings::*, std::int32_t AnkiSettings::*,
                               bool AnkiSettings::*>;
struct AnkiKey {
  char const* map;
  char const* key;
  AnkiField field;
};

const AnkiKey kAnkiKeys[] = {
    {nullptr, "host", &AnkiSettings::host},
    {nullptr, "port", &AnkiSettings::port},
    {nullptr, "timeout_ms", &AnkiSettings::timeout_ms},
    {"save", "deck", &AnkiSettings::deck},
    {"save", "model", &AnkiSettings::model},
    {nullptr, "tag_prefix", &AnkiSettings::tag_prefix},
    {nullptr, "auto_tag_jlpt", &AnkiSettings::auto_tag_jlpt},
    {nullptr, "auto_tag_pos", &AnkiSettings::auto_tag_pos},
    {"field_mapping", "surface", &AnkiSettings::surface},
    {"field_mapping", "reading", &AnkiSettings::reading},
    {"field_mapping", "meaning", &AnkiSettings::meaning},
    {"field_mapping", "example_ja", &AnkiSettings::example_ja},
    {"field_mapping", "example_en", &AnkiSettings::example_en},
    {"game", "source_deck", &AnkiSettings::source_deck},
    {"game", "source_tag", &AnkiSettings::source_tag},
    {"game", "session_limit", &AnkiSettings::session_limit},
    {"game", "include_new", &AnkiSettings::include_new},
};

struct ReadField {
  AnkiSettings& settings;
  YAML::Node const& value;
  void operator()(std::string AnkiSettings::*f) const { settings.*f = value.as<std::string>(); }
  void operator()(std::int32_t AnkiSettings::*f) const {
    settings.*f = detail::readInteger<std::int32_t>(value);
  }
  void operator()(bool AnkiSettings::*f) const { settings.*f = value.as<bool>(); }
};

struct WriteField {
  AnkiSettings const& settings;
  YAML::Node& target;
  void operator()(std::string AnkiSettings::*f) const { target = settings.*f; }
  void operator()(std::int32_t AnkiSettings::*f) const {
    target = detail::formatInteger(settings.*f);
  }
  void operator()(bool AnkiSettings::*f) const {
    target = std::string(settings.*f ? "true" : "false");
  }
};

constexpr char kLightTheme[] = "light";
constexpr char kDarkTheme[] = "dark";

}  // namespace

DictionaryEntry SettingsManager::getDictionarySettings(std::string const& name) const {
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const dictionaries = dictionariesOf(document);
  if (!dictionaries.IsMap()) return DictionaryEntry{};
  YAML::Node const section = dictionaries[name];
  if (!section.IsDefined()) return DictionaryEntry{};
  return readDictionaryEntry(name, section);
}

std::vector<DictionaryEntry> SettingsManager::getDictionaries() const {
  std::vector<DictionaryEntry> entries;
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const dictionaries = dictionariesOf(document);
  if (!dictionaries.IsMap()) return entries;
  for (auto const& item : dictionaries) {
    // A key that is itself a list or mapping names no dictionary.
    if (!item.first.IsScalar()) continue;
    entries.push_back(readDictionaryEntry(item.first.Scalar(), item.second));
  }
  return entries;
}

bool SettingsManager::setDictionarySettings(std::string const& name, DictionaryEntry const& entry) {
  std::unique_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->root;
  YAML::Node const dictionaries = document.IsMap() ? document["dictionaries"] : YAML::Node();
  YAML::Node section = dictionaries.IsMap() ? dictionaries[name] : YAML::Node();
  if (!section.IsDefined() || !dictionaries.IsMap()) {
    VLOG_DEBUG("Failed to update dictionary {} configuration.\n", name);
    return false;
  }
  // A hand-edited section that is a scalar or list becomes a mapping, as a
  // dotted setter would make it; the write never throws.
  if (!section.IsMap()) section = YAML::Node(YAML::NodeType::Map);
  section["enabled"] = std::string(entry.enabled ? "true" : "false");
  section["last_update"] = detail::formatInteger(entry.last_update);
  impl_->changed();
  // The file receives this state or a newer one before the call returns;
  // readers do not wait for its write.
  lock.unlock();
  return impl_->save();
}

RomanizationSettings SettingsManager::getRomanizationSettings() const {
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const section = document["romanization"];
  if (!section.IsDefined()) return RomanizationSettings{};
  return RomanizationSettings{section["mode"].as<std::string>()};
}

AnkiSettings SettingsManager::getAnkiSettings() const {
  AnkiSettings settings;
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const anki = document["anki"];
  if (!anki.IsDefined()) return settings;
  for (auto const& k : kAnkiKeys) {
    YAML::Node const map = k.map ? anki[k.map] : anki;
    if (!map.IsDefined()) continue;
    YAML::Node const value = map[k.key];
    if (value.IsDefined()) std::visit(ReadField{settings, value}, k.field);
  }
  return settings;
}

bool SettingsManager::setAnkiSettings(AnkiSettings const& settings) {
  std::unique_lock lock(impl_->mutex);
  // Through the dotted-key writer: an `anki` (or a sub-map) that a hand edit
  // left as a scalar or list is replaced by a mapping, as every setter does,
  // rather than making the write throw half-way.
  try {
    for (auto const& k : kAnkiKeys) {
      std::string const key =
          k.map ? std::string("anki.") + k.map + "." + k.key : std::string("anki.") + k.key;
      YAML::Node target = detail::lookupForWrite(impl_->root, key);
      std::visit(WriteField{settings, target}, k.field);
    }
  } catch (std::exception const& e) {
    VLOG_DEBUG("Failed to update the Anki settings: {}\n", e.what());
    return false;
  }
  impl_->changed();
  // The file receives this state or a newer one before the call returns;
  // readers do not wait for its write.
  lock.unlock();
  return impl_->save();
}

bool SettingsManager::isDictionaryLicenceAccepted() const {
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const consent = document["dictionaries_consent"];
  if (!consent.IsDefined()) return false;
  YAML::Node const accepted = consent["licence_accepted"];
  return accepted.IsDefined() && accepted.as<bool>();
}

void SettingsManager::setDictionaryLicenceAccepted(bool accepted) {
  std::unique_lock lock(impl_->mutex);
  impl_->root["dictionaries_consent"]["licence_accepted"] =
      std::string(accepted ? "true" : "false");
  impl_->changed();
}

std::string SettingsManager::getUiTheme() const {
  std::shared_lock lock(impl_->mutex);
  YAML::Node const& document = impl_->view();
  YAML::Node const ui = document["ui"];
  if (!ui.IsDefined()) return kLightTheme;
  YAML::Node const theme = ui["theme"];
  if (!theme.IsDefined()) return kLightTheme;
  std::string const text = theme.as<std::string>();
  return text == kDarkTheme ? kDarkTheme : kLightTheme;
}

void SettingsManager::setUiTheme(std::string const& theme) {
  std::unique_lock lock(impl_->mutex);
  impl_->root["ui"]["theme"] = theme;
  impl_->changed();
}

std::vector<std::string> getDictionaryUrls(std::string const& name) {
  return SettingsManager::get().getDictionarySettings(name).urls;
}

std::vector<std::string> getDictionaryNames() {
  std::vector<std::string> names;
  for (auto const& entry : SettingsManager::get().getDictionaries()) names.push_back(entry.name);
  return names;
}

bool isDictionaryEnabled(std::string const& name) {
  return SettingsManager::get().getDictionarySettings(name).enabled;
}

void setDictionaryEnabled(std::string const& name, bool enabled) {
  SettingsManager& settings = SettingsManager::get();
  DictionaryEntry entry = settings.getDictionarySettings(name);
  entry.enabled = enabled;
  VLOG_DEBUG("Setting dictionary {} enabled: {}\n", name, enabled);
  settings.setDictionarySettings(name, entry);
}

std::int64_t getDictionaryLastUpdate(std::string const& name) {
  return SettingsManager::get().getDictionarySettings(name).last_update;
}

bool setDictionaryLastUpdate(std::string const& name, std::int64_t seconds) {
  SettingsManager& settings = SettingsManager::get();
  DictionaryEntry entry = settings.getDictionarySettings(name);
  entry.last_update = seconds;
  VLOG_DEBUG("Setting dictionary {} last update time: {}\n", name, seconds);
  return settings.setDictionarySettings(name, entry);
}

std::string getRomanizationMode() { return SettingsManager::get().getRomanizationSettings().mode; }

}  // namespace Settings
