// A benchmark's settings file and state folder in its own folder, so that a
// run never reads or writes the user's.
#pragma once

#include "bench_folder.h"
#include "settings/paths.h"

namespace velra_bench {

inline void settingsInFolder(const BenchFolder& folder) {
  Settings::PathOverrides overrides;
  overrides.configPath = folder.file("config.yml");
  overrides.stateDir = folder.path().string();
  Settings::setPathOverrides(overrides);
}

}  // namespace velra_bench
