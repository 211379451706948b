#include "dicts/sqlite_pragma_tuner.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

const char* kNames[] = {"journal_mode", "synchronous", "temp_store", "locking_mode", "cache_size",
                        "wal_autocheckpoint"};

// Values are read as text, so numeric and named settings fit one map and two snapshots compare
// with ==.
std::map<std::string, std::string> pragmas(SQLite::Database& db) {
  std::map<std::string, std::string> values;
  for (const char* name : kNames) values[name] = db.execAndGet(std::string("PRAGMA ") + name).getString();
  return values;
}

TEST(SqlitePragmaTuner, BulkValuesWhileAliveOldOnesAfter) {
  velra_test::TempDir dir;
  SQLite::Database db(dir.file("t.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=wal");
  const auto before = pragmas(db);
  {
    SqlitePragmaTuner tuner(db);
    const std::map<std::string, std::string> bulk = {
        {"journal_mode", "memory"}, {"synchronous", "0"}, {"temp_store", "2"},
        {"locking_mode", "exclusive"}, {"cache_size", "-32768"}, {"wal_autocheckpoint", "0"}};
    EXPECT_EQ(pragmas(db), bulk);
  }
  EXPECT_EQ(pragmas(db), before);
}

// The compiler's connection stays open through the merge: after the tuner
// another connection must read the file.
TEST(SqlitePragmaTuner, LeavesNoExclusiveLockOnAWalConnection) {
  velra_test::TempDir dir;
  const std::string path = dir.file("t.db");
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=wal; CREATE TABLE t(x)");
  {
    SqlitePragmaTuner tuner(db);
    SQLite::Transaction load(db);
    db.exec("INSERT INTO t VALUES (1), (2)");
    load.commit();
  }
  // SQLite gives up an exclusive lock only at the next file access after locking_mode returns to
  // normal; this insert is such an access at the latest, and it brings the count to 3.
  db.exec("INSERT INTO t VALUES (3)");
  SQLite::Database other(path, SQLite::OPEN_READONLY);
  EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM t").getInt(), 3);
}

TEST(SqlitePragmaTuner, FetchOfAPragmaWithoutARowIsEmpty) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
  SqlitePragmaTuner tuner(db);
  EXPECT_EQ(tuner.fetch("index_list(missing)"), "");
  EXPECT_EQ(tuner.fetch("cache_size"), "-32768");
  tinylog::Capture capture;
  EXPECT_EQ(tuner.fetch("no such pragma("), "");
  EXPECT_TRUE(capture.contains("Failed to read PRAGMA no such pragma(: "));
}

TEST(SqlitePragmaTuner, RefusedChangeAndRefusedRestoreAreLoggedAndTheRestGoesOn) {
  velra_test::TempDir dir;
  SQLite::Database db(dir.file("t.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE t(x)");
  const std::string cacheBefore = db.execAndGet("PRAGMA cache_size").getString();
  tinylog::Capture capture;
  {
    // Declared before the tuner, so it is destroyed after it and the restore runs inside the
    // transaction too.
    SQLite::Transaction open(db);  // synchronous cannot change inside it
    SqlitePragmaTuner tuner(db);
    EXPECT_TRUE(capture.contains(
        "Failed to set PRAGMA synchronous: Safety level may not be changed inside a transaction\n"));
    EXPECT_EQ(db.execAndGet("PRAGMA cache_size").getString(), "-32768");
    EXPECT_EQ(db.execAndGet("PRAGMA synchronous").getInt(), 2);
  }
  EXPECT_EQ(db.execAndGet("PRAGMA cache_size").getString(), cacheBefore);

  capture.clear();
  // The optional lets the test end the tuner between BEGIN and ROLLBACK, after its changes were
  // made outside a transaction.
  std::optional<SqlitePragmaTuner> tuner(std::in_place, db);
  db.exec("BEGIN; INSERT INTO t VALUES (1)");
  tuner.reset();  // restores inside the open transaction
  db.exec("ROLLBACK");
  EXPECT_TRUE(capture.contains(
      "Failed to restore PRAGMA synchronous: Safety level may not be changed inside a transaction\n"));
  EXPECT_EQ(db.execAndGet("PRAGMA cache_size").getString(), cacheBefore);
  // The refused restore leaves the tuner's 0 in place, while cache_size above did go back.
  EXPECT_EQ(db.execAndGet("PRAGMA synchronous").getInt(), 0);
}

}  // namespace
