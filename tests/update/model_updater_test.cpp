// The digest check against the system's sha256sum on the padding boundaries,
// the read-buffer boundaries and real files.
#include "update/model_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "support/data_file.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "update/sha256.h"

namespace {

using velra_test::sha256sumOf;

using velra_test::TempDir;

// Fills a buffer from the byte index alone, so every run hashes the same data: bytes 0, 1 and 2
// are 7, 138 and 13. Because 131 is odd, the sequence passes through all 256 byte values before it
// repeats, so neighbouring 64-byte blocks differ and a skipped or swapped block changes the
// digest.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return bytes;
}

TEST(FileDigest, MatchesSha256sumAtPaddingAndBufferBoundaries) {
  TempDir dir;
  // SHA-256 works on 64-byte blocks and appends one marker byte and an 8-byte length. 55 bytes
  // therefore still fit one block (55 + 1 + 8 = 64), while 56 spill into a second; 119 and 120
  // repeat that edge one block later. The last three sizes sit one below, at and one above 1 MiB.
  for (std::size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1048575, 1048576, 1048577}) {
    const std::string path = dir.file("f" + std::to_string(size));
    velra_test::writeFile(path, patterned(size));
    // The expected value comes from the system tool, so an error in the project's own hasher
    // cannot cancel itself out.
    const std::string expected = sha256sumOf(path);
    EXPECT_TRUE(Update::verifyFileSha256(path, expected)) << size;
  }
}

TEST(FileDigest, MatchesSha256sumOnRealDataFiles) {
  VELRA_REQUIRE_DATA_FILE(jmdict, "jmdict/JMdict.gz");
  for (const std::string& path : {std::string("/usr/share/edict/kanjidic2.xml.gz"), jmdict.string()})
    EXPECT_TRUE(Update::verifyFileSha256(path, sha256sumOf(path))) << path;
}

TEST(FileDigest, HasherGivesTheSameDigestWhateverTheFeedSizes) {
  const std::string data = patterned(1000);
  Update::Sha256Hasher whole;
  whole.feed(data.data(), data.size());
  const auto expected = whole.finish();
  // The steps straddle the 64-byte block. Step 63 cuts the 1000 bytes into fifteen pieces plus 55
  // left over, so pieces keep crossing block edges, while 999 leaves a single byte for the second
  // feed.
  for (std::size_t step : {1, 3, 63, 64, 65, 999}) {
    Update::Sha256Hasher segments;
    for (std::size_t at = 0; at < data.size(); at += step) {
      // The last piece is cut to what remains, since a full step would read past the end of data.
      segments.feed(data.data() + at, std::min(step, data.size() - at));
      // A zero-length feed between pieces must leave the running state untouched.
      segments.feed(data.data(), 0);
    }
    // finish() is called once per hasher, and each step size starts with a new one, so no state
    // carries over between steps.
    EXPECT_EQ(segments.finish(), expected) << step;
  }
}

TEST(FileDigest, ExpectedTextIsComparedWithoutRegardToCaseOnly) {
  TempDir dir;
  const std::string path = dir.file("abc");
  velra_test::writeFile(path, "abc");
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = hex, mixed = hex;
  // Taking unsigned char keeps the argument in the range std::toupper accepts; a negative char
  // would be undefined behaviour.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // Raises every second character, so the text starts "Ba7816Bf". Digits pass through unchanged.
  for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
  struct Case {
    std::string expected;
    bool matches;
  };
  // Only letter case may differ. Nothing is trimmed, so a digest read with its line ending must be
  // stripped by the caller first, and an empty expected text is a mismatch, not a request to skip
  // the check.
  const Case cases[] = {{hex, true},         {upper, true},           {mixed, true},
                        {hex + "\n", false}, {hex + " ", false},      {" " + hex, false},
                        {hex.substr(1), false}, {"", false},          {"sha256:" + hex, false}};
  for (const auto& c : cases) EXPECT_EQ(Update::verifyFileSha256(path, c.expected), c.matches) << c.expected;
}

TEST(FileDigest, WhatIsNotAReadableRegularFileNeverVerifies) {
  TempDir dir;
  const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // An unreadable file paired with empty expected text must still fail; it would pass if a failed
  // hash were reported as an empty string and then compared.
  EXPECT_FALSE(Update::verifyFileSha256(dir.file("missing"), ""));
  EXPECT_FALSE(Update::verifyFileSha256(dir.file("missing"), emptyDigest));
  // A folder reads as nothing; it must not pass as the empty file.
  EXPECT_FALSE(Update::verifyFileSha256(dir.path().string(), emptyDigest));
  velra_test::writeFile(dir.file("empty"), "");
  // The positive control: the same digest verifies for a real empty file, so the refusals above
  // come from the path and not from a wrong constant.
  EXPECT_TRUE(Update::verifyFileSha256(dir.file("empty"), emptyDigest));
}

}  // namespace

// --- the OCR model updater -----------------------------------------------------

#include "support/local_http_server.h"
#include "support/settings_env.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using velra_test::LocalHttpServer;

// Fixture with two separate folders: served holds the manifest and the new files, models is the
// folder being updated. updateModels fills message on each call, and the tests pin its results: 0
// nothing to do, 1 updated, 2 manifest missing or malformed, 3 download failed, 4 checksum
// mismatch, 5 swap failed and rolled back.
class ModelUpdate : public ::testing::Test {
 protected:
  velra_test::SettingsEnv settings;
  TempDir served;
  TempDir models;
  std::string message;

  // Puts a file up for download and returns the digest of what was written, ready to pass to
  // entry().
  std::string addModel(const std::string& name, const std::string& content) {
    velra_test::writeFile(served.path() / name, content);
    return sha256sumOf((served.path() / name).string());
  }
  // Joins the text without JSON escaping, so arguments must not contain quotes or backslashes.
  std::string entry(const std::string& name, const std::string& url, const std::string& sha) {
    return "{\"name\":\"" + name + "\",\"url\":\"" + url + "\",\"sha256\":\"" + sha + "\"}";
  }
  // Replaces manifest.json in the served folder, so a test can publish one version after another
  // at the same URL.
  void writeManifest(const std::string& version, const std::vector<std::string>& entries) {
    std::string files;
    for (const auto& e : entries) files += (files.empty() ? "" : ",") + e;
    velra_test::writeFile(served.path() / "manifest.json", "{\"version\":\"" + version + "\",\"files\":[" + files + "]}");
  }
  // Sorted because directory iteration has no defined order. Folders are listed too, so a leftover
  // .staging or backup shows up in comparisons.
  std::vector<std::string> modelsFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(models.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ModelUpdate, ManifestRules) {
  const std::string good = R"({"version":"v2","files":[{"name":"a.bin","url":"https://x/a","sha256":"ABCD"}]})";
  // A leading UTF-8 byte order mark is accepted and skipped.
  const auto parsed = Update::parseModelManifest("\xEF\xBB\xBF" + good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->version, "v2");
  ASSERT_EQ(parsed->files.size(), 1u);
  // The parser lowers the digest's case. It does not check the length here, as the four-character
  // value passes.
  EXPECT_EQ(parsed->files[0].sha256, "abcd");
  const std::string malformed[] = {
      R"({"version":"v2","files":[]})",
      R"({"version":"","files":[{"name":"a","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[1]})",
      R"({"version":"v2","files":[{"name":"a","url":"u","sha256":5}]})",
      R"({"version":"v2","files":[{"name":"../x","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"sub/x","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"sub\\x","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"a..b","url":"u","sha256":"s"}]})",
      R"([1])",
      "{",
      // "." names the folder itself; the other two are the updater's own.
      R"({"version":"v2","files":[{"name":".","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":".staging","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"models_version.txt","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"a\u0000b","url":"u","sha256":"s"}]})",
      R"({"version":"v2","files":[{"name":"a","url":"u","sha256":"s"},{"name":"a","url":"v","sha256":"t"}]})",
      R"({"version":"v2","files":[{"name":"a","url":"u","sha256":"s"},{"name":"a.old","url":"v","sha256":"t"}]})",
  };
  // One broken entry rejects the whole manifest. Names may hold no path separator, no ".." even
  // inside a word, and no NUL. A pair such as "a" and "a.old" is refused because the second is the
  // backup name of the first.
  for (const auto& text : malformed) EXPECT_FALSE(Update::parseModelManifest(text)) << text;
  // The reserved names are matched whole, so names that merely resemble them pass. "a.old" is fine
  // as long as "a" is not listed beside it.
  for (const char* name : {"x", ".hidden", "a.old", "models_version.txt.bak"})
    EXPECT_TRUE(Update::parseModelManifest(std::string(R"({"version":"1","files":[{"name":")") + name +
                                           R"(","url":"u","sha256":"s"}]})"))
        << name;
}

TEST_F(ModelUpdate, ManifestNamesThatWouldClashLeaveEveryLiveFileAsItWas) {
  velra_test::writeFile(models.path() / "a.bin", "old a");
  velra_test::writeFile(models.path() / "a.bin.old", "old backup model");
  velra_test::writeFile(models.path() / "models_version.txt", "v1\n");
  const std::string shaA = addModel("a.bin", "model a");
  const std::string shaB = addModel("b.bin", "model b");
  const auto url = [&](const std::string& name) { return "file://" + (served.path() / name).string(); };
  struct Case {
    const char* what;
    std::vector<std::string> entries;
  };
  // The URLs and digests are all valid and the version is newer than the installed v1, so the
  // names are the only ground for refusal.
  const Case cases[] = {
      {"one name twice", {entry("a.bin", url("a.bin"), shaA), entry("a.bin", url("b.bin"), shaB)}},
      {"a name and its backup", {entry("a.bin", url("a.bin"), shaA), entry("a.bin.old", url("b.bin"), shaB)}},
      {"the version file", {entry("a.bin", url("a.bin"), shaA), entry("models_version.txt", url("b.bin"), shaB)}},
      {"the staging folder", {entry(".staging", url("b.bin"), shaB)}},
      {"the folder itself", {entry(".", url("b.bin"), shaB)}},
  };
  // Taken once before the loop: every case must leave the folder exactly as it first was, with no
  // staging folder or extra backup.
  const std::vector<std::string> before = modelsFolder();
  for (const auto& c : cases) {
    writeManifest("v2", c.entries);
    EXPECT_EQ(Update::updateModels(url("manifest.json"), models.path().string(), message), 2) << c.what;
    EXPECT_EQ(message, "Model manifest is malformed") << c.what;
    EXPECT_EQ(modelsFolder(), before) << c.what;
    EXPECT_EQ(velra_test::readFile(models.path() / "a.bin"), "old a") << c.what;
    EXPECT_EQ(velra_test::readFile(models.path() / "a.bin.old"), "old backup model") << c.what;
    EXPECT_EQ(velra_test::readFile(models.path() / "models_version.txt"), "v1\n") << c.what;
  }
}

TEST_F(ModelUpdate, NothingToDoAndManifestFailures) {
  EXPECT_EQ(Update::updateModels("", models.path().string(), message), 0);
  EXPECT_EQ(message, "Models are fixed at build time; install a newer build to change them.");
  const std::string sha = addModel("a.bin", "model a");
  writeManifest("v2", {entry("a.bin", "file://" + (served.path() / "a.bin").string(), sha)});
  // Trailing blanks and line endings in the version file are ignored, so "v2 \r\n" counts as v2.
  velra_test::writeFile(models.path() / "models_version.txt", "v2 \r\n");
  const std::string manifest = "file://" + (served.path() / "manifest.json").string();
  EXPECT_EQ(Update::updateModels(manifest, models.path().string(), message), 0);
  EXPECT_EQ(message, "Models are up to date (v2)");
  // Being up to date is decided by the version text alone: a.bin is absent from the folder and is
  // still not fetched.
  EXPECT_FALSE(fs::exists(models.path() / "a.bin"));
  const std::string missing = "file://" + (served.path() / "none.json").string();
  EXPECT_EQ(Update::updateModels(missing, models.path().string(), message), 2);
  EXPECT_EQ(message, "Model manifest unavailable (" + missing + ")");
  // Valid JSON, but without a files list, so it counts as malformed rather than as an update with
  // no files.
  velra_test::writeFile(served.path() / "bad.json", "{\"version\":\"v3\"}");
  EXPECT_EQ(Update::updateModels("file://" + (served.path() / "bad.json").string(), models.path().string(), message),
            2);
  EXPECT_EQ(message, "Model manifest is malformed");
}

TEST_F(ModelUpdate, LocalManifestAndFilesUpdateAndRecordTheVersion) {
  velra_test::writeFile(models.path() / "a.bin", "old a");
  velra_test::writeFile(models.path() / "keep.txt", "not in the manifest");
  std::string shaA = addModel("a.bin", "model a");
  // An upper-case digest in the manifest must still match the downloaded file.
  for (char& c : shaA) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string shaB = addModel("b.bin", "model b");
  writeManifest("v2", {entry("a.bin", "file://" + (served.path() / "a.bin").string(), shaA),
                       entry("b.bin", "file://" + (served.path() / "b.bin").string(), shaB)});
  // Must exist before the update runs in order to catch its log line.
  tinylog::Capture log;
  EXPECT_EQ(Update::updateModels("file://" + (served.path() / "manifest.json").string(), models.path().string(),
                                 message),
            1);
  EXPECT_EQ(message, "Models updated to v2");
  EXPECT_EQ(velra_test::readFile(models.path() / "a.bin"), "model a");
  EXPECT_EQ(velra_test::readFile(models.path() / "models_version.txt"), "v2\n");
  // The exact listing shows that the unlisted keep.txt survives and that neither .staging nor
  // a.bin.old remains after success.
  EXPECT_EQ(modelsFolder(), (std::vector<std::string>{"a.bin", "b.bin", "keep.txt", "models_version.txt"}));
  EXPECT_TRUE(log.contains("Model update: '<none>' -> 'v2'\n"));
  EXPECT_EQ(Update::installedModelVersion(models.path().string()), "v2");
}

TEST_F(ModelUpdate, RemoteManifestFetchesOverHttpAndRefusesLocalAddresses) {
  LocalHttpServer server(served.path().string());
  const std::string shaA = addModel("a.bin", "model a");
  const std::string shaB = addModel("b.bin", "model b");
  writeManifest("v2", {entry("a.bin", server.url("a.bin"), shaA), entry("b.bin", server.url("b.bin"), shaB)});
  EXPECT_EQ(Update::updateModels(server.url("manifest.json"), models.path().string(), message), 1) << message;
  EXPECT_EQ(velra_test::readFile(models.path() / "b.bin"), "model b");

  // A remote manifest may not copy local files into the folder.
  writeManifest("v3", {entry("a.bin", server.url("a.bin"), shaA),
                       entry("b.bin", "file://" + (served.path() / "b.bin").string(), shaB)});
  // The b.bin entry names an existing file with the right digest, so only its file URL under an
  // HTTP manifest makes it fail. The same kind of URL is accepted when the manifest itself is
  // local.
  EXPECT_EQ(Update::updateModels(server.url("manifest.json"), models.path().string(), message), 3);
  EXPECT_EQ(message, "Download failed: b.bin");
  EXPECT_FALSE(fs::exists(models.path() / ".staging"));
  // The recorded version stays at v2 after a failure, so the next v3 manifest is tried again
  // instead of being reported as up to date.
  EXPECT_EQ(velra_test::readFile(models.path() / "models_version.txt"), "v2\n");

  writeManifest("v3", {entry("a.bin", server.url("a.bin"), shaA), entry("b.bin", server.url("missing"), shaB)});
  EXPECT_EQ(Update::updateModels(server.url("manifest.json"), models.path().string(), message), 3);
  EXPECT_EQ(message, "Download failed: b.bin");
  // The file downloads normally, but the digest has the right length and the wrong value, which
  // separates result 4 from a failed download.
  writeManifest("v3", {entry("a.bin", server.url("a.bin"), std::string(64, 'e'))});
  EXPECT_EQ(Update::updateModels(server.url("manifest.json"), models.path().string(), message), 4);
  EXPECT_EQ(message, "Checksum mismatch: a.bin");
  EXPECT_EQ(velra_test::readFile(models.path() / "a.bin"), "model a");
}

TEST_F(ModelUpdate, SwapFailureOnTheSecondFileRestoresTheFirst) {
  velra_test::writeFile(models.path() / "a.bin", "old a");
  velra_test::writeFile(models.path() / "b.bin", "old b");
  // A folder in the way of b's backup makes its swap fail.
  fs::create_directories(models.path() / "b.bin.old" / "in-the-way");
  const std::string shaA = addModel("a.bin", "model a");
  const std::string shaB = addModel("b.bin", "model b");
  // a.bin is listed ahead of b.bin so that there is a finished swap to undo when the second one
  // fails.
  writeManifest("v2", {entry("a.bin", "file://" + (served.path() / "a.bin").string(), shaA),
                       entry("b.bin", "file://" + (served.path() / "b.bin").string(), shaB)});
  EXPECT_EQ(Update::updateModels("file://" + (served.path() / "manifest.json").string(), models.path().string(),
                                 message),
            5);
  // The escaped bytes are a UTF-8 em dash. The space after \x94 also ends the hex escape, which
  // would otherwise swallow any hex digits that followed.
  EXPECT_EQ(message, "File swap failed \xE2\x80\x94 previous models restored");
  EXPECT_EQ(velra_test::readFile(models.path() / "a.bin"), "old a");
  EXPECT_EQ(velra_test::readFile(models.path() / "b.bin"), "old b");
  EXPECT_FALSE(fs::exists(models.path() / ".staging"));
  // Rolling back uses up a.bin's backup, so none is left beside the restored file.
  EXPECT_FALSE(fs::exists(models.path() / "a.bin.old"));
}

}  // namespace
