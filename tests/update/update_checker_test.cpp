// The update check against description bodies served on 127.0.0.1, the
// version rules, the outcome tables, the verified and resumed installer
// download, and the installer folder clean-up.
#include "update/update_checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::sha256sumOf;

namespace fs = std::filesystem;
using velra_test::LocalHttpServer;
using velra_test::TempDir;

// The first argument is the running version, the second the offered one. Missing parts count as 0,
// so 2.0 and 2 are equal in both directions. Text after the digits of a part is ignored: 3-beta
// reads as 3 and 10rc1 as 10. A part that starts with a letter counts as 0, which makes v2.0 older
// than 1.0. The empty middle part of 1..2 is 0 too, so 2 against 3 decides the comparison with
// 1.0.3.
TEST(VersionCompare, PartsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.9", "1.2.10", true},  {"1.9", "1.10", true},      {"2.0", "2", false},
      {"2", "2.0", false},        {"2", "2.0.1", true},       {"1.2.3", "1.2.3-beta", false},
      {"1.2.3-beta", "1.2.3", false}, {"1.0", "v2.0", false},  {"v2.0", "1.0", true},
      {"", "0.0.1", true},        {"", "", false},            {"", "0", false},
      {"1.0", "1.0.99999999999", false},  // a part beyond 32 bits counts 0
      {"1..2", "1.0.3", true},    {"1.", "1.0", false},       {"10rc1", "9", false},
      {"-1", "0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Update::isNewerVersion(c.a, c.b), c.newer) << c.a << " < " << c.b;
}

TEST(UpdateOutcome, TablesAreComplete) {
  // Index i packs the three arguments as the bits 4, 2 and 1. For i = 5 the first and third are
  // set and the result is 0. With the second argument set, the third makes no difference: 2 and 3
  // both give 3, 6 and 7 both give 2. With the second clear, a set third gives 0 whatever the
  // first is.
  const int outcomes[8] = {3, 0, 3, 3, 1, 0, 2, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Update::checkOutcome(i & 4, i & 2, i & 1), outcomes[i]) << i;
  // The success sentence gives 0 even with a false flag, and a closed log without it gives 1 even
  // with a true one. For an empty log the flag decides: 2 when true, 1 when false.
  EXPECT_EQ(Update::judgeInstallLog("x Log closed. Installation process succeeded.", false), 0);
  EXPECT_EQ(Update::judgeInstallLog("... Log closed.", true), 1);
  EXPECT_EQ(Update::judgeInstallLog("", true), 2);
  EXPECT_EQ(Update::judgeInstallLog("", false), 1);
}

// googletest builds a new fixture object for each test, so files that one test puts into served or
// work do not reach the next. The local server hands out served; downloads land in work.
class UpdateServer : public ::testing::Test {
 protected:
  velra_test::SettingsEnv settings;
  TempDir served;
  TempDir work;

  // The server is a local object, so it lives just long enough for this one check. Writing the
  // file first means the request finds the new body, not that of the previous case.
  Update::UpdateInfo checkBody(const std::string& body, const std::string& current = "1.0.0") {
    velra_test::writeFile(served.path() / "update.json", body);
    LocalHttpServer server(served.path().string());
    return Update::checkForUpdate(current, server.url("update.json"), nullptr);
  }
};

TEST_F(UpdateServer, DescriptionsAreReadAsFlatObjects) {
  // Omitted trailing fields keep their defaults, so a row with just a body and an error expects
  // empty texts and size 0.
  struct Case {
    std::string body;
    std::string error = {};
    std::string version = {};
    std::string url = {};
    std::uint64_t size = 0;
    std::string notes = {};
  };
  // A repeated key keeps its first value, so 1.5 beats 9.9. With a nested object, the url before
  // it is kept but the version after it is not found. Sizes take the leading digits, so 123abc
  // gives 123; a negative number or 2^64 gives 0 instead of wrapping, while 2^64 - 1 still fits.
  // In the notes an escape loses its backslash and keeps the next character: an escaped b becomes
  // a plain b, and the unicode escape stays as the text u00e9.
  const Case cases[] = {
      {R"({"version":"1.3.0"})", "", "1.3.0"},
      {R"({"version":"","url":"https://x/setup.exe"})", "No version field in update response", "", "https://x/setup.exe"},
      {"{}", "Failed to parse update response"},
      {"", "Failed to parse update response"},
      {" \n\t ", "Failed to parse update response"},
      {R"([{"version":"2"}])", "Failed to parse update response"},
      {"\xEF\xBB\xBF{\"version\":\"2\"}", "Failed to parse update response"},
      {R"({"beta":true})", "Failed to parse update response"},
      {R"({"url":"u","x":{"a":1},"version":"2.0"})", "No version field in update response", "", "u"},
      {R"({"version":"1.5","version":"9.9"})", "", "1.5"},
      {R"({"version":2})", "", "2"},
      {R"({"version":"2","size_bytes":"123abc"})", "", "2", "", 123},
      {R"({"version":"2","size_bytes":-5})", "", "2", "", 0},
      {R"({"version":"2","size_bytes":18446744073709551616})", "", "2", "", 0},
      {R"({"version":"2","size_bytes":18446744073709551615})", "", "2", "", 18446744073709551615ull},
      {R"({"version":"2","release_notes":"a\u00e9\bz\"q\\n"})", "", "2", "", 0, "au00e9bz\"q\\n"},
  };
  for (const auto& c : cases) {
    const auto info = checkBody(c.body);
    EXPECT_EQ(info.error, c.error) << c.body;
    EXPECT_EQ(info.version, c.version) << c.body;
    EXPECT_EQ(info.url, c.url) << c.body;
    EXPECT_EQ(info.size_bytes, c.size) << c.body;
    EXPECT_EQ(info.release_notes, c.notes) << c.body;
    // An error rules out an offer; otherwise the version has to beat the default current version
    // 1.0.0, as 1.3.0 does.
    EXPECT_EQ(info.available, c.error.empty() && Update::isNewerVersion("1.0.0", c.version)) << c.body;
  }
}

TEST_F(UpdateServer, FailuresAreReportedInWords) {
  LocalHttpServer server(served.path().string());
  // 204 and 304 are not errors in HTTP, but neither brings a description, so they are reported
  // just like a 500.
  for (int status : {204, 304, 500}) {
    const auto info = Update::checkForUpdate("1.0", server.url("_status/" + std::to_string(status)), nullptr);
    EXPECT_EQ(info.error, "Update server returned HTTP " + std::to_string(status));
    EXPECT_FALSE(info.available);
  }
  // Port 1 normally has no listener, so the connection itself fails and there is no status to
  // name.
  const auto closed = Update::checkForUpdate("1.0", "http://127.0.0.1:1/update.json", nullptr);
  EXPECT_EQ(closed.error, "Could not reach update server");
  velra_test::writeFile(served.path() / "update.json", R"({"version":"9"})");
  // The flag is set before the call. The server does offer version 9, so a check that ignored the
  // flag would return without an error.
  std::atomic<bool> cancel{true};
  const auto cancelled = Update::checkForUpdate("1.0", server.url("update.json"), &cancel);
  EXPECT_EQ(cancelled.error.rfind("HTTP error: ", 0), 0u) << cancelled.error;
  // A file URL must not serve as an update source, even when the file can be read.
  const auto other = Update::checkForUpdate("1.0", "file:///etc/hostname", nullptr);
  EXPECT_EQ(other.error.rfind("HTTP error: ", 0), 0u) << other.error;
}

TEST_F(UpdateServer, HttpsNeedsTheServersAuthority) {
  TempDir caDir;
  const auto ca = velra_test::makeTestCa(caDir);
  velra_test::writeFile(served.path() / "update.json", R"({"version":"9"})");
  velra_test::writeFile(served.path() / "setup.exe", "installer");
  LocalHttpServer server(served.path().string(), ca.server);
  // The digest must not be empty, since an empty one is refused before a request is made. Its
  // value plays no part: the transfer fails before there is a file to check.
  const std::string digest = "7e7a5e4d1c18f4d9a3c0c64c5f2bcb8c6e2f7f1ec3f3f5a68e8d4bb0e1de8b6c";
  {
    // The bundle path names a file this test does not write, so the server's certificate cannot be
    // verified. The inner scope drops this override before the valid bundle is set.
    velra_test::ScopedEnv none("CURL_CA_BUNDLE", (caDir.path() / "none.pem").c_str());
    EXPECT_FALSE(Update::checkForUpdate("1.0", server.url("update.json"), nullptr).error.empty());
    EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), work.file("setup.exe"), digest, nullptr)
                  .rfind("Download failed: ", 0),
              0u);
  }
  // Same server and URL, now with the test authority: success here shows that the failures above
  // came from the certificate.
  velra_test::ScopedEnv bundle("CURL_CA_BUNDLE", ca.caCert.c_str());
  EXPECT_TRUE(Update::checkForUpdate("1.0", server.url("update.json"), nullptr).available);
}

std::string installerBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The first term runs through all 256 byte values and then repeats; the second shifts it by one
  // every 4096 bytes, so byte 0 is 0 and byte 4096 is 1. The pattern repeats only after 1 MiB, so
  // a resumed piece joined at a wrong offset within that distance changes the digest.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 4096) & 0xff);
  return bytes;
}

class InstallerDownload : public UpdateServer {
 protected:
  std::string bytes = installerBytes(3 * 1048576 + 17);
  // Members are initialised in declaration order: dest needs work from the base class, and part
  // needs dest, so part must stay below it.
  std::string dest = work.file("App-Setup-2.0.exe");
  std::string part = dest + ".part";
  std::string digest;
  std::vector<int> percents;
  std::function<void(int)> progress = [this](int p) { percents.push_back(p); };

  void SetUp() override {
    velra_test::writeFile(served.path() / "setup.exe", bytes);
    // Computed from the served file, so the digest follows when the size or pattern of the bytes
    // changes.
    digest = sha256sumOf(served.path() / "setup.exe");
  }
  int transfers(const LocalHttpServer& server) const {
    int n = 0;
    // The comparison adds 1 for a GET and 0 for another method.
    for (const auto& r : server.requests()) n += r.method == "GET";
    return n;
  }
};

TEST_F(InstallerDownload, FreshDownloadVerifiesAndReplacesTheOldFile) {
  velra_test::writeFile(dest, "old installer");
  LocalHttpServer server(served.path().string());
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, digest, progress), "");
  EXPECT_EQ(velra_test::readFile(dest), bytes);
  EXPECT_FALSE(fs::exists(part));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(server.requests().at(0).userAgent, "VelraDesk-Updater/1.0");
}

TEST_F(InstallerDownload, WrongOrMissingDigestsLeaveTheDestinationAlone) {
  velra_test::writeFile(dest, "old installer");
  LocalHttpServer server(served.path().string());
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, std::string(64, 'b'), progress),
            "The download did not match the published checksum.");
  EXPECT_EQ(velra_test::readFile(dest), "old installer");
  EXPECT_FALSE(fs::exists(part));
  // The request count proves that a missing digest is refused before the server is contacted, not
  // after a wasted download.
  const auto requestsBefore = server.requests().size();
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, "", progress),
            "The download has no published checksum to check it against.");
  EXPECT_EQ(server.requests().size(), requestsBefore);
  EXPECT_EQ(velra_test::readFile(dest), "old installer");
  // The words after the prefix are libcurl's own text for an HTTP error status, so this check
  // depends on its wording.
  EXPECT_EQ(Update::downloadFile(server.url("missing.exe"), dest, digest, progress),
            "Download failed: HTTP response code said error");
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(InstallerDownload, ResumeAsksOnlyForTheMissingHalf) {
  // The size is 3145745 bytes, so the part holds 1572872 and the expected range is
  // "bytes=1572872-".
  velra_test::writeFile(part, bytes.substr(0, bytes.size() / 2));
  LocalHttpServer server(served.path().string());
  tinylog::Capture log;
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, digest, progress), "");
  EXPECT_EQ(velra_test::readFile(dest), bytes);
  ASSERT_EQ(transfers(server), 1);
  EXPECT_EQ(server.requests().at(0).range, "bytes=" + std::to_string(bytes.size() / 2) + "-");
  ASSERT_FALSE(percents.empty());
  // Progress must count the bytes already on disk. 1572872 of 3145745 is just under 50 percent,
  // hence a lower bound of 49. Values below 0 are no percentages and are skipped.
  int first = -1;
  for (int p : percents)
    if (p >= 0) {
      first = p;
      break;
    }
  EXPECT_GE(first, 49);
  EXPECT_TRUE(log.contains("Resuming " + part + " from " + std::to_string(bytes.size() / 2) + " bytes\n"));
}

TEST_F(InstallerDownload, CompletePartIsMovedWithoutATransfer) {
  velra_test::writeFile(part, bytes);
  LocalHttpServer server(served.path().string());
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, digest, progress), "");
  EXPECT_EQ(velra_test::readFile(dest), bytes);
  EXPECT_EQ(transfers(server), 1);  // the ranged request answered 416
}

TEST_F(InstallerDownload, ServerIgnoringRangesRestartsOnce) {
  // The server answers 200 with the whole file. Appending that to the 1000 bytes would spoil the
  // result, so the part is dropped and a second GET starts from zero.
  velra_test::writeFile(part, bytes.substr(0, 1000));
  LocalHttpServer server(served.path().string());
  tinylog::Capture log;
  EXPECT_EQ(Update::downloadFile(server.url("_noranges/setup.exe"), dest, digest, progress), "");
  EXPECT_EQ(velra_test::readFile(dest), bytes);
  EXPECT_EQ(transfers(server), 2);
  int restarts = 0;
  for (const auto& line : log.texts()) restarts += line.rfind("Cannot resume " + part + " (HTTP 200)", 0) == 0;
  EXPECT_EQ(restarts, 1);
}

TEST_F(InstallerDownload, ResumedFileThatFailsItsDigestIsFetchedOnceMore) {
  std::string wrongStart = bytes.substr(0, bytes.size() / 2);
  // One changed byte keeps the length right, so the resume completes and the digest alone reveals
  // the bad start.
  wrongStart[10] ^= 0x55;
  velra_test::writeFile(part, wrongStart);
  LocalHttpServer server(served.path().string());
  EXPECT_EQ(Update::downloadFile(server.url("setup.exe"), dest, digest, progress), "");
  EXPECT_EQ(velra_test::readFile(dest), bytes);
  EXPECT_EQ(transfers(server), 2);
  // A digest that nothing matches: one fresh retry, then the mismatch.
  LocalHttpServer second(served.path().string());
  velra_test::writeFile(work.file("y.exe.part"), bytes.substr(0, 100));
  EXPECT_EQ(Update::downloadFile(second.url("setup.exe"), work.file("y.exe"), std::string(64, 'c'), progress),
            "The download did not match the published checksum.");
  EXPECT_EQ(transfers(second), 2);
  EXPECT_FALSE(fs::exists(work.file("y.exe.part")));
  EXPECT_FALSE(fs::exists(work.file("y.exe")));
}

TEST_F(InstallerDownload, CancelKeepsThePartForALaterResume) {
  LocalHttpServer server(served.path().string());
  std::atomic<bool> cancel{false};
  // Cancelling from inside the callback, at the first value above 0, stops the transfer after it
  // has begun but before it ends.
  std::function<void(int)> cancelling = [&](int p) {
    if (p > 0) cancel = true;
  };
  EXPECT_EQ(Update::downloadFile(server.url("_slow/setup.exe?ms=5&chunk=65536"), dest, digest, cancelling, &cancel),
            "Download cancelled.");
  EXPECT_TRUE(fs::exists(part));
  EXPECT_FALSE(fs::exists(dest));
}

TEST(InstallerStaging, PrunesWhatIsNotNewerThanTheRunningVersion) {
  TempDir dir;
  // Equal versions go as well, so 1.4.0 is removed along with 1.3.9. A .part file without the
  // prefix is removed too, while a full installer name without a version is kept.
  const std::vector<std::string> removed = {"App-Setup-1.3.9.exe", "App-Setup-1.4.0.exe", "App-Setup-1.3.0.exe.part",
                                            "notes.part"};
  const std::vector<std::string> kept = {"App-Setup-1.5.0.exe", "App-Setup-1.5.0.exe.part", "App-Setup-.exe",
                                         "readme.txt"};
  std::uint64_t expected = 0;
  // Sizes are 100, 101, 102 and 103, so 406 bytes are expected. Leaving one out, or counting a
  // one-byte kept file, changes the sum.
  for (std::size_t i = 0; i < removed.size(); ++i) {
    velra_test::writeFile(dir.path() / removed[i], std::string(100 + i, 'r'));
    expected += 100 + i;
  }
  for (const auto& name : kept) velra_test::writeFile(dir.path() / name, "k");
  fs::create_directory(dir.path() / "sub");
  velra_test::writeFile(dir.path() / "sub" / "App-Setup-1.0.exe", "deep");
  EXPECT_EQ(Update::pruneInstallerStaging(dir.path().string(), "App-Setup-", "1.4.0"), expected);
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / "App-Setup-1.0.exe"));
  EXPECT_EQ(Update::pruneInstallerStaging("", "App-Setup-", "1.4.0"), 0u);
  EXPECT_EQ(Update::pruneInstallerStaging(dir.file("missing"), "App-Setup-", "1.4.0"), 0u);
}

}  // namespace
