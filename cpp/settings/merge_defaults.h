// Completion of a settings mapping from the built-in defaults: what is
// missing, null or of another kind than the default is taken from them.
#pragma once

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// Completes `target` in place; true when it changed anything. Entries the
// defaults lack are kept; added entries follow the existing ones.
bool mergeMissingDefaults(YAML::Node target, YAML::Node const& defaults);

}  // namespace Settings::detail
