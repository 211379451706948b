// The connection a search runs its query on. A corpus without one counts as
// a database error, so every search answers it with its empty result.
#pragma once

#include <SQLiteCpp/Database.h>

#include <memory>

namespace Razudud {
class CorpusBase;
}

namespace Search {

// The corpus's shared connection; throws SQLite::Exception when the corpus
// is null or has no connection.
std::shared_ptr<SQLite::Database> connectionOf(const Razudud::CorpusBase* corpus);

}  // namespace Search
