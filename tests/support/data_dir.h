// Where the real public data of tests and benchmarks lives: the environment
// variable VELRA_DATA_DIR when it is set, else the folder that CMake's cache
// variable VELRA_DATA_DIR named. Tests and benchmarks both ask here; no
// other file spells the path.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velra_data {

inline std::filesystem::path dataDir() {
  const char* env = std::getenv("VELRA_DATA_DIR");
  return std::filesystem::path(env && *env ? env : VELRA_DATA_DIR_DEFAULT);
}

inline std::filesystem::path dataPath(const std::string& rel) { return dataDir() / rel; }

// The one line said for a file that is not there.
inline std::string missingDataLine(const std::filesystem::path& file) {
  return "real data file " + file.string() +
         " not found: point VELRA_DATA_DIR (CMake cache or environment) at the data folder";
}

}  // namespace velra_data
