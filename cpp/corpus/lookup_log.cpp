/*
 * Keeps a history of looked-up words in the user database and answers questions about it: recent
 * words, most frequent words and figures for one word. The constructor opens the storage, and the
 * public calls go through Impl::usable(), which opens again only after a lock stopped the earlier
 * try. Statements come from one cache per log and are reset by a guard when their scope ends. An
 * SQLite error while a statement runs is logged and turned into false or whatever was gathered so
 * far.
 */
#include "corpus/lookup_log.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <chrono>

#include "corpus/lookup_log_clock.h"
#include "corpus/statement_cache.h"
#include "corpus/user_database.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace Notes {
namespace {

constexpr const char* kPragmas =
    "PRAGMA main.journal_mode=WAL;PRAGMA wal_autocheckpoint=1000;PRAGMA main.temp_store=MEMORY;";
// Run at every successful open, so each statement must tolerate a table and indexes that already
// exist.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS lookup_log (  ID INTEGER PRIMARY KEY AUTOINCREMENT,  word TEXT NOT NULL,  "
    "context TEXT,  at INTEGER NOT NULL);CREATE INDEX IF NOT EXISTS idx_lookup_word ON lookup_log(word);"
    "CREATE INDEX IF NOT EXISTS idx_lookup_at ON lookup_log(at);";
constexpr const char* kLatest = "SELECT MAX(at) FROM lookup_log WHERE word=?;";
constexpr const char* kInsert = "INSERT INTO lookup_log (word, context, at) VALUES (?, ?, ?);";
// The constant 1 fills the count column, giving this query the same three columns as kMost;
// entries() reads both by position.
constexpr const char* kRecent = "SELECT word, 1, at FROM lookup_log ORDER BY at DESC LIMIT ?;";
constexpr const char* kMost =
    "SELECT word, COUNT(*) c, MAX(at) FROM lookup_log GROUP BY word ORDER BY c DESC, MAX(at) DESC LIMIT ?;";
// Days are counted in local time: lookups at 23:50 and 00:10 make two days.
constexpr const char* kStats =
    "SELECT COUNT(*), COUNT(DISTINCT date(at, 'unixepoch', 'localtime')), MIN(at), MAX(at) FROM lookup_log "
    "WHERE word=?;";
constexpr const char* kLastContext = "SELECT context FROM lookup_log WHERE word=? ORDER BY at DESC LIMIT 1;";

// In seconds, compared with "<": after a row at 1000, a lookup at 1599 is dropped and one at 1600
// is stored. Dropped lookups write nothing, so they do not extend the window.
constexpr std::int64_t kRepeatWindow = 600;

std::int64_t systemClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::atomic<detail::LookupClock> g_clock{&systemClock};

}  // namespace

namespace detail {
void setLookupLogClock(LookupClock clock) { g_clock.store(clock ? clock : &systemClock); }
}  // namespace detail

struct LookupLog::Impl {
  // Declared after the connection, so its statements are finalised first.
  std::shared_ptr<SQLite::Database> db;
  StatementCache statements;
  // The open met another connection's lock: the next call tries again.
  bool reopen = false;

  void open();
  // A failure other than a lock leaves reopen false, so later calls give up at once instead of
  // opening again.
  bool usable() {
    if (!db && reopen) open();
    return db != nullptr;
  }
  std::vector<LookupEntry> entries(const char* sql, std::int32_t n, const char* operation);
};

// The same file holds the study lists, which other connections write: the
// start-up waits for their locks like every later statement. A damaged file
// is left as it is, and the log works without storage.
void LookupLog::Impl::open() {
  const detail::UserDatabase opened =
      detail::openUserDatabase(Settings::getUserDatabasePath(), [](SQLite::Database& database) {
        database.exec(kPragmas);
        database.exec(kSchema);
      });
  db = opened.db;
  reopen = !db && opened.lockedOut;
  if (!db) VLOG_INFO("LookupLog: storage unavailable: {}\n", opened.error);
}

LookupLog::LookupLog() : impl_(std::make_unique<Impl>()) { impl_->open(); }

LookupLog::~LookupLog() = default;

bool LookupLog::record(const std::string& word, const std::string& context) {
  if (word.empty() || !impl_->usable()) return false;
  try {
    // Read once, so the repeat test and the stored row use the same moment.
    const std::int64_t now = g_clock.load()();
    {
      // The inner block resets this read before the insert starts. MAX(at) yields a row even for a
      // new word, holding NULL, hence the isNull test.
      SQLite::Statement& latest = impl_->statements.acquire(*impl_->db, kLatest);
      ResetAfterUse reset(latest);
      latest.bind(1, word);
      if (latest.executeStep() && !latest.getColumn(0).isNull() &&
          now - latest.getColumn(0).getInt64() < kRepeatWindow)
        return false;
    }
    SQLite::Statement& insert = impl_->statements.acquire(*impl_->db, kInsert);
    ResetAfterUse reset(insert);
    insert.bind(1, word);
    insert.bind(2, context);
    insert.bind(3, now);
    insert.exec();
    return true;
  } catch (const SQLite::Exception& e) {
    VLOG_INFO("LookupLog::record: {}\n", e.what());
    return false;
  }
}

std::vector<LookupEntry> LookupLog::Impl::entries(const char* sql, std::int32_t n, const char* operation) {
  std::vector<LookupEntry> found;
  // SQLite takes a negative LIMIT as no limit, so n must be stopped here.
  if (n <= 0 || !usable()) return found;
  try {
    SQLite::Statement& query = statements.acquire(*db, sql);
    ResetAfterUse reset(query);
    query.bind(1, static_cast<std::int64_t>(n));
    while (query.executeStep())
      found.push_back({query.getColumn(0).getString(), query.getColumn(1).getInt(), query.getColumn(2).getInt64()});
  } catch (const SQLite::Exception& e) {
    VLOG_INFO("LookupLog::{}: {}\n", operation, e.what());
  }
  // After an error part-way this still holds the rows read before it.
  return found;
}

std::vector<LookupEntry> LookupLog::recent(std::int32_t n) const { return impl_->entries(kRecent, n, "recent"); }

std::vector<LookupEntry> LookupLog::mostLookedUp(std::int32_t n) const {
  return impl_->entries(kMost, n, "mostLookedUp");
}

LookupStats LookupLog::stats(const std::string& word) const {
  LookupStats result;
  if (word.empty() || !impl_->usable()) return result;
  try {
    {
      SQLite::Statement& figures = impl_->statements.acquire(*impl_->db, kStats);
      ResetAfterUse reset(figures);
      figures.bind(1, word);
      // An aggregate without GROUP BY returns a row even when nothing matches; a count of 0 leaves
      // the default result.
      if (!figures.executeStep() || figures.getColumn(0).getInt() < 1) return result;
      result.count = figures.getColumn(0).getInt();
      result.days = figures.getColumn(1).getInt();
      result.firstAt = figures.getColumn(2).getInt64();
      result.lastAt = figures.getColumn(3).getInt64();
    }
    // Runs after the figures are stored, so an error here loses only the context.
    SQLite::Statement& context = impl_->statements.acquire(*impl_->db, kLastContext);
    ResetAfterUse reset(context);
    context.bind(1, word);
    if (context.executeStep()) result.lastContext = context.getColumn(0).getString();
  } catch (const SQLite::Exception& e) {
    VLOG_INFO("LookupLog::stats: {}\n", e.what());
  }
  return result;
}

}  // namespace Notes
