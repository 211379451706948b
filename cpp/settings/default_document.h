// The built-in settings document carried inside the library, and the
// update-description addresses the loader repairs with.
#pragma once

#include <string_view>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// The embedded YAML text, comments and CRLF line ends included.
std::string_view builtInSettingsText();

// A fresh parse of that text; the caller owns the result.
YAML::Node parseBuiltInSettings();

// The update description's address before it moved, and where it is now.
inline constexpr std::string_view kRetiredUpdateUrl =
    "https://velradesk.invalid/updates/update.json";
inline constexpr std::string_view kCurrentUpdateUrl =
    "https://updates.velradesk.invalid/update.json";

}  // namespace Settings::detail
