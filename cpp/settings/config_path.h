// The two path rules the settings object itself needs when it is created:
// the host executable's folder and the configuration file's path.
#pragma once

#include <string>

namespace Settings::detail {

// The folder of the running executable (not of this library), or empty
// when the process link cannot be read. Read afresh on every call.
std::string runningProcessDirectory();

// The configuration-path override, else "config.yml" beside the executable,
// else "config.yml" in the current folder.
std::string configPathRule();

}  // namespace Settings::detail
