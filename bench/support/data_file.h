// Files of the real-data folder for benchmarks: the path, or one line on
// stderr naming the file and VELRA_DATA_DIR and an exit, since a benchmark
// on missing data would measure nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../tests/support/data_dir.h"

namespace velra_bench {

inline std::string requireDataFile(const std::string& rel) {
  const std::filesystem::path file = velra_data::dataPath(rel);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::fprintf(stderr, "%s\n", velra_data::missingDataLine(file).c_str());
    std::exit(2);
  }
  return file.string();
}

}  // namespace velra_bench
