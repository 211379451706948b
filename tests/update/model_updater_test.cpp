// The digest check against the system's sha256sum on the padding boundaries,
// the read-buffer boundaries and real files.
#include "update/model_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "update/sha256.h"

namespace {

using velra_test::TempDir;

std::string sha256sumOf(const std::string& path) {
  const auto r = velra_test::runProgramCapturing({"/usr/bin/sha256sum", "-b", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out.substr(0, 64);
}

std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return bytes;
}

TEST(FileDigest, MatchesSha256sumAtPaddingAndBufferBoundaries) {
  TempDir dir;
  for (std::size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1048575, 1048576, 1048577}) {
    const std::string path = dir.file("f" + std::to_string(size));
    velra_test::writeFile(path, patterned(size));
    const std::string expected = sha256sumOf(path);
    EXPECT_TRUE(Update::verifyFileSha256(path, expected)) << size;
  }
}

TEST(FileDigest, MatchesSha256sumOnRealFiles) {
  for (const std::string& path : {std::string("/usr/share/edict/kanjidic2.xml.gz"),
                                 velra_test::sharedDataPath("jmdict/JMdict.gz").string()}) {
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing real data file " << path;
    EXPECT_TRUE(Update::verifyFileSha256(path, sha256sumOf(path))) << path;
  }
}

TEST(FileDigest, HasherGivesTheSameDigestWhateverTheFeedSizes) {
  const std::string data = patterned(1000);
  Update::Sha256Hasher whole;
  whole.feed(data.data(), data.size());
  const auto expected = whole.finish();
  for (std::size_t step : {1, 3, 63, 64, 65, 999}) {
    Update::Sha256Hasher pieces;
    for (std::size_t at = 0; at < data.size(); at += step) {
      pieces.feed(data.data() + at, std::min(step, data.size() - at));
      pieces.feed(data.data(), 0);
    }
    EXPECT_EQ(pieces.finish(), expected) << step;
  }
}

TEST(FileDigest, ExpectedTextIsComparedWithoutRegardToCaseOnly) {
  TempDir dir;
  const std::string path = dir.file("abc");
  velra_test::writeFile(path, "abc");
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = hex, mixed = hex;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
  struct Case {
    std::string expected;
    bool matches;
  };
  const Case cases[] = {{hex, true},         {upper, true},           {mixed, true},
                        {hex + "\n", false}, {hex + " ", false},      {" " + hex, false},
                        {hex.substr(1), false}, {"", false},          {"sha256:" + hex, false}};
  for (const auto& c : cases) EXPECT_EQ(Update::verifyFileSha256(path, c.expected), c.matches) << c.expected;
}

TEST(FileDigest, WhatIsNotAReadableRegularFileNeverVerifies) {
  TempDir dir;
  const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  EXPECT_FALSE(Update::verifyFileSha256(dir.file("missing"), ""));
  EXPECT_FALSE(Update::verifyFileSha256(dir.file("missing"), emptyDigest));
  // A folder reads as nothing; it must not pass as the empty file.
  EXPECT_FALSE(Update::verifyFileSha256(dir.path().string(), emptyDigest));
  velra_test::writeFile(dir.file("empty"), "");
  EXPECT_TRUE(Update::verifyFileSha256(dir.file("empty"), emptyDigest));
}

}  // namespace
