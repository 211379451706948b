// Razudud::ConnectionHold: a maintenance statement and the reading of its
// error text as one step on a connection that other threads share.
#pragma once

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace Razudud {

// SQLite keeps one error text per connection and SQLiteCpp reads it after the
// call returns; between the two another thread's statement may replace or
// free it. Holding the connection's own (recursive) mutex for the whole step
// keeps the text the step's own. Without a mutex (not serialized) it is a
// no-op.
class ConnectionHold {
 public:
  explicit ConnectionHold(SQLite::Database& db) : mutex_(sqlite3_db_mutex(db.getHandle())) {
    sqlite3_mutex_enter(mutex_);
  }
  ~ConnectionHold() { sqlite3_mutex_leave(mutex_); }
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

}  // namespace Razudud
