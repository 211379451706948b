// Search::AbsentTexts: answers "no row has this text" for one text column
// without a query, once enough queries have missed to pay for it. It keeps
// the sorted hashes of every value of the column, read in one pass; a text
// whose hash is among them is still asked of the corpus.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Search {

class AbsentTexts {
 public:
  // valuesSql selects the column's values.
  explicit AbsentTexts(const char* valuesSql) : valuesSql(valuesSql) {}

  // Misses counted before the values are read: a process that asks a few
  // words never pays for the pass.
  static constexpr std::size_t kMissesBeforeLoad = 4096;
  // True when no row can hold text; asks the connection's data version
  // first, so a text another connection added is never answered absent.
  // Within a DataVersionScope the version is asked once.
  bool surelyAbsent(SQLite::Database& db, std::string_view text);
  // A query found no row for a text.
  void countMiss(SQLite::Database& db);

 private:
  static std::uint64_t hashOf(std::string_view text);
  void indexBuckets();
  bool holds(std::uint64_t hash) const;
  void load(SQLite::Database& db);
  bool fileChanged(SQLite::Database& db);
  std::int64_t dataVersionOf(SQLite::Database& db);
  // The version the open DataVersionScope knows, else asked.
  std::int64_t currentVersionOf(SQLite::Database& db);

  const char* valuesSql;
  std::size_t misses = 0;
  bool loaded = false;
  bool unusable = false;  // the pass failed: every text is asked of the corpus
  std::int64_t dataVersion = 0;
  // "PRAGMA data_version", prepared once for the connection it was asked on.
  std::unique_ptr<SQLite::Statement> versionQuery;
  const SQLite::Database* versionQueryDb = nullptr;
  std::vector<std::uint64_t> hashes;  // sorted, each once
  // Where the hashes of each value of their top bits start, and one past.
  std::vector<std::uint32_t> bucketStarts;
  int bucketShift = 63;
};

}  // namespace Search
