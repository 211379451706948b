/*
 * Turns a path relative to the data folder into a real file, or marks the running test skipped and
 * hands back an empty path.
 */
#include "support/data_file.h"

#include <gtest/gtest.h>

#include "support/data_dir.h"

namespace velra_test {

namespace {

constexpr const char* kMarker = "RealData";

bool testNameCarriesMarker() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return true;
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  return name.find(kMarker) != std::string::npos;
}

}  // namespace

std::filesystem::path requireDataFile(const std::string& rel) {
  if (!testNameCarriesMarker())
    ADD_FAILURE() << "a test that reads the real-data folder has \"" << kMarker
                  << "\" in its name, so that scripts/test counts it among the skips";
  const std::filesystem::path file = velra_data::dataPath(rel);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return file;
  // GTEST_SKIP expands to a return without a value, which a function that returns a path cannot
  // hold, so the lambda takes it.
  [&] { GTEST_SKIP() << velra_data::missingDataLine(file); }();
  return {};
}

}  // namespace velra_test
