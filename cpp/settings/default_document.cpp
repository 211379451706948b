/*
 * Gives access to the settings text embedded in the library, as a view without a copy or as a
 * newly parsed tree.
 */
#include "settings/default_document.h"

#include <cstdint>
#include <string>

#include "velra_export.h"

extern "C" {
VELRA_API extern const char settings_BasicSettingsData[];
VELRA_API extern const char settings_BasicSettingsEnd[];
VELRA_API extern const std::uint64_t settings_BasicSettingsSize;
}

namespace Settings::detail {

std::string_view builtInSettingsText() {
  // The length comes from the size symbol, not from a terminating null.
  return std::string_view(settings_BasicSettingsData,
                          static_cast<std::size_t>(settings_BasicSettingsSize));
}

YAML::Node parseBuiltInSettings() { return YAML::Load(std::string(builtInSettingsText())); }

}  // namespace Settings::detail
