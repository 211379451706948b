#include "settings/merge_defaults.h"

#include <string>

namespace Settings::detail {
namespace {

// Whether the target's value must be replaced by the default's, by the
// default's kind; mappings are handled by recursion instead.
bool kindDiffers(YAML::Node const& have, YAML::Node const& fallback) {
  switch (fallback.Type()) {
    case YAML::NodeType::Sequence:
      return !have.IsSequence();
    case YAML::NodeType::Scalar:
      return !have.IsScalar();
    default:
      return false;
  }
}

}  // namespace

bool mergeMissingDefaults(YAML::Node target, YAML::Node const& defaults) {
  bool changed = false;
  YAML::Node const& lookup = target;
  for (auto const& entry : defaults) {
    std::string const key = entry.first.as<std::string>();
    YAML::Node const& fallback = entry.second;
    YAML::Node have = lookup[key];
    if (!have.IsDefined()) {
      target[key] = YAML::Clone(fallback);
      changed = true;
    } else if (have.IsNull()) {
      if (fallback.IsNull()) continue;
      have = YAML::Clone(fallback);  // in place: the entry keeps its position
      changed = true;
    } else if (fallback.IsMap()) {
      if (have.IsMap()) {
        changed = mergeMissingDefaults(have, fallback) || changed;
      } else {
        have = YAML::Clone(fallback);
        changed = true;
      }
    } else if (kindDiffers(have, fallback)) {
      have = YAML::Clone(fallback);
      changed = true;
    }
  }
  return changed;
}

}  // namespace Settings::detail
