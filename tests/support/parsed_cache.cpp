/*
 * Keeps parsed data in SQLite files that later runs can reuse. parsedCache names the file after
 * the source's path and version, returns it at once if it exists, and otherwise takes a file lock,
 * drops outdated files and has the caller's function fill a new one. Callers then read it through
 * openParsedCache, or move rows into another database with copyWholeTable, or with a RowCopier
 * when rows are picked by a parameter. What holds it together is that a finished cache appears
 * under its final name by a rename, so existence means complete.
 */
#include "support/parsed_cache.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "corpus/corpus_open.h"

namespace velra_test {

namespace {

namespace fs = std::filesystem;

// <prefix>-<the source's path>-<its size, time and layout>.db3: a source
// that changes gets a new file, and the old one of that path goes.
struct CacheName {
  std::string ofSource;  // the name up to the second key
  fs::path file;
};

CacheName cacheFileFor(const std::string& prefix, const std::string& source, const std::string& layout) {
  // Resolves links and relative parts, so different spellings of one path share a cache; throws
  // when the source does not exist.
  const fs::path real = fs::canonical(source);
  const auto stamp = fs::last_write_time(real).time_since_epoch().count();
  std::string version = std::to_string(fs::file_size(real)) + '\n' + std::to_string(stamp);
  if (!layout.empty()) version += '\n' + layout;
  char name[96];
  // The full name is the prefix plus 38 characters (two dashes, two 16-digit keys, ".db3"), so 96
  // bytes with the final zero hold a prefix of up to 57.
  std::snprintf(name, sizeof name, "%s-%016zx-", prefix.c_str(), std::hash<std::string>{}(real.string()));
  const std::string ofSource = name;
  std::snprintf(name, sizeof name, "%s%016zx.db3", ofSource.c_str(), std::hash<std::string>{}(version));
  return {ofSource, fs::path(VELRA_TEST_CACHE_DIR) / name};
}

// Named <prefix>-<one key>.db3 when the key did not yet name the path apart.
bool olderNaming(const std::string& file, const std::string& prefix) {
  // The min keeps substr from throwing on a name shorter than the prefix.
  const std::string_view rest = std::string_view(file).substr(std::min(file.size(), prefix.size() + 1));
  // With prefix "p", "p-0123456789abcdef.db3" matches; a present-day name has a dash, not ".db3",
  // after the 16 digits and does not.
  return file.starts_with(prefix + "-") && rest.size() >= 20 && rest.substr(16, 4) == ".db3" &&
         rest.substr(0, 16).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The caches of earlier versions of the source, and what their builds left.
void removeEarlierVersions(const CacheName& name, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(name.file.parent_path(), ec)) {
    const std::string file = entry.path().filename().string();
    // Names that begin with the current file name are kept, because the lock file this process
    // holds is one of them: deleting it would let another process lock a fresh file and build at
    // the same time.
    if ((file.starts_with(name.ofSource) && !file.starts_with(name.file.filename().string())) ||
        olderNaming(file, prefix))
      fs::remove(entry.path(), ec);
  }
}

// Fills a file with the process id in its name and renames it at the end, so a build that fails or
// is killed never leaves a partial file under the cache's name.
void buildCache(const fs::path& cache, const std::function<void(SQLite::Database&)>& build) {
  const std::string partial = cache.string() + ".tmp." + std::to_string(::getpid());
  try {
    SQLite::Database db(partial, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Neither journal nor syncing is needed: a failed build is thrown away, not recovered.
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    build(db);
  } catch (...) {
    // Unwinding has already closed db here, as the end of the try block does before the rename
    // below.
    fs::remove(partial);
    throw;
  }
  fs::rename(partial, cache);
}

// One mark per comma-separated column: "a, b, c" gives "?, ?, ?". A comma inside an expression
// would count too, so pass plain column names.
std::string placeholders(const std::string& columns) {
  std::string marks = "?";
  for (char c : columns)
    if (c == ',') marks += ", ?";
  return marks;
}

}  // namespace

fs::path parsedCache(const std::string& prefix, const std::string& source, const std::string& layout,
                     const std::function<void(SQLite::Database&)>& build) {
  const CacheName name = cacheFileFor(prefix, source, layout);
  const fs::path& cache = name.file;
  // Needs no lock, since the file gets this name only when complete.
  if (fs::exists(cache)) return cache;
  fs::create_directories(cache.parent_path());
  // Concurrent tests wait for the first one's parse instead of repeating it.
  const std::string lockPath = cache.string() + ".lock";
  // The lock belongs to the open descriptor, so close-on-exec keeps a program started during the
  // build from holding it on after the close below.
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    throw std::runtime_error("cannot lock " + lockPath);
  }
  try {
    // Checked again under the lock: a process that waited finds the file the first one built.
    if (!fs::exists(cache)) {
      removeEarlierVersions(name, prefix);
      buildCache(cache, build);
    }
  } catch (...) {
    ::close(lock);
    throw;
  }
  ::close(lock);
  return cache;
}

SQLite::Database openParsedCache(const fs::path& cache) {
  // OPEN_URI makes SQLite read the parameter in the name instead of taking it as part of a file
  // name.
  return SQLite::Database(Razudud::fileUri(cache.string(), "immutable=1"), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
}

namespace {

// The caller owns the statement returned and must finalize it.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
  }
  return stmt;
}

void check(bool ok, sqlite3_stmt* stmt) {
  if (!ok) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

}  // namespace

// `where` goes straight after the table name, so it must start with a space and carry its keyword,
// as in " WHERE id = ?".
RowCopier::RowCopier(SQLite::Database& from, SQLite::Database& to, const std::string& table,
                     const std::string& columns, const std::string& where)
    : select_(prepare(from.getHandle(), "SELECT " + columns + " FROM " + table + where + " ORDER BY rowid"),
              sqlite3_finalize),
      insert_(prepare(to.getHandle(),
                      "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders(columns) + ")"),
              sqlite3_finalize) {}

std::size_t RowCopier::copy(sqlite3_int64 parameter) {
  // Lets one copier run again with another parameter. A reset keeps bindings, so a later call with
  // 0 still uses the last one bound.
  sqlite3_reset(select_.get());
  std::size_t rows = 0;
  if (parameter) sqlite3_bind_int64(select_.get(), 1, parameter);
  int rc;
  while ((rc = sqlite3_step(select_.get())) == SQLITE_ROW) {
    // Columns count from 0 and parameters from 1. Binding the value itself keeps its SQLite type.
    for (int i = 0; i < sqlite3_column_count(select_.get()); ++i)
      sqlite3_bind_value(insert_.get(), i + 1, sqlite3_column_value(select_.get(), i));
    check(sqlite3_step(insert_.get()) == SQLITE_DONE, insert_.get());
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(insert_.get());
    ++rows;
  }
  // The loop also ends on an error, which must not pass for the end of the rows.
  check(rc == SQLITE_DONE, select_.get());
  return rows;
}

std::size_t copyWholeTable(const fs::path& from, SQLite::Database& to, const std::string& table,
                           const std::string& columns) {
  // Autocommit is off inside a transaction, and SQLite will not detach a database that an open
  // transaction has read.
  if (sqlite3_get_autocommit(to.getHandle()) == 0) {
    SQLite::Database source = openParsedCache(from);
    return RowCopier(source, to, table, columns).copy();
  }
  SQLite::Statement attach(to, "ATTACH DATABASE ? AS parsed_cache");
  attach.bind(1, from.string());
  attach.exec();
  std::size_t rows = 0;
  try {
    // Both databases have a table of this name, hence the "main." and "parsed_cache." in front.
    rows = static_cast<std::size_t>(to.exec("INSERT INTO main." + table + " (" + columns + ") SELECT " + columns +
                                            " FROM parsed_cache." + table + " ORDER BY rowid"));
  } catch (...) {
    // Detached on failure too, so the name is free for the next call on this connection.
    to.exec("DETACH DATABASE parsed_cache");
    throw;
  }
  to.exec("DETACH DATABASE parsed_cache");
  return rows;
}

}  // namespace velra_test
