/*
 * Tests the lookup of optional data files, which answers a path or reports a skip. The helper
 * require runs it under a fake reporter that intercepts results of the current thread, so the
 * skips and failures it raises become data to check instead of the outcome of the running test.
 * The tests steer the lookup through the VELRA_DATA_DIR variable, set by a scoped object that has
 * to be alive during the call.
 */
#include "support/data_file.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_dir.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
  // Empty when the lookup skipped.
  std::filesystem::path path;
  std::vector<std::string> failures;
  std::vector<std::string> skips;
};

// What requireDataFile answers and reports, caught before it reaches this test.
Outcome require(const std::string& rel) {
  ::testing::TestPartResultArray parts;
  Outcome outcome;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
    outcome.path = velra_test::requireDataFile(rel);
  }
  // The inner scope has ended the interception, so assertions made on the returned outcome count
  // for the real test.
  for (int i = 0; i < parts.size(); ++i) {
    const auto& part = parts.GetTestPartResult(i);
    (part.skipped() ? outcome.skips : outcome.failures).push_back(part.message());
  }
  return outcome;
}

TEST(RequireDataFile, AnswersTheFileOrSkipsWithOneLine) {
  velra_test::TempDir data;
  std::filesystem::create_directories(data.path() / "kanjivg");
  velra_test::writeFile(data.path() / "kanjivg/kanjivg-all.zip", "zip");
  velra_test::ScopedEnv env("VELRA_DATA_DIR", data.path().c_str());

  struct Case {
    std::string rel;
    bool present;
  };
  const Case cases[] = {{"kanjivg/kanjivg-all.zip", true},
                        {"jmdict/JMdict.gz", false},
                        {"kanjivg", false}};  // a folder is not a file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    const Outcome outcome = require(c.rel);
    // This test's name lacks the marker that scripts/test counts by.
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(outcome.failures[0].find("\"RealData\""), std::string::npos);
    if (c.present) {
      EXPECT_EQ(outcome.path, data.path() / c.rel);
      EXPECT_TRUE(outcome.skips.empty());
    } else {
      EXPECT_TRUE(outcome.path.empty());
      ASSERT_EQ(outcome.skips.size(), 1u);
      // One line (the trace follows it), naming the file and the variable.
      const std::string line = outcome.skips[0].substr(0, outcome.skips[0].find('\n'));
      EXPECT_EQ(line, velra_data::missingDataLine(data.path() / c.rel));
      EXPECT_NE(line.find("VELRA_DATA_DIR"), std::string::npos);
      EXPECT_NE(line.find((data.path() / c.rel).string()), std::string::npos);
    }
  }
}

TEST(RequireDataFile, EmptyEnvironmentValueFallsBackToTheBuildsFolder) {
  // An empty value counts as unset: dataDir gives the built-in default instead of an empty path,
  // which would make the file relative to the working directory.
  velra_test::ScopedEnv env("VELRA_DATA_DIR", "");
  EXPECT_EQ(velra_data::dataDir(), std::filesystem::path(VELRA_DATA_DIR_DEFAULT));
  const Outcome outcome = require("no/such/file");
  ASSERT_EQ(outcome.skips.size(), 1u);
  EXPECT_NE(outcome.skips[0].find(std::string(VELRA_DATA_DIR_DEFAULT) + "/no/such/file"), std::string::npos);
}

// The macro's form: the body stops at the skip.
TEST(RequireDataFile, MacroSkipsTheRestOfTheBody) {
  velra_test::TempDir empty;
  velra_test::ScopedEnv env("VELRA_DATA_DIR", empty.path().c_str());
  ::testing::TestPartResultArray parts;
  bool reachedEnd = false;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
    // The skip returns from the enclosing function, so the lambda confines it and the checks after
    // it still run.
    [&] {
      VELRA_REQUIRE_DATA_FILE(zip, "kanjivg/kanjivg-all.zip");
      reachedEnd = !zip.empty();
    }();
  }
  EXPECT_FALSE(reachedEnd);
  ASSERT_EQ(parts.size(), 2);  // the name's failure, then the skip
  EXPECT_TRUE(parts.GetTestPartResult(1).skipped());
}

}  // namespace
