// StatementCache: the prepared statements of one search implementation,
// keyed by the address of their SQL constant (one pointer hash per lookup).
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <unordered_map>

class StatementCache {
 public:
  // The statement of this SQL constant, reset and with its bindings
  // cleared; valid until the next acquire of the same constant. Preparing
  // errors propagate and cache nothing.
  SQLite::Statement& acquire(SQLite::Database& db, const char* sql);

 private:
  std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> statements;
};
