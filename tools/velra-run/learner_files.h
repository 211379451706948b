// The learner's files as velra-run prepares them before the library starts:
// a first settings file, what interrupted saves left behind, and a log kept
// to a bounded size.
#pragma once

#include <cstdint>
#include <string>

namespace VelraRun {

// Past this size the log starts anew at the next run; the previous one is
// kept beside it as "log.txt.1".
inline constexpr std::uintmax_t kLogLimitBytes = 4u << 20;

// Writes the library's default settings (with the log at info) when no file
// is at `path`; false with a line on stderr when it cannot be written.
bool writeDefaultSettings(std::string const& path);

// Removes from `folder` the temporary files of saves whose process no
// longer runs ("<file>.tmp.<pid>.<n>") and the fixed-name settings
// temporary of older versions ("<settings file>.tmp").
void sweepInterruptedSaves(std::string const& folder, std::string const& settingsName);

// Moves a log past kLogLimitBytes to "<log>.1", replacing an older one.
void boundLog(std::string const& log);

}  // namespace VelraRun
