// Index builds on the corpus connection sort through temporary files.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

namespace Razudud {

// The corpus connection keeps its temporary tables in memory, which serves
// queries; SQLite's sorter builds a large index much faster through
// temporary files (a third of the time on the whole corpus).
class SortOnFiles {
 public:
  explicit SortOnFiles(SQLite::Database& db) : db_(db) { db_.exec("PRAGMA temp_store=FILE;"); }
  ~SortOnFiles() {
    try {
      db_.exec("PRAGMA temp_store=MEMORY;");
    } catch (const SQLite::Exception&) {
      // The connection's next statement reports what is wrong with it.
    }
  }
  SortOnFiles(const SortOnFiles&) = delete;
  SortOnFiles& operator=(const SortOnFiles&) = delete;

 private:
  SQLite::Database& db_;
};

}  // namespace Razudud
