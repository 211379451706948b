// Writing the settings document so that a reader never sees half a file and
// a failed write never destroys the old one.
#pragma once

#include <string>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// Emits `document` to a unique temporary file beside `path`, syncs it and
// renames it over `path`. Logs and returns false on any failure; the folder
// is not created.
bool writeConfigAtomically(std::string const& path, YAML::Node const& document);

}  // namespace Settings::detail
