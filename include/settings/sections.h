// Free functions over the settings sections with rules of their own: the
// dictionary entries and the romanization mode of the process-wide settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/section_records.h"
#include "settings/settings_manager.h"
#include "velra_export.h"

namespace Settings {

VELRA_API std::vector<std::string> getDictionaryUrls(std::string const& name);
VELRA_API std::vector<std::string> getDictionaryNames();
VELRA_API bool isDictionaryEnabled(std::string const& name);
// Saves the settings file; an unknown name changes nothing.
VELRA_API void setDictionaryEnabled(std::string const& name, bool enabled);
VELRA_API std::int64_t getDictionaryLastUpdate(std::string const& name);
// Saves the settings file; false when the name is unknown or the save fails.
VELRA_API bool setDictionaryLastUpdate(std::string const& name, std::int64_t seconds);
VELRA_API std::string getRomanizationMode();

}  // namespace Settings
