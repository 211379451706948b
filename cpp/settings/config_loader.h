// Loading a settings file: parse it, replace an unreadable one by the
// built-in document, complete it from the defaults, repair and rewrite it.
#pragma once

#include <optional>
#include <string>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

struct LoadedSettings {
  YAML::Node document;
  // The document differs from the file because a rewrite failed; a later
  // save should write it.
  bool unsaved = false;
  // The unreadable file could not be moved aside: nothing may be written
  // over it.
  bool keepFile = false;
};

// Nothing when the file cannot be used and `create` is not set.
std::optional<LoadedSettings> loadSettingsFile(std::string const& path, bool create);

}  // namespace Settings::detail
