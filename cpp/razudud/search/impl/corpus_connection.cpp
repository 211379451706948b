/*
 * Folds a null corpus and a missing connection into one test; the returned shared_ptr keeps the
 * database alive while the caller uses it.
 */
#include "razudud/search/impl/corpus_connection.h"

#include <SQLiteCpp/Exception.h>

#include "corpus/corpus_base.h"

namespace Search {

std::shared_ptr<SQLite::Database> connectionOf(const Razudud::CorpusBase* corpus) {
  std::shared_ptr<SQLite::Database> db = corpus ? corpus->database() : nullptr;
  if (!db) throw SQLite::Exception("the corpus has no database connection");
  return db;
}

}  // namespace Search
