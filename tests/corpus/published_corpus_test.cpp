// Fetching a published corpus from the test's own HTTP(S) server on
// 127.0.0.1: the manifest rules, the digest, the sizes, staging, installing
// over a free or held corpus, cancelling, and the transfer's trust.
#include "dicts/published_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corpus/corpus_install.h"
#include "support/local_http_server.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "tinylog/tinylog.h"
#include "update/scratch.h"

namespace {

using velra_test::sha256sumOf;

namespace fs = std::filesystem;
using DictManagement::CorpusInstall;
using DictManagement::fetchPublishedCorpus;
using velra_test::LocalHttpServer;
using velra_test::TempDir;

// A real SQLite corpus padded past 1 MiB; `marker` tells two apart.
void writeCorpus(const fs::path& path, const std::string& marker) {
  // The path must not already hold these tables, because both CREATE statements would throw.
  SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE marker(text TEXT); CREATE TABLE padding(bytes BLOB)");
  SQLite::Statement insert(db, "INSERT INTO marker VALUES (?)");
  insert.bind(1, marker);
  insert.exec();
  // Inserts 1200 blobs of 1024 bytes, 1228800 in all, which clears the minimum of 1048576 for an
  // unpacked corpus. Random bytes hardly compress, so the gzipped download stays large too.
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
          "INSERT INTO padding SELECT randomblob(1024) FROM n");
}

std::string markerOf(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT text FROM marker").getString();
}

// Records progress reports in the order they arrive. The callback holds a pointer to this object,
// which must therefore outlive the fetch it is passed to.
struct Progress {
  std::vector<std::pair<std::string, int>> calls;
  DictManagement::CorpusProgress callable() {
    return [this](const std::string& stage, int percent) { calls.emplace_back(stage, percent); };
  }
  // The number of "downloading" reports depends on how the transfer is split up, so they are left
  // out to give a list that can be compared exactly.
  std::vector<std::string> stagesBesidesDownloading() const {
    std::vector<std::string> out;
    for (const auto& [stage, percent] : calls)
      if (stage != "downloading") out.push_back(stage + " " + std::to_string(percent));
    return out;
  }
  int count(const std::string& stage) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& c : calls) n += c.first == stage;
    return n;
  }
};

// Serves a corpus from one directory and installs it into another. A test calls publish(), starts
// a server on `served`, then calls fetch(), which writes the manifest just before fetching because
// its URL needs the running server's address. Members are public since the prepare lambdas below
// reach them through a PublishedCorpus reference, which protected access would not allow from a
// test class.
class PublishedCorpus : public ::testing::Test {
 public:
  velra_test::SettingsEnv settings;
  TempDir served;
  TempDir target;
  // Initialised from `target`, so it has to be declared after it.
  std::string corpus = target.file("corpus.db3");

  // Publishes `unpacked` gzipped as corpus.gz with a manifest of the given
  // members (the real digest unless `sha256` is given).
  void publish(const fs::path& unpacked, const std::string& extraMembers = "", const std::string& sha256 = "",
               const std::string& urlPath = "corpus.gz") {
    // The file name is fixed, whatever `urlPath` says; that argument only changes the address
    // written into the manifest.
    const fs::path gz = served.path() / "corpus.gz";
    const auto r = velra_test::runProgramCapturing({"/bin/sh", "-c", "gzip -c '" + unpacked.string() + "' > '" +
                                                                         gz.string() + "'"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    urlPath_ = urlPath;
    // The digest covers the gzipped file as it is transferred, not the unpacked database.
    digest_ = sha256.empty() ? sha256sumOf(gz) : sha256;
    extra_ = extraMembers;
  }
  void writeManifest(const LocalHttpServer& server) {
    const std::string url = urlPath_.find("://") != std::string::npos ? urlPath_ : server.url(urlPath_);
    // extra_ is placed directly after the version, so a non-empty value must bring its own leading
    // comma, as in ,"uncompressed_bytes":1048576.
    velra_test::writeFile(served.path() / "manifest.json", "{\"url\":\"" + url + "\",\"sha256\":\"" + digest_ +
                                                              "\",\"version\":\"2026.12\"" + extra_ + "}");
  }
  DictManagement::CorpusFetchResult fetch(LocalHttpServer& server, CorpusInstall install, Progress* progress = nullptr,
                                          DictManagement::CorpusCancel cancel = {}) {
    // Written on each fetch, so changes made to urlPath_ or digest_ after publish() still take
    // effect.
    writeManifest(server);
    return fetchPublishedCorpus(server.url("manifest.json"), corpus, progress ? progress->callable() : nullptr,
                                cancel, install);
  }
  // Searches the request paths for "corpus"; the manifest's own path does not contain it, so
  // reading the manifest is not counted.
  bool corpusRequested(const LocalHttpServer& server) const {
    for (const auto& r : server.requests())
      if (r.path.find("corpus") != std::string::npos) return true;
    return false;
  }

  std::string urlPath_, digest_, extra_;
};

TEST_F(PublishedCorpus, ManifestsThatNameNoCorpusDownloadNothing) {
  struct Case {
    std::string manifest;
  };
  // In order: valid JSON that is not an object, an object without a digest, one without an
  // address, and text that is not JSON. All four must give the same error before any corpus is
  // requested.
  const Case cases[] = {{"[1,2]"}, {"{\"url\":\"/corpus.gz\"}"}, {"{\"sha256\":\"00\"}"}, {"not json"}};
  for (const auto& c : cases) {
    LocalHttpServer server(served.path().string());
    velra_test::writeFile(served.path() / "manifest.json", c.manifest);
    const auto result =
        fetchPublishedCorpus(server.url("manifest.json"), corpus, nullptr, nullptr, CorpusInstall::Immediate);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The manifest at " + server.url("manifest.json") + " is not a corpus manifest.");
    EXPECT_FALSE(corpusRequested(server)) << c.manifest;
  }
}

TEST_F(PublishedCorpus, UnreadableManifestIsReportedAndLogged) {
  LocalHttpServer server(served.path().string());
  tinylog::Capture log;
  const std::string url = server.url("missing.json");
  const auto result = fetchPublishedCorpus(url, corpus, nullptr, nullptr, CorpusInstall::Immediate);
  EXPECT_FALSE(result.ok);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // transfer's own wording open.
  EXPECT_EQ(result.error.rfind("Could not read " + url + ": ", 0), 0u) << result.error;
  EXPECT_TRUE(log.contains("Corpus fetch failed: " + result.error + "\n"));
}

// Each case breaks a different step: the digest check, the unpacking, or the transfer itself. The
// version is still returned because the manifest was read before the failure.
TEST_F(PublishedCorpus, DownloadsThatFailTheirChecksKeepTheVersionAndLeaveNothing) {
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  struct Case {
    std::string name;
    std::function<void(PublishedCorpus&)> prepare;
    std::string errorPrefix;
  };
  const Case cases[] = {
      {"wrong digest", [&](PublishedCorpus& t) { t.publish(db, "", std::string(64, 'a')); },
       "The download did not match the checksum the site published."},
      {"not gzip",
       [&](PublishedCorpus& t) {
         // Sets the manifest fields first; the address and digest are then pointed at a plain
         // database. Its digest is correct, so the download passes that check and fails only when
         // it is unpacked.
         t.publish(db);
         fs::copy_file(db, t.served.path() / "plain.db3", fs::copy_options::overwrite_existing);
         t.urlPath_ = "plain.db3";
         t.digest_ = sha256sumOf(t.served.path() / "plain.db3");
       },
       "Could not unpack the downloaded corpus."},
      {"file address", [&](PublishedCorpus& t) { t.publish(db, "", "", "file://" + db.string()); },
       "Download failed: "},
  };
  for (const auto& c : cases) {
    LocalHttpServer server(served.path().string());
    // Runs before fetch(), which turns the fields changed here into the manifest.
    c.prepare(*this);
    const auto result = fetch(server, CorpusInstall::Immediate);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error.rfind(c.errorPrefix, 0), 0u) << c.name << ": " << result.error;
    EXPECT_EQ(result.version, "2026.12") << c.name;
    EXPECT_FALSE(fs::exists(corpus)) << c.name;
    EXPECT_FALSE(fs::exists(corpus + ".part")) << c.name;
    // The compressed download must be gone as well as the unpacked .part file.
    EXPECT_FALSE(fs::exists(target.path() / "corpus.download")) << c.name;
  }
}

TEST_F(PublishedCorpus, NextStartStagesBesideAnUntouchedCorpus) {
  writeCorpus(corpus, "old");
  // The whole content is kept for comparison, since staging must not change even one byte of the
  // corpus in use.
  const auto before = velra_test::readFile(corpus);
  // A file staged by an earlier fetch must be replaced by the new one, not block it.
  velra_test::writeFile(corpus + ".pending", "an older staged file");
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  // The true size is announced, so the size check passes with the member present.
  publish(db, ",\"uncompressed_bytes\":" + std::to_string(fs::file_size(db)));
  LocalHttpServer server(served.path().string());
  Progress progress;
  const auto result = fetch(server, CorpusInstall::NextStart, &progress);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.staged);
  EXPECT_EQ(result.path, corpus + ".pending");
  EXPECT_EQ(markerOf(corpus + ".pending"), "new");
  EXPECT_EQ(velra_test::readFile(corpus), before);
  EXPECT_FALSE(fs::exists(corpus + ".part"));
  // Stages without a measurable share report -1, and 100 comes with "ready".
  const std::vector<std::string> stages = {"checking -1", "verifying -1", "unpacking -1", "staging -1", "ready 100"};
  EXPECT_EQ(progress.stagesBesidesDownloading(), stages);
  ASSERT_GT(progress.count("downloading"), 0);
  // Four reports follow the last "downloading" one: verifying, unpacking, staging and ready. The
  // fifth from the end is therefore the final transfer report.
  EXPECT_EQ(progress.calls[progress.calls.size() - 5].second, 100);  // the last transfer report is complete
}

TEST_F(PublishedCorpus, UnpackedSizeMustReachOneMebibyteAndMatchTheManifest) {
  struct Case {
    std::uintmax_t size;
    std::string extra;
    bool ok;
  };
  // The minimum is inclusive: 1048575 bytes fail and 1048576 pass. A size named in the manifest
  // must match exactly, so 1048577 announced for 1048576 bytes fails although the minimum is met.
  const Case cases[] = {{1048575, "", false},
                        {1048576, "", true},
                        {1048576, ",\"uncompressed_bytes\":1048576", true},
                        {1048576, ",\"uncompressed_bytes\":1048577", false}};
  for (const auto& c : cases) {
    for (const auto install : {CorpusInstall::NextStart, CorpusInstall::Immediate}) {
      writeCorpus(corpus, "old");
      const auto before = velra_test::readFile(corpus);
      // A successful NextStart pass leaves a staged file behind, which must not carry over into
      // the next pass.
      fs::remove(corpus + ".pending");
      const fs::path raw = target.path() / "raw";
      // Repeated letters are no database, yet the passing cases accept them: this step judges the
      // size, not the content.
      velra_test::writeFile(raw, std::string(c.size, 'c'));
      publish(raw, c.extra);
      LocalHttpServer server(served.path().string());
      const auto result = fetch(server, install);
      const std::string label = std::to_string(c.size) + c.extra + (install == CorpusInstall::NextStart ? " next" : " now");
      EXPECT_EQ(result.ok, c.ok) << label << ": " << result.error;
      if (!c.ok) {
        EXPECT_EQ(result.error, "The downloaded corpus unpacked to the wrong size. Try again.") << label;
        EXPECT_EQ(velra_test::readFile(corpus), before) << label;  // never replaced by a wrong-size file
        EXPECT_FALSE(fs::exists(corpus + ".part")) << label;
      }
      // Clears the path for the next writeCorpus(), which would throw on a database that already
      // has its tables.
      fs::remove(corpus);
    }
  }
}

TEST_F(PublishedCorpus, ImmediateInstallReplacesAFreeCorpusAndItsLogs) {
  writeCorpus(corpus, "old");
  // Both side files belong to the old corpus. Left in place, they would sit beside the new
  // database under the names SQLite looks for.
  velra_test::writeFile(corpus + "-wal", "stale");
  velra_test::writeFile(corpus + "-shm", "stale");
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  publish(db);
  LocalHttpServer server(served.path().string());
  Progress progress;
  const auto result = fetch(server, CorpusInstall::Immediate, &progress);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_FALSE(result.staged);
  EXPECT_EQ(result.path, corpus);
  EXPECT_EQ(markerOf(corpus), "new");
  // Nothing but the corpus itself may remain: no old logs, no unpacked part and no staged file.
  for (const char* suffix : {"-wal", "-shm", ".part", ".pending"}) EXPECT_FALSE(fs::exists(corpus + suffix)) << suffix;
  // Differs from the NextStart sequence in one place: "installing" stands where "staging" was.
  const std::vector<std::string> stages = {"checking -1", "verifying -1", "unpacking -1", "installing -1",
                                           "ready 100"};
  EXPECT_EQ(progress.stagesBesidesDownloading(), stages);
}

// Copies all the install seams when created and writes them back on leaving the scope, also when
// an ASSERT returns early. Create it before replacing a seam, or the replacement is what gets
// saved.
struct SeamGuard {
  DictManagement::detail::CorpusInstallSeams saved = DictManagement::detail::corpusInstallSeams();
  ~SeamGuard() { DictManagement::detail::corpusInstallSeams() = saved; }
};

TEST_F(PublishedCorpus, HeldCorpusIsRetriedThenKeptWithTheVerifiedPart) {
  writeCorpus(corpus, "old");
  auto holder = std::make_unique<SQLite::Database>(corpus, SQLite::OPEN_READWRITE);
  // The open write-ahead connection is what makes the corpus count as held; the inserted row gives
  // it a log to lose.
  holder->exec("PRAGMA journal_mode=WAL; INSERT INTO marker VALUES ('held')");
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  publish(db);
  SeamGuard guard;
  int sleeps = 0;
  // Counts the waits instead of performing them, so the full series of retries takes no real time.
  DictManagement::detail::corpusInstallSeams().sleep = [&](std::chrono::milliseconds) { ++sleeps; };
  LocalHttpServer server(served.path().string());
  Progress progress;
  tinylog::Capture log;
  const auto result = fetch(server, CorpusInstall::Immediate, &progress);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("Downloaded and checked, but the corpus file could not be replaced - something else "
                               "on this machine has it open. Close the application's other windows and press "
                               "Download again.",
                               0),
            0u)
      << result.error;
  // Each retry is reported once and preceded by one wait, so the two counts agree at 29.
  EXPECT_EQ(progress.count("installing_retry"), 29);
  EXPECT_EQ(sleeps, 29);
  // Unlike a download that fails its checks, this one is good and only the replacement failed, so
  // the unpacked file is kept.
  EXPECT_TRUE(fs::exists(corpus + ".part"));
  EXPECT_TRUE(fs::exists(corpus + "-wal"));
  // The holder still sees 'old' and 'held', so its log was not removed under it.
  EXPECT_EQ(holder->execAndGet("SELECT count(*) FROM marker").getInt(), 2);
  // Releases the corpus before it is opened again. 'old' is still the first row, so the file was
  // not replaced.
  holder.reset();
  EXPECT_EQ(markerOf(corpus), "old");
  EXPECT_TRUE(log.contains("Corpus fetch: install failed (" + result.error + ")\n"));
}

TEST_F(PublishedCorpus, CopyFallbackInstallsThroughATemporaryName) {
  writeCorpus(corpus, "old");
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  publish(db);
  SeamGuard guard;
  auto& seams = DictManagement::detail::corpusInstallSeams();
  seams.sleep = [](std::chrono::milliseconds) {};
  // Every rename reports a busy file, so the install can succeed only by copying. The no-op sleep
  // above keeps the retries before that from costing time.
  seams.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::device_or_resource_busy);
  };
  LocalHttpServer server(served.path().string());
  const auto result = fetch(server, CorpusInstall::Immediate);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(markerOf(corpus), "new");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(target.path())) left.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  // new.db3 is the test's own source. The exact list shows that the temporary copy, the .part file
  // and the download are all gone.
  EXPECT_EQ(left, (std::vector<std::string>{"corpus.db3", "new.db3"}));
}

TEST_F(PublishedCorpus, CancelDuringTheTransferLeavesNoFiles) {
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  // The slow address keeps the transfer running long enough for the cancel callback to be asked
  // several times.
  publish(db, "", "", "_slow/corpus.gz?ms=20&chunk=4096");
  LocalHttpServer server(served.path().string());
  int asked = 0;
  // Answers no three times and yes from the fourth call on, so the fetch has already begun when it
  // is cancelled.
  const auto result = fetch(server, CorpusInstall::Immediate, nullptr, [&] { return ++asked > 3; });
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Download failed: cancelled");
  EXPECT_FALSE(fs::exists(corpus + ".part"));
  EXPECT_FALSE(fs::exists(target.path() / "corpus.download"));
  // The scratch directory is checked too, since a partial download could be left there instead of
  // beside the corpus.
  for (const auto& e : fs::directory_iterator(Scratch::mine()))
    EXPECT_EQ(e.path().filename().string().rfind("corpus", 0), std::string::npos) << e.path();
}

TEST_F(PublishedCorpus, BodyWithoutLengthReportsUnknownPercent) {
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  publish(db, "", "", "_nolength/corpus.gz");
  LocalHttpServer server(served.path().string());
  Progress progress;
  const auto result = fetch(server, CorpusInstall::NextStart, &progress);
  ASSERT_TRUE(result.ok) << result.error;
  // Without this the loop below would pass even if no transfer report came at all.
  ASSERT_GT(progress.count("downloading"), 0);
  for (const auto& [stage, percent] : progress.calls)
    if (stage == "downloading") {
      // With no length announced there is no total to divide by, so -1 stands for unknown and the
      // fetch still succeeds.
      EXPECT_EQ(percent, -1);
    }
}

TEST_F(PublishedCorpus, HttpsNeedsTheServersAuthority) {
  TempDir caDir;
  const auto ca = velra_test::makeTestCa(caDir);
  const fs::path db = target.path() / "new.db3";
  writeCorpus(db, "new");
  publish(db);
  // One server and one published corpus serve both attempts, so the trust settings alone decide
  // the outcome.
  LocalHttpServer server(served.path().string(), ca.server);
  {
    // The two variables are set for this block only. The test authority is not offered to the
    // client here, so the server's certificate cannot be verified.
    velra_test::ScopedEnv noBundle("CURL_CA_BUNDLE", (caDir.path() / "none.pem").c_str());
    velra_test::ScopedEnv noFallback("VELRA_TLS_NO_DEV_FALLBACK", "1");
    const auto refused = fetch(server, CorpusInstall::NextStart);
    EXPECT_FALSE(refused.ok);
    // The error names the manifest, the first thing fetched, so the refusal comes before any
    // corpus is downloaded.
    EXPECT_EQ(refused.error.rfind("Could not read ", 0), 0u) << refused.error;
  }
  // With the test authority as the bundle, the same fetch must succeed for both the manifest and
  // the corpus.
  velra_test::ScopedEnv bundle("CURL_CA_BUNDLE", ca.caCert.c_str());
  const auto result = fetch(server, CorpusInstall::NextStart);
  EXPECT_TRUE(result.ok) << result.error;
}

}  // namespace
