// Large real sources parsed once per build tree: the first test to ask
// writes the parsed rows into a database beside the build, under a lock, and
// every later one copies rows out of it.
#pragma once

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velra_test {

// Sources smaller than this parse quickly and are read as they are.
inline constexpr std::uintmax_t kCachedFromBytes = 1 << 20;

// The cache database `prefix`-<key>.db3 of `source`, whose key is the
// source's real path, size and time and `layout` (a text to change when
// the cache's tables change). `build` fills a new database at the path it is
// given; the file takes its place only when `build` returns.
std::filesystem::path parsedCache(const std::string& prefix, const std::string& source, const std::string& layout,
                                  const std::function<void(SQLite::Database&)>& build);

// The cache read as a file nobody changes (it never does once in place):
// no locks and no journal checks at each statement.
SQLite::Database openParsedCache(const std::filesystem::path& cache);

// Copies rows of one table from `from` to `to`: the columns named (comma
// separated), in rowid order, picked by `where` with one bound parameter.
class RowCopier {
 public:
  RowCopier(SQLite::Database& from, SQLite::Database& to, const std::string& table, const std::string& columns,
            const std::string& where = "");

  // Copies the rows `where` picks with `parameter` bound (none bound at 0);
  // returns how many.
  std::size_t copy(sqlite3_int64 parameter = 0);

 private:
  using Stmt = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
  Stmt select_, insert_;
};

// Copies every row of `table` (the columns named) from the database file
// `from` into `to`, in rowid order, inside SQLite: ATTACH when `to` has no
// open transaction, row by row when it has. Returns the rows copied.
std::size_t copyWholeTable(const std::filesystem::path& from, SQLite::Database& to, const std::string& table,
                    const std::string& columns);

}  // namespace velra_test
