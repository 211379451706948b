// The statements of one compile kept by their text: a compiler that builds
// a statement per row kind prepares each text once and reuses it, reset and
// with its bindings cleared, for every row.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <memory>
#include <string>

class KeptStatements {
 public:
  // The statement of sql on db, ready for binding; prepared on first use.
  SQLite::Statement& operator()(SQLite::Database& db, std::string const& sql) {
    auto& kept = statements_[sql];
    if (!kept) kept = std::make_unique<SQLite::Statement>(db, sql);
    kept->reset();
    kept->clearBindings();
    return *kept;
  }
  void clear() { statements_.clear(); }

 private:
  std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};
