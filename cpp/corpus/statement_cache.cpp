#include "corpus/statement_cache.h"

SQLite::Statement& StatementCache::acquire(SQLite::Database& db, const char* sql) {
  auto found = statements.find(sql);
  if (found != statements.end()) {
    // The last step's error was reported where it happened; a reset must
    // not raise it a second time.
    found->second->tryReset();
    found->second->clearBindings();
    return *found->second;
  }
  auto statement = std::make_unique<SQLite::Statement>(db, sql);
  return *statements.emplace(sql, std::move(statement)).first->second;
}
