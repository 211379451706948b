// Settling a staged corpus at start: a left-over unpack, a free or held old
// corpus, one that is no database, and the in-use probe on real SQLite
// connections. Waits go through the install seam, so nothing here sleeps.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "corpus/corpus_install.h"
#include "dicts/published_corpus.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using DictManagement::settleCorpusFiles;
using std::chrono::milliseconds;
using velra_test::TempDir;

// The plain CREATE TABLE throws if the file already has a marker table, so each path can be
// written only once per test.
void writeCorpus(const std::string& path, const std::string& marker) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE marker(text TEXT)");
  SQLite::Statement insert(db, "INSERT INTO marker VALUES (?)");
  insert.bind(1, marker);
  insert.exec();
}

// Returns the first row only. After holdInWal() has added 'held', the original marker is still the
// one read.
std::string markerOf(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT text FROM marker").getString();
}

// A second connection that keeps the corpus open in write-ahead mode.
std::unique_ptr<SQLite::Database> holdInWal(const std::string& path) {
  // The returned pointer is the hold: the corpus stays in use until it is reset or destroyed. The
  // insert is needed as well as the mode change, since it puts a committed row into the -wal file.
  auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
  db->exec("PRAGMA journal_mode=WAL;");
  db->exec("INSERT INTO marker VALUES ('held')");
  return db;
}

// Replaces the install code's sleep with a counter for the length of a scope. onSleep lets a test
// change the world in the middle of a wait. The installed lambda keeps this, so the object must
// stay in place until its destructor puts the saved function back.
struct SleepCounter {
  int calls = 0;
  std::function<void()> onSleep;
  std::function<void(milliseconds)> saved;
  SleepCounter() {
    auto& seams = DictManagement::detail::corpusInstallSeams();
    saved = seams.sleep;
    seams.sleep = [this](milliseconds) {
      ++calls;
      if (onSleep) onSleep();
    };
  }
  ~SleepCounter() { DictManagement::detail::corpusInstallSeams().sleep = saved; }
};

TEST(CorpusSettle, NothingStagedOnlyRemovesAnUnfinishedUnpack) {
  TempDir dir;
  const std::string corpus = dir.file("corpus.db3");
  writeCorpus(corpus, "old");
  // 3 * 1048576 / 2 is 1572864 bytes, which the log line reports as 1.5 MB.
  velra_test::writeFile(corpus + ".part", std::string(3 * 1048576 / 2, 'x'));
  tinylog::Capture log;
  const auto result = settleCorpusFiles(corpus, milliseconds(0));
  EXPECT_FALSE(result.pending);
  EXPECT_FALSE(result.installed);
  EXPECT_TRUE(result.message.empty());
  EXPECT_FALSE(fs::exists(corpus + ".part"));
  EXPECT_EQ(markerOf(corpus), "old");
  EXPECT_TRUE(log.contains("Corpus: removed an unfinished unpack, 1.5 MB\n"));
}

TEST(CorpusSettle, FreeCorpusIsReplacedWithoutWaiting) {
  TempDir dir;
  const std::string corpus = dir.file("corpus.db3");
  writeCorpus(corpus, "old");
  // A log left from the old corpus must go with it, or SQLite would find it beside the new file
  // under the same name.
  velra_test::writeFile(corpus + "-wal", "stale");
  writeCorpus(DictManagement::pendingCorpusPath(corpus), "new");
  SleepCounter sleeps;
  tinylog::Capture log;
  // A deadline of zero still allows the first attempt, so a free corpus is replaced without any
  // sleep.
  const auto result = settleCorpusFiles(corpus, milliseconds(0));
  EXPECT_TRUE(result.pending);
  EXPECT_TRUE(result.installed);
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(sleeps.calls, 0);
  EXPECT_EQ(markerOf(corpus), "new");
  EXPECT_FALSE(fs::exists(corpus + ".pending"));
  EXPECT_FALSE(fs::exists(corpus + "-wal"));
  EXPECT_TRUE(log.contains("Corpus install: the staged corpus is now " + corpus + "\n"));
}

TEST(CorpusSettle, StagedCorpusWithoutOldOneOrOverANonDatabaseIsInstalled) {
  // The first pass has no old corpus at all. The second has 4096 bytes without a SQLite header:
  // the probe's failure to read them must not count as the file being in use, or the staged corpus
  // could never replace it.
  for (const bool garbage : {false, true}) {
    TempDir dir;
    const std::string corpus = dir.file("corpus.db3");
    if (garbage) velra_test::writeFile(corpus, std::string(4096, '\x7f'));
    writeCorpus(corpus + ".pending", "new");
    const auto result = settleCorpusFiles(corpus, milliseconds(0));
    EXPECT_TRUE(result.installed) << garbage;
    EXPECT_EQ(markerOf(corpus), "new") << garbage;
  }
}

TEST(CorpusSettle, CorpusHeldPastTheDeadlineKeepsTheStagedFile) {
  TempDir dir;
  const std::string corpus = dir.file("corpus.db3");
  writeCorpus(corpus, "old");
  writeCorpus(corpus + ".pending", "new");
  auto holder = holdInWal(corpus);
  tinylog::Capture log;
  // With no time to wait, the first failed attempt is final.
  const auto result = settleCorpusFiles(corpus, milliseconds(0));
  EXPECT_TRUE(result.pending);
  EXPECT_FALSE(result.installed);
  EXPECT_EQ(result.message, "Could not replace the old corpus: " + corpus +
                                " is still in use. The download is kept and is installed at the next start.");
  EXPECT_TRUE(fs::exists(corpus + ".pending"));
  EXPECT_TRUE(fs::exists(corpus + "-wal"));  // the holder's log is left alone
  // Both rows, 'old' and 'held', are still readable, so the refused install did not damage the
  // open database.
  EXPECT_EQ(holder->execAndGet("SELECT count(*) FROM marker").getInt(), 2);
  EXPECT_TRUE(log.contains("Corpus install: " + result.message + "\n"));
}

TEST(CorpusSettle, CorpusReleasedWhileWaitingIsReplaced) {
  TempDir dir;
  const std::string corpus = dir.file("corpus.db3");
  writeCorpus(corpus, "old");
  writeCorpus(corpus + ".pending", "new");
  auto holder = holdInWal(corpus);
  SleepCounter sleeps;
  // The first sleep closes the holder, so the next attempt finds the corpus free. One call proves
  // that the wait ends on release instead of using up its 60000 ms.
  sleeps.onSleep = [&] { holder.reset(); };
  const auto result = settleCorpusFiles(corpus, milliseconds(60000));
  EXPECT_TRUE(result.installed);
  EXPECT_EQ(sleeps.calls, 1);
  EXPECT_EQ(markerOf(corpus), "new");
}

TEST(CorpusSettle, PendingPathIsTheCorpusPathWithItsSuffix) {
  // The suffix is appended as plain text, even to an empty path.
  EXPECT_EQ(DictManagement::pendingCorpusPath(""), ".pending");
  EXPECT_EQ(DictManagement::pendingCorpusPath("/a/corpus.db3"), "/a/corpus.db3.pending");
}

TEST(CorpusInUseProbe, TellsAHeldCorpusFromAFreeOne) {
  TempDir dir;
  const std::string corpus = dir.file("corpus.db3");
  // An empty answer means free; a held corpus gives a non-empty text.
  EXPECT_TRUE(DictManagement::detail::corpusInUse(corpus).empty());  // absent
  writeCorpus(corpus, "old");
  EXPECT_TRUE(DictManagement::detail::corpusInUse(corpus).empty());
  {
    auto holder = holdInWal(corpus);
    EXPECT_FALSE(DictManagement::detail::corpusInUse(corpus).empty());
  }
  {
    SQLite::Database reader(corpus, SQLite::OPEN_READWRITE);
    // This hold is a lock, where the previous one was merely an open write-ahead connection. Both
    // must be noticed.
    reader.exec("BEGIN EXCLUSIVE;");
    EXPECT_FALSE(DictManagement::detail::corpusInUse(corpus).empty());
    reader.exec("COMMIT;");
  }
  // The file is still in write-ahead mode after holdInWal(), so this also shows that the mode
  // alone is not taken for use.
  EXPECT_TRUE(DictManagement::detail::corpusInUse(corpus).empty());
}

}  // namespace
