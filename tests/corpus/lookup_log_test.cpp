/*
 * Runs the lookup log against a real SQLite file in a settings directory made anew for each test,
 * with g_now as its clock. Lookups enter through record(), which applies the repeat rule, or
 * through seed(), which writes rows directly with any time or context. The answers of recent(),
 * mostLookedUp() and stats() are then compared with those rows. A LookupLog has to exist before
 * the first seed(), because seed() neither creates the file nor the table.
 */
#include "corpus/lookup_log.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "corpus/lookup_log_clock.h"
#include "settings/paths.h"
#include "support/child_process.h"
#include "support/settings_env.h"
#include "tinylog/tinylog.h"

namespace {

using Notes::LookupEntry;
using Notes::LookupLog;

// Shared by the whole process and not reset by the fixture: the repeat test leaves it 601 s later.
// Tests that use it therefore state times as offsets from it, not as fixed numbers.
std::int64_t g_now = 1767600000;  // 2026-01-05 08:00 UTC
std::int64_t fixedClock() { return g_now; }

// Flattens each entry to "word count lastAt", so one comparison covers order and all three values,
// and a failure prints them readably.
std::vector<std::string> rendered(const std::vector<LookupEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.word + " " + std::to_string(e.count) + " " + std::to_string(e.lastAt));
  return out;
}

class LookupLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite can create a database file but not the folder above it.
    std::filesystem::create_directories(env.dir.path() / "user");
    Notes::detail::setLookupLogClock(&fixedClock);
  }
  void TearDown() override { Notes::detail::setLookupLogClock(nullptr); }

  // Lookups seeded as rows, as earlier sessions left them.
  void seed(const std::string& word, std::int64_t at, const char* context = "") {
    SQLite::Database raw(Settings::getUserDatabasePath(), SQLite::OPEN_READWRITE);
    // Bypasses record(), so the same word can be stored at close or future times.
    SQLite::Statement insert(raw, "INSERT INTO lookup_log (word, context, at) VALUES (?, ?, ?)");
    insert.bind(1, word);
    // An unbound parameter is inserted as NULL, which is how a null context reaches the table.
    if (context) insert.bind(2, context);
    insert.bind(3, at);
    insert.exec();
  }

  velra_test::SettingsEnv env;
};

TEST_F(LookupLogTest, RepeatsWithinTenMinutesAreNotRecorded) {
  LookupLog log;
  struct Case {
    std::int64_t at;
    const char* word;
    bool recorded;
  };
  // The limit is measured per word from its last recorded lookup. 猫 is refused at 599 s and
  // accepted at 600 s; 犬, first seen at 1 s, is accepted again at 601 s. An empty word is refused.
  const Case cases[] = {
      {g_now, "猫", true},        {g_now + 1, "犬", true},     // another word is not affected
      {g_now + 599, "猫", false}, {g_now + 600, "猫", true},   // 600 s after the first
      {g_now + 601, "犬", true},  {g_now + 601, "", false},
  };
  for (const Case& c : cases) {
    g_now = c.at;
    EXPECT_EQ(log.record(c.word, "ctx"), c.recorded) << c.word << " at " << c.at;
  }
  EXPECT_EQ(log.stats("猫").count, 2);
  EXPECT_EQ(log.stats("").count, 0);
  // A latest lookup in the future also counts as a repeat.
  seed("鳥", g_now + 3600);
  // The elapsed time is -3600 s here, which is below 600.
  EXPECT_FALSE(log.record("鳥", ""));
}

TEST_F(LookupLogTest, RecentAndMostLookedUp) {
  LookupLog log;
  seed("a", 100);
  seed("b", 200);
  seed("a", 300);
  seed("b", 400);
  seed("a", 500);
  seed("b", 600);  // a and b three times each; b last
  seed("c", 700);
  // Each row is its own entry with count 1, newest first, so repeated words are not merged.
  EXPECT_EQ(rendered(log.recent(3)), (std::vector<std::string>{"c 1 700", "b 1 600", "a 1 500"}));
  EXPECT_EQ(log.recent(100).size(), 7u);
  // Equal counts are ordered by the later last lookup: b (600) comes before a (500).
  EXPECT_EQ(rendered(log.mostLookedUp(100)), (std::vector<std::string>{"b 3 600", "a 3 500", "c 1 700"}));
  EXPECT_EQ(rendered(log.mostLookedUp(1)), std::vector<std::string>{"b 3 600"});
  // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
  // an int.
  for (int n : {0, -1, -2147483647 - 1}) {
    EXPECT_TRUE(log.recent(n).empty()) << n;
    EXPECT_TRUE(log.mostLookedUp(n).empty()) << n;
  }
}

TEST_F(LookupLogTest, StatsOfAWord) {
  LookupLog log;
  EXPECT_TRUE(log.record("水", ""));
  SQLite::Database raw(Settings::getUserDatabasePath());
  // An empty context must be stored as empty text, not as NULL.
  EXPECT_EQ(raw.execAndGet("SELECT typeof(context) FROM lookup_log").getString(), "text");
  Notes::LookupStats s = log.stats("水");
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.days, 1);
  EXPECT_EQ(s.firstAt, g_now);
  EXPECT_EQ(s.lastAt, g_now);
  EXPECT_EQ(s.lastContext, "");

  seed("水", g_now - 86400 * 3, "old");
  seed("水", g_now + 60, nullptr);  // the latest, with a NULL context
  s = log.stats("水");
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.firstAt, g_now - 86400 * 3);
  EXPECT_EQ(s.lastAt, g_now + 60);
  // The NULL belongs to the latest row, so the result is empty and does not fall back to "old".
  EXPECT_EQ(s.lastContext, "");
  seed("水", g_now + 120, "今日");
  EXPECT_EQ(log.stats("水").lastContext, "今日");

  s = log.stats("火");
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.days, 0);
  EXPECT_EQ(s.firstAt, 0);
  EXPECT_EQ(s.lastAt, 0);
  EXPECT_EQ(s.lastContext, "");
}

// Lookups at 22:00 and at 02:00 the next day, Japan time: two dates there,
// one in UTC (13:00 and 17:00 on 2026-01-05).
TEST_F(LookupLogTest, DaysFollowTheLocalCalendar) {
  {
    LookupLog log;  // creates the table
  }
  seed("桜", 1767618000);  // 2026-01-05 13:00 UTC
  seed("桜", 1767632400);  // 2026-01-05 17:00 UTC
  struct Case {
    const char* tz;
    int days;
  };
  // POSIX zone strings count westward, so JST-9 means nine hours ahead of UTC.
  for (const Case c : {Case{"JST-9", 2}, Case{"UTC0", 1}}) {
    const int days = velra_test::runInChild([&] {
      // Set in the child so that the zone of the test process stays as it was.
      setenv("TZ", c.tz, 1);
      tzset();
      LookupLog log;
      return log.stats("桜").days;
    });
    EXPECT_EQ(days, c.days) << c.tz;
  }
}

// The database path is a folder: one line, then answers without storage.
TEST_F(LookupLogTest, WithoutStorageEveryCallAnswersEmpty) {
  std::filesystem::create_directories(Settings::getUserDatabasePath());
  // Must exist before the log, whose constructor already tries to open the storage.
  tinylog::Capture capture;
  LookupLog log;
  EXPECT_FALSE(log.record("猫", ""));
  EXPECT_TRUE(log.recent(5).empty());
  EXPECT_TRUE(log.mostLookedUp(5).empty());
  EXPECT_EQ(log.stats("猫").count, 0);
  // Four calls follow the failed open, yet the failure is logged once.
  ASSERT_EQ(capture.texts().size(), 1u);
  EXPECT_TRUE(capture.texts()[0].starts_with("LookupLog: storage unavailable: ")) << capture.texts()[0];
  EXPECT_TRUE(capture.texts()[0].ends_with("\n"));
}

// Another connection holds the write lock for a while: the lookup waits.
TEST_F(LookupLogTest, RecordWaitsForAnotherWritersLock) {
  LookupLog log;
  SQLite::Database other(Settings::getUserDatabasePath(), SQLite::OPEN_READWRITE);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first write.
  other.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.exec("COMMIT");
  });
  EXPECT_TRUE(log.record("猫", ""));
  release.join();
  EXPECT_EQ(log.stats("猫").count, 1);
}

// The study lists and the log share one file; each keeps its own tables.
TEST_F(LookupLogTest, SharesTheUserDatabaseWithoutTouchingOtherTables) {
  {
    SQLite::Database raw(Settings::getUserDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE WordList (ID INTEGER PRIMARY KEY, jmid TEXT, USERID INTEGER);"
             "INSERT INTO WordList VALUES (1, '5', 1);");
  }
  LookupLog log;
  EXPECT_TRUE(log.record("猫", ""));
  LookupLog second;  // reopening keeps the rows
  EXPECT_EQ(second.stats("猫").count, 1);
  SQLite::Database raw(Settings::getUserDatabasePath());
  EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM WordList").getInt(), 1);
  // The journal mode is stored in the file, so this new connection sees what the log set.
  EXPECT_EQ(raw.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

}  // namespace
