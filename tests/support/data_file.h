// Files of the real-data folder for tests that need more than the samples
// under tests/fixtures/: a missing file skips the test with one line instead
// of failing it, so a clone without the folder stays green.
#pragma once

#include <filesystem>
#include <string>

namespace velra_test {

// The path of `rel` inside the data folder; when the file is missing, the
// current test is marked skipped and the path is empty. A test that calls it
// carries "RealData" in its name, so that scripts/test can count the tests
// a missing folder skips; the helper fails a test that does not.
std::filesystem::path requireDataFile(const std::string& rel);

}  // namespace velra_test

// In a test body (or SetUp): binds `var` to the file or skips and returns.
#define VELRA_REQUIRE_DATA_FILE(var, rel)                                   \
  const std::filesystem::path var = ::velra_test::requireDataFile(rel);     \
  if (var.empty()) return
