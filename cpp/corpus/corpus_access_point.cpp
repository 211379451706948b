#include "corpus/corpus_access_point.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "corpus/connection_hold.h"
#include "corpus/corpus_open.h"
#include "corpus/corpus_tables.h"
#include "corpus/database_error_log.h"
#include "corpus/english_text_index.h"
#include "corpus/sql_identifier.h"
#include "corpus/step_notes.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace Razudud {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// No memory map: a file that another process copies over in place would
// take this one down with SIGBUS on its next read of a mapped page.
constexpr const char* kConnectionPragmas =
    "PRAGMA main.page_size=8192;PRAGMA main.cache_size=-307200;PRAGMA main.synchronous=NORMAL;"
    "PRAGMA foreign_keys=OFF;PRAGMA main.journal_mode=WAL;PRAGMA main.temp_store=MEMORY;"
    "PRAGMA main.mmap_size=0;";
// The same without the journal mode, which a read-only file keeps as it is.
constexpr const char* kReadingPragmas =
    "PRAGMA main.cache_size=-307200;PRAGMA foreign_keys=OFF;PRAGMA main.temp_store=MEMORY;"
    "PRAGMA main.mmap_size=0;";

bool connected(const std::shared_ptr<SQLite::Database>& db) {
  if (!db) VLOG_DEBUG("Database is not initialized\n");
  return static_cast<bool>(db);
}

constexpr const char* kListTables = "SELECT name FROM sqlite_master WHERE type='table'";

// The names a catalogue listing gives, in its order, all collected before
// the caller changes the schema.
std::vector<std::string> listNames(SQLite::Database& db, const char* listing) {
  std::vector<std::string> names;
  SQLite::Statement list(db, listing);
  while (list.executeStep()) names.push_back(list.getColumn(0).getString());
  return names;
}

// Each table's kind: "table", "virtual" (an FTS index) or "shadow" (a table
// that holds a virtual table's data and goes with it).
using TableKinds = std::map<std::string, std::string>;

TableKinds tableKinds(SQLite::Database& db) {
  TableKinds kinds;
  SQLite::Statement list(db, "SELECT name, type FROM pragma_table_list WHERE schema = 'main';");
  while (list.executeStep()) kinds[list.getColumn(0).getString()] = list.getColumn(1).getString();
  return kinds;
}

std::string_view kindOf(const TableKinds& kinds, const std::string& table) {
  const auto kind = kinds.find(table);
  return kind == kinds.end() ? std::string_view("table") : std::string_view(kind->second);
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The English sentences and their links: the tables the text index answers for.
bool underTextIndex(std::string_view table) {
  return sameName(table, kEnglishSentenceTable) || sameName(table, kEnglishLinkTable);
}

// The tables a merge copies: neither SQLite's own (sqlite_sequence,
// sqlite_stat1, ...), which can be neither created nor copied, nor virtual
// tables, their shadows or the text index's record, which the next
// ensureIndexes rebuilds from the copied rows.
std::vector<std::string> copiedTables(SQLite::Database& db) {
  std::vector<std::string> names = listNames(db, kListTables);
  const auto kinds = tableKinds(db);
  std::erase_if(names, [&](const std::string& name) {
    return name.rfind("sqlite_", 0) == 0 || kindOf(kinds, name) != "table" ||
           sameName(name, kEnglishTextIndexState);
  });
  return names;
}

// The virtual table that a virtual or shadow table belongs to.
std::optional<std::string> virtualOwner(SQLite::Database& db, const std::string& table) {
  const auto kinds = tableKinds(db);
  const std::string_view kind = kindOf(kinds, table);
  if (kind == "virtual") return table;
  if (kind != "shadow") return std::nullopt;
  for (const auto& [name, type] : kinds) {
    if (type == "virtual" && table.size() > name.size() && table.rfind(name + "_", 0) == 0)
      return name;
  }
  return std::nullopt;
}

// An index table emptied would answer every search with nothing; it is
// dropped instead, so searches fall back to the plain scan until rebuilt.
void dropVirtualTable(SQLite::Database& db, const std::string& owner) {
  VLOG_DEBUG("Dropping the index table {}\n", owner);
  if (sameName(owner, kEnglishTextIndex)) {
    dropEnglishTextIndex(db);
  } else {
    db.exec("DROP TABLE " + quoteIdentifier(owner) + ";");
  }
}

// The catalogue's spelling of a table name (SQLite matches names without
// regard to ASCII case); empty when there is no such table.
std::string catalogueTableName(SQLite::Database& db, const std::string& name) {
  SQLite::Statement find(db,
                         "SELECT name FROM sqlite_master WHERE type='table' AND name = ? "
                         "COLLATE NOCASE");
  find.bind(1, name);
  return find.executeStep() ? find.getColumn(0).getString() : std::string();
}

// The registry's columns of a table, each written as prefix + quoted name. A
// qualified name cannot fall back to a string literal, as an unknown
// double-quoted name would.
std::string registryColumnList(Table table, const std::string& prefix) {
  std::string list;
  for (const auto& [column, name] : tableColumnNames.at(table)) {
    if (!list.empty()) list += ", ";
    list += prefix + quoteIdentifier(name);
  }
  return list;
}

// Replaces main's table by external's, inside the merge's transaction.
// Registry tables are created from the registry and filled by INSERT ...
// SELECT, keeping ID as the key.
void copyTable(SQLite::Database& db, const std::string& name) {
  const std::string quoted = quoteIdentifier(name);
  db.exec("DROP TABLE IF EXISTS main." + quoted + ";");
  if (auto table = tableIdByName(name)) {
    db.exec(createTableSql(*table, false));
    db.exec("INSERT INTO main." + quoted + " (" + registryColumnList(*table, "") + ") SELECT " +
            registryColumnList(*table, "source.") + " FROM external." + quoted + " AS source;");
  } else {
    db.exec("CREATE TABLE main." + quoted + " AS SELECT * FROM external." + quoted + ";");
  }
}

}  // namespace

CorpusAccessPoint::CorpusAccessPoint(const std::string& path) {
  VELRA_TIMED_AS("CorpusAccessPoint");
  const std::string file = path.empty() ? Settings::getMainDatabasePath() : path;
  VLOG_DEBUG("Creating the database '{}'\n", file);
  try {
    // Where it cannot be written (a system-wide install, a read-only medium)
    // a read-write open could not even read a WAL corpus.
    if (!corpusWritable(file)) {
      db_ = openCorpusReadOnly(file, kBusyTimeoutMs);
      db_->exec(kReadingPragmas);
      return;
    }
    db_ = std::make_shared<SQLite::Database>(
        file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, kBusyTimeoutMs);
    db_->exec(kConnectionPragmas);
    db_->exec(createTableSql(Table::GlobalEvents, true));
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("SQLite exception: {} at {} {}:{}\n", e.what(),
               "Razudud::CorpusAccessPoint::CorpusAccessPoint(const std::string&)", __FILE__,
               __LINE__);
    DictManagement::noteStepFailure(std::string("cannot open ") + file + ": " + e.what());
  }
}

CorpusAccessPoint::~CorpusAccessPoint() = default;

bool CorpusAccessPoint::isEmpty() const {
  VELRA_TIMED_AS("isEmpty");
  if (!connected(db_)) return true;
  if (emptinessChecked) return cachedEmpty;
  try {
    SQLite::Statement count(*db_, "SELECT COUNT(*) FROM 'GLOSS';");
    count.executeStep();
    cachedEmpty = count.getColumn(0).getInt64() <= 0;
  } catch (const SQLite::Exception& e) {
    logDatabaseError("Corpus Base", e, "isEmpty");
    cachedEmpty = true;
  }
  emptinessChecked = true;
  return cachedEmpty;
}

void CorpusAccessPoint::dropAll() {
  VELRA_TIMED_AS("dropAll");
  const Maintenance maintenance(*this);
  if (!connected(db_)) return;
  const ConnectionHold hold(*db_);
  if (refusedAsReadOnly(*db_, "dropAll")) return;
  try {
    const auto kinds = tableKinds(*db_);
    SQLite::Statement list(*db_, kListTables);
    std::string batch;
    while (list.executeStep()) {
      const std::string name = list.getColumn(0).getString();
      if (name == "sqlite_sequence") continue;
      // A virtual table drops its shadow tables with it.
      if (kindOf(kinds, name) == "shadow") continue;
      VLOG_DEBUG("Dropping table {}...\n", name);
      batch += "DROP TABLE " + quoteIdentifier(name) + ";";
    }
    list.reset();
    VLOG_DEBUG("Drop query {}\n", batch);
    db_->exec(batch);
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to drop all tables: {} {}:{}\n", e.what(), "dropAll", __LINE__);
  }
}

void CorpusAccessPoint::vacuum() {
  VELRA_TIMED_AS("vacuum");
  const Maintenance maintenance(*this);
  VLOG_DEBUG("Vacuuming the database\n");
  if (!connected(db_)) return;
  const ConnectionHold hold(*db_);
  if (refusedAsReadOnly(*db_, "vacuum")) return;
  try {
    db_->exec("VACUUM;");
    db_->exec("PRAGMA wal_checkpoint;");
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to vacuum the database: {} {}:{}\n", e.what(), "vacuum", __LINE__);
  }
}

// Deletes the rows and the sequence entry as two plain statements in one
// transaction; a table that does not exist (a compiler's fresh file) is
// nothing to empty. Emptying the English sentences or their links drops the
// text index, which no longer describes them.
void CorpusAccessPoint::dropTable(const char* name) {
  VELRA_TIMED_AS("dropTable");
  const Maintenance maintenance(*this);
  const std::string requested = name ? name : "";
  VLOG_DEBUG("Deleting content of the table {0}\n", requested);
  if (!connected(db_)) return;
  const ConnectionHold hold(*db_);
  if (refusedAsReadOnly(*db_, "dropTable")) return;
  try {
    const std::string table = catalogueTableName(*db_, requested);
    if (table.empty()) return;
    if (const auto owner = virtualOwner(*db_, table)) {
      dropVirtualTable(*db_, *owner);
      return;
    }
    // Before the rows go: its triggers would otherwise unindex them one by one.
    if (underTextIndex(table)) dropEnglishTextIndex(*db_);
    SQLite::Transaction transaction(*db_);
    db_->exec("DELETE FROM " + quoteIdentifier(table) + ";");
    if (!catalogueTableName(*db_, "sqlite_sequence").empty()) {
      SQLite::Statement sequence(*db_, "DELETE FROM sqlite_sequence WHERE name = ?;");
      sequence.bind(1, table);
      sequence.exec();
    }
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    logDatabaseError("Exception", e, "dropTable");
  }
}

void CorpusAccessPoint::dropIndex() {
  VELRA_TIMED_AS("dropIndex");
  const Maintenance maintenance(*this);
  VLOG_DEBUG("Removing all indexes in the database\n");
  if (!connected(db_)) return;
  const ConnectionHold hold(*db_);
  if (refusedAsReadOnly(*db_, "dropIndex")) return;
  try {
    const auto names = listNames(*db_, "SELECT name FROM sqlite_master WHERE type = 'index';");
    for (const std::string& index : names) VLOG_DEBUG("Found index {}\n", index);
    for (const std::string& index : names) {
      VLOG_DEBUG("Dropping index {}\n", index);
      db_->exec("DROP INDEX " + quoteIdentifier(index) + ";");
    }
  } catch (const SQLite::Exception& e) {
    logDatabaseError("Exception", e, "dropIndex");
  }
}

void CorpusAccessPoint::preloadCache() {
  VELRA_TIMED_AS("preloadCache");
  VLOG_DEBUG("Preloading the corpus\n");
  if (!connected(db_)) return;
  try {
    std::vector<std::string> names = listNames(*db_, kListTables);
    std::erase(names, "sqlite_sequence");
    // A contentless text index cannot be scanned; its shadow tables are read.
    const auto kinds = tableKinds(*db_);
    std::erase_if(names, [&](const std::string& name) { return kindOf(kinds, name) == "virtual"; });
    for (const std::string& table : names) db_->exec("SELECT * FROM " + quoteIdentifier(table) + ";");
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to preload table: {} {}:{}\n", e.what(), "preloadCache", __LINE__);
  }
}

bool CorpusAccessPoint::mergeDatabase(const std::string& path) {
  VELRA_TIMED_AS("mergeDatabase");
  const Maintenance maintenance(*this);
  VLOG_DEBUG("Merging the database {}\n", path);
  if (!connected(db_)) return false;
  const ConnectionHold hold(*db_);
  if (refusedAsReadOnly(*db_, "mergeDatabase")) {
    DictManagement::noteStepFailure("the corpus is read-only here");
    return false;
  }
  bool merged = true;
  try {
    SQLite::Database source(path, SQLite::OPEN_READONLY);
    SQLite::Statement attach(*db_, "ATTACH DATABASE ? AS external;");
    attach.bind(1, path);
    attach.exec();
    // One transaction for every table: a failure part-way (a full disk, a
    // lock, a damaged file) or a killed process leaves the old dictionary whole.
    SQLite::Transaction transaction(*db_);
    for (const std::string& table : copiedTables(source)) {
      VLOG_DEBUG("Merging table {}...\n", table);
      if (underTextIndex(table)) dropEnglishTextIndex(*db_);
      copyTable(*db_, table);
    }
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to merge database {}: {} {}:{}\n", path, e.what(), "mergeDatabase", __LINE__);
    DictManagement::noteStepFailure(std::string("cannot merge it into the corpus: ") + e.what());
    merged = false;
  }
  try {
    db_->exec("DETACH DATABASE external;");
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to detach the database: {} {}:{}\n", e.what(), "mergeDatabase", __LINE__);
  }
  return merged;
}

}  // namespace Razudud
