// A source parsed once: built on the first ask, found after that, and built
// anew (the old copy gone) when the source changes.
#include "support/parsed_cache.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ParsedCache, BuiltOnceAndAnewWhenTheSourceChanges) {
  velra_test::TempDir dir;
  const std::string source = dir.file("source.txt");
  std::ofstream(source) << "one";
  int builds = 0;
  const auto build = [&](SQLite::Database& db) {
    ++builds;
    db.exec("CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('" + std::to_string(fs::file_size(source)) + "')");
  };
  const std::string prefix = "parsed-cache-test";
  // A cache named as before the path was part of the name.
  const fs::path older = fs::path(VELRA_TEST_CACHE_DIR) / (prefix + "-0123456789abcdef.db3");
  fs::create_directories(older.parent_path());
  std::ofstream(older) << "";

  const fs::path first = velra_test::parsedCache(prefix, source, "", build);
  EXPECT_EQ(velra_test::parsedCache(prefix, source, "", build), first);
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(fs::exists(older));
  EXPECT_EQ(velra_test::openParsedCache(first).execAndGet("SELECT x FROM t").getString(), "3");

  std::ofstream(source) << "three";
  const fs::path second = velra_test::parsedCache(prefix, source, "", build);
  EXPECT_NE(second, first);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(velra_test::openParsedCache(second).execAndGet("SELECT x FROM t").getString(), "5");
  // Another layout of the cache is another file, which replaces it.
  const fs::path otherLayout = velra_test::parsedCache(prefix, source, "layout 2", build);
  EXPECT_NE(otherLayout, second);
  EXPECT_EQ(builds, 3);
  EXPECT_FALSE(fs::exists(second));

  for (const auto& entry : fs::directory_iterator(older.parent_path()))
    if (entry.path().filename().string().starts_with(prefix)) fs::remove(entry.path());
}

}  // namespace
