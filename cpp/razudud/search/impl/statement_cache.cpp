/*
 * Prepares a statement the first time its SQL is asked for and hands out the same object
 * afterwards.
 */
#include "razudud/search/impl/statement_cache.h"

SQLite::Statement& StatementCache::acquire(SQLite::Database& db, const char* sql) {
  auto found = statements.find(sql);
  if (found != statements.end()) {
    // Stepping state and parameters survive from the last use, so both are cleared before reuse.
    found->second->reset();
    found->second->clearBindings();
    return *found->second;
  }
  auto statement = std::make_unique<SQLite::Statement>(db, sql);
  return *statements.emplace(sql, std::move(statement)).first->second;
}
