#include "corpus/english_text_index.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "corpus/sql_identifier.h"
#include "tinylog/tinylog.h"

namespace Razudud {

namespace {

bool hasTable(SQLite::Database& db, std::string_view name) {
  SQLite::Statement find(db,
                         "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? "
                         "COLLATE NOCASE");
  find.bind(1, std::string(name));
  return find.executeStep();
}

// The triggers that keep the index in step with its tables: every insert,
// update and delete of a sentence changes the index in the same statement,
// and a link whose ENGID is not written plainly marks the record, because
// the indexed search finds links by the id's decimal text.
struct Trigger {
  const char* suffix;
  const char* event;  // "AFTER ... ON <table>"
  bool onLinks;
  const char* body;   // {index} and {state} stand for the quoted names
};

constexpr Trigger kTriggers[] = {
    {"_fts_insert", "AFTER INSERT", false,
     "INSERT INTO {index} (rowid, example) VALUES (new.ID, new.example);"},
    {"_fts_delete", "AFTER DELETE", false,
     "INSERT INTO {index} ({index}, rowid, example) VALUES ('delete', old.ID, old.example);"},
    {"_fts_update", "AFTER UPDATE", false,
     "INSERT INTO {index} ({index}, rowid, example) VALUES ('delete', old.ID, old.example);"
     "INSERT INTO {index} (rowid, example) VALUES (new.ID, new.example);"},
    {"_fts_insert", "AFTER INSERT", true, "UPDATE {state} SET links_plain = 0;"},
    {"_fts_update", "AFTER UPDATE", true, "UPDATE {state} SET links_plain = 0;"},
};

std::string triggerName(const Trigger& t) {
  return std::string(t.onLinks ? kEnglishLinkTable : kEnglishSentenceTable) + t.suffix;
}

std::string withNames(std::string text) {
  const std::pair<std::string, std::string> names[] = {
      {"{index}", quoteIdentifier(kEnglishTextIndex)},
      {"{state}", quoteIdentifier(kEnglishTextIndexState)}};
  for (const auto& [key, name] : names)
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + name.size()))
      text.replace(at, key.size(), name);
  return text;
}

constexpr char kPlainEngId[] = "new.ENGID IS NOT CAST(CAST(new.ENGID AS INTEGER) AS TEXT)";

std::string createTriggerSql(const Trigger& t) {
  const std::string table =
      quoteIdentifier(t.onLinks ? kEnglishLinkTable : kEnglishSentenceTable);
  std::string sql = "CREATE TRIGGER " + quoteIdentifier(triggerName(t)) + " " + t.event +
                    " ON " + table + " FOR EACH ROW ";
  if (t.onLinks) sql += std::string("WHEN ") + kPlainEngId + " ";
  return sql + "BEGIN " + withNames(t.body) + " END;";
}

void dropTriggers(SQLite::Database& db) {
  std::string batch;
  for (const Trigger& t : kTriggers)
    batch += "DROP TRIGGER IF EXISTS " + quoteIdentifier(triggerName(t)) + ";";
  db.exec(batch);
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

// Index, record and triggers in one transaction: either all are there and
// agree, or none is.
void buildIndex(SQLite::Database& db) {
  const std::string index = quoteIdentifier(kEnglishTextIndex);
  const std::string state = quoteIdentifier(kEnglishTextIndexState);
  SQLite::Transaction transaction(db);
  dropTriggers(db);
  db.exec("DROP TABLE IF EXISTS " + index + ";DROP TABLE IF EXISTS " + state + ";");
  db.exec("CREATE VIRTUAL TABLE " + index +
          " USING fts5(example, content='', columnsize=0, tokenize='trigram');");
  db.exec("INSERT INTO " + index + " (rowid, example) SELECT ID, example FROM " +
          quoteIdentifier(kEnglishSentenceTable) + ";");
  db.exec("INSERT INTO " + index + " (" + index + ") VALUES ('optimize');");
  db.exec("CREATE TABLE " + state + " (links_plain INTEGER);");
  db.exec("INSERT INTO " + state + " (links_plain) VALUES (1);");
  for (const Trigger& t : kTriggers) db.exec(createTriggerSql(t));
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
    if (hasEnglishTextIndex(db)) return;  // its triggers kept it in step
    if (!linksSpellIdsPlainly(db)) {
      VLOG_DEBUG("ensureIndexes: English text index not built (ENGID not plain integers)\n");
      dropEnglishTextIndex(db);
      return;
    }
    const std::int64_t sentences =
        db.execAndGet("SELECT COUNT(*) FROM " + quoteIdentifier(kEnglishSentenceTable) + ";")
            .getInt64();
    VLOG_DEBUG("ensureIndexes: building the English text index over {} sentences\n", sentences);
    buildIndex(db);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("ensureIndexes: English text index not built ({})\n", e.what());
    dropStaleIndex(db);
  }
}

void dropEnglishTextIndex(SQLite::Database& db) {
  // Inside a caller's transaction (a merge) the drop is part of it.
  std::optional<SQLite::Transaction> transaction;
  if (sqlite3_get_autocommit(db.getHandle()) != 0) transaction.emplace(db);
  dropTriggers(db);
  db.exec("DROP TABLE IF EXISTS " + quoteIdentifier(kEnglishTextIndex) + ";DROP TABLE IF EXISTS " +
          quoteIdentifier(kEnglishTextIndexState) + ";");
  if (transaction) transaction->commit();
}

// Built by ensureEnglishTextIndex and still in step: a virtual table of that
// name, its record saying every link is written plainly, and all its
// triggers (dropping and making a table anew drops its triggers, and with
// them the index's claim to describe it). Any other table of the name could
// answer MATCH with nothing.
bool hasEnglishTextIndex(SQLite::Database& db) {
  std::string names = "?";
  for (std::size_t i = 1; i < std::size(kTriggers); ++i) names += ", ?";
  SQLite::Statement find(db,
                         "SELECT COUNT(*) FROM sqlite_master WHERE (type='table' AND ((name = ? "
                         "COLLATE NOCASE AND sql LIKE 'CREATE VIRTUAL TABLE%') OR name = ? "
                         "COLLATE NOCASE)) OR (type='trigger' AND name IN (" + names + "));");
  int parameter = 1;
  find.bind(parameter++, std::string(kEnglishTextIndex));
  find.bind(parameter++, std::string(kEnglishTextIndexState));
  for (const Trigger& t : kTriggers) find.bind(parameter++, triggerName(t));
  find.executeStep();
  if (find.getColumn(0).getInt() != 2 + static_cast<int>(std::size(kTriggers))) return false;
  try {
    SQLite::Statement plain(db, "SELECT links_plain FROM " +
                                    quoteIdentifier(kEnglishTextIndexState) + ";");
    return plain.executeStep() && plain.getColumn(0).getInt() == 1;
  } catch (const SQLite::Exception&) {
    return false;  // a record of an older form
  }
}

}  // namespace Razudud
