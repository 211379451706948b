#include "corpus/corpus_indexes.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include "corpus/connection_hold.h"
#include "corpus/corpus_access_point.h"
#include "corpus/corpus_open.h"
#include "corpus/english_text_index.h"
#include "corpus/sort_on_files.h"
#include "tinylog/tinylog.h"

namespace Razudud {

namespace {

// One statement whose failure (a missing table, a read-only file) is logged
// and does not stop the others.
void trySqlExec(SQLite::Database& db, const std::string& sql) {
  try {
    db.exec(sql);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("{}: skipped ({}): {}\n", "ensureIndexes", e.what(), sql);
  }
}

void execIgnoringErrors(SQLite::Database& db, const std::string& sql) {
  try {
    db.exec(sql);
  } catch (const SQLite::Exception&) {
    // An index that never existed or cannot be dropped changes nothing here.
  }
}

// Whether the index is there as the current schema defines it (as SQLite
// keeps the text of CREATE INDEX IF NOT EXISTS). The re-index after an update
// makes most of them so; dropping them would only build them again.
bool inCurrentForm(SQLite::Database& db, std::string_view name) {
  for (const IndexSpec& index : kStandardIndexes) {
    if (index.name != name) continue;
    try {
      SQLite::Statement find(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?;");
      find.bind(1, std::string(name));
      return find.executeStep() &&
             find.getColumn(0).getString() ==
                 fmt::format("CREATE INDEX {} ON {}({})", index.name, index.table, index.columns);
    } catch (const SQLite::Exception&) {
      return false;  // dropped and made again, as before
    }
  }
  return false;
}

void migrate(SQLite::Database& db, int version) {
  VLOG_DEBUG("ensureIndexes: migrating schema v{} → v{}\n", version, kCorpusSchemaVersion);
  if (version != 1) {
    for (std::string_view index : kIndexesBeforeVersion1)
      if (!inCurrentForm(db, index)) execIgnoringErrors(db, dropIndexSql(index));
  }
  for (std::string_view index : kIndexesBeforeVersion2) execIgnoringErrors(db, dropIndexSql(index));
  db.exec(fmt::format("PRAGMA user_version = {};", kCorpusSchemaVersion));
}

}  // namespace

std::string createIndexSql(const IndexSpec& index) {
  return fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}({});", index.name, index.table,
                     index.columns);
}

std::string dropIndexSql(std::string_view name) {
  return fmt::format("DROP INDEX IF EXISTS {};", name);
}

void CorpusAccessPoint::ensureIndexes() {
  if (!db_) return;
  const Maintenance maintenance(*this);
  SQLite::Database& db = *db_;
  // Other threads' statements neither read this step's errors nor join its
  // transactions.
  const ConnectionHold hold(db);
  if (openedReadOnly(db)) {
    VLOG_DEBUG("ensureIndexes: the corpus is read-only, left as it is\n");
    return;
  }
  try {
    const int version = db.execAndGet("PRAGMA user_version;").getInt();
    if (version > kCuratedCorpusVersionLimit) {
      VLOG_DEBUG("ensureIndexes: curated corpus (v{}), leaving its schema untouched\n", version);
      return;
    }
    if (version < kCorpusSchemaVersion) migrate(db, version);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ensureIndexes failed: {} {}:{}\n", e.what(), "ensureIndexes", __LINE__);
    return;
  }
  const SortOnFiles sorting(db);
  for (const IndexSpec& index : kStandardIndexes) trySqlExec(db, createIndexSql(index));
  for (const IndexSpec& index : kSearchIndexes) trySqlExec(db, createIndexSql(index));
  ensureEnglishTextIndex(db);
  // Sampled statistics: a full ANALYZE of the whole corpus costs seconds on
  // every start, and the planner chooses the same indexes from a sample.
  execIgnoringErrors(db, "PRAGMA analysis_limit=400;");
  execIgnoringErrors(db, "ANALYZE;");
  execIgnoringErrors(db, "PRAGMA analysis_limit=0;");
  VLOG_DEBUG("ensureIndexes: done, all DDL processed\n");
}

}  // namespace Razudud
