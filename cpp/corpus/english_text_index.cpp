#include "corpus/english_text_index.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <cstdint>
#include <optional>

#include "corpus/sql_identifier.h"
#include "tinylog/tinylog.h"

namespace Razudud {

namespace {

// What the index was built from: the count and largest ID of the sentences
// and of their links (the search joins both).
using Extent = std::array<std::int64_t, 4>;

bool hasTable(SQLite::Database& db, std::string_view name) {
  SQLite::Statement find(db,
                         "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? "
                         "COLLATE NOCASE");
  find.bind(1, std::string(name));
  return find.executeStep();
}

Extent currentExtent(SQLite::Database& db) {
  SQLite::Statement query(
      db, "SELECT (SELECT COUNT(*) FROM " + quoteIdentifier(kEnglishSentenceTable) +
              "), (SELECT COALESCE(MAX(ID), 0) FROM " + quoteIdentifier(kEnglishSentenceTable) +
              "), (SELECT COUNT(*) FROM " + quoteIdentifier(kEnglishLinkTable) +
              "), (SELECT COALESCE(MAX(ID), 0) FROM " + quoteIdentifier(kEnglishLinkTable) + ");");
  query.executeStep();
  Extent extent{};
  for (int i = 0; i < 4; ++i) extent[i] = query.getColumn(i).getInt64();
  return extent;
}

std::optional<Extent> recordedExtent(SQLite::Database& db) {
  if (!hasTable(db, kEnglishTextIndex) || !hasTable(db, kEnglishTextIndexState)) return std::nullopt;
  SQLite::Statement query(db, "SELECT row_count, max_id, link_count, link_max_id FROM " +
                                  quoteIdentifier(kEnglishTextIndexState) + ";");
  if (!query.executeStep()) return std::nullopt;
  Extent extent{};
  for (int i = 0; i < 4; ++i) extent[i] = query.getColumn(i).getInt64();
  return extent;
}

// The search finds a sentence's links by ENGID text through its index, which
// gives the plain join's rows only while every ENGID is an integer in its
// plain decimal form; other forms would compare equal as numbers only.
bool linksSpellIdsPlainly(SQLite::Database& db) {
  return db
             .execAndGet("SELECT NOT EXISTS (SELECT 1 FROM " + quoteIdentifier(kEnglishLinkTable) +
                         " WHERE ENGID IS NOT CAST(CAST(ENGID AS INTEGER) AS TEXT));")
             .getInt() != 0;
}

// Index and record in one transaction: either both are there and agree, or
// neither is.
void buildIndex(SQLite::Database& db, const Extent& extent) {
  const std::string index = quoteIdentifier(kEnglishTextIndex);
  const std::string state = quoteIdentifier(kEnglishTextIndexState);
  SQLite::Transaction transaction(db);
  db.exec("DROP TABLE IF EXISTS " + index + ";DROP TABLE IF EXISTS " + state + ";");
  db.exec("CREATE VIRTUAL TABLE " + index +
          " USING fts5(example, content='', columnsize=0, tokenize='trigram');");
  db.exec("INSERT INTO " + index + " (rowid, example) SELECT ID, example FROM " +
          quoteIdentifier(kEnglishSentenceTable) + ";");
  db.exec("INSERT INTO " + index + " (" + index + ") VALUES ('optimize');");
  db.exec("CREATE TABLE " + state +
          " (row_count INTEGER, max_id INTEGER, link_count INTEGER, link_max_id INTEGER);");
  SQLite::Statement record(db, "INSERT INTO " + state +
                                   " (row_count, max_id, link_count, link_max_id) "
                                   "VALUES (?, ?, ?, ?);");
  for (int i = 0; i < 4; ++i) record.bind(i + 1, extent[i]);
  record.exec();
  transaction.commit();
}

// The build rolled back, which restores an older index: it must not serve.
void dropStaleIndex(SQLite::Database& db) {
  try {
    dropEnglishTextIndex(db);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ensureIndexes: English text index not dropped ({})\n", e.what());
  }
}

}  // namespace

void ensureEnglishTextIndex(SQLite::Database& db) {
  try {
    if (!hasTable(db, kEnglishSentenceTable) || !hasTable(db, kEnglishLinkTable)) {
      dropEnglishTextIndex(db);
      return;
    }
    const Extent extent = currentExtent(db);
    if (recordedExtent(db) == extent) return;
    if (!linksSpellIdsPlainly(db)) {
      VLOG_DEBUG("ensureIndexes: English text index not built (ENGID not plain integers)\n");
      dropEnglishTextIndex(db);
      return;
    }
    VLOG_DEBUG("ensureIndexes: building the English text index over {} sentences\n", extent[0]);
    buildIndex(db, extent);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ensureIndexes: English text index not built ({})\n", e.what());
    dropStaleIndex(db);
  }
}

void dropEnglishTextIndex(SQLite::Database& db) {
  SQLite::Transaction transaction(db);
  db.exec("DROP TABLE IF EXISTS " + quoteIdentifier(kEnglishTextIndex) + ";DROP TABLE IF EXISTS " +
          quoteIdentifier(kEnglishTextIndexState) + ";");
  transaction.commit();
}

// Built by ensureEnglishTextIndex: a virtual table of that name beside its
// record. Any other table of the name could answer MATCH with nothing.
bool hasEnglishTextIndex(SQLite::Database& db) {
  SQLite::Statement find(db,
                         "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND ((name = ? "
                         "COLLATE NOCASE AND sql LIKE 'CREATE VIRTUAL TABLE%') OR name = ? "
                         "COLLATE NOCASE);");
  find.bind(1, std::string(kEnglishTextIndex));
  find.bind(2, std::string(kEnglishTextIndexState));
  find.executeStep();
  return find.getColumn(0).getInt() == 2;
}

}  // namespace Razudud
