// StatementCache: prepared statements of one connection's user, keyed by
// the address of their SQL constant (one pointer hash per lookup).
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

// Resets a cached statement when the read ends, however it ends: a statement
// stepped once but not to its end would keep the connection's read snapshot
// open until its next use, hiding other connections' commits and holding
// back WAL checkpoints.
class ResetAfterUse {
 public:
  explicit ResetAfterUse(SQLite::Statement& statement) : statement(statement) {}
  ~ResetAfterUse() { statement.tryReset(); }
  ResetAfterUse(const ResetAfterUse&) = delete;
  ResetAfterUse& operator=(const ResetAfterUse&) = delete;

 private:
  SQLite::Statement& statement;
};
