#include "anki/ac_store.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "anki/ac_store_sql.h"
#include "anki/leading_number.h"

namespace Anki {

namespace {

// Joins head, the "name declaration" pairs and a closing parenthesis, so head must end with the
// opening one: sync_meta ends in "sync_meta (key TEXT PRIMARY KEY, value TEXT)".
template <std::size_t N>
std::string createTable(char const* head, StoreSql::ColumnDef const (&columns)[N]) {
  std::string sql = head;
  for (std::size_t i = 0; i < N; ++i) {
    if (i) sql += ", ";
    sql += columns[i].name;
    sql += ' ';
    sql += columns[i].declaration;
  }
  sql += ')';
  return sql;
}

// Reads by position, so kSelectStudyItems and kGetStudyItem must both list these 14 columns in
// this order. Result columns count from 0, while bind counts from 1.
StudyItem readStudyItem(SQLite::Statement& q) {
  StudyItem item;
  item.id = q.getColumn(0).getInt64();
  item.anki_note_id = q.getColumn(1).getInt64();
  item.model_name = q.getColumn(2).getString();
  item.deck_name = q.getColumn(3).getString();
  item.surface = q.getColumn(4).getString();
  item.reading = q.getColumn(5).getString();
  item.meaning = q.getColumn(6).getString();
  item.example_ja = q.getColumn(7).getString();
  item.example_en = q.getColumn(8).getString();
  item.parts_of_speech = q.getColumn(9).getString();
  item.tags = q.getColumn(10).getString();
  item.jlpt_level = q.getColumn(11).getString();
  item.anki_card_ids = q.getColumn(12).getString();
  item.anki_mod = q.getColumn(13).getInt64();
  return item;
}

}  // namespace

AcStore::AcStore(std::string const& path)
    : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs), fileLock_(path) {
  for (char const* pragma : StoreSql::kPragmas) db_.exec(pragma);
  createSchema();
  migrateSchema();
  // A pending row of a store still open elsewhere may yet be confirmed.
  if (fileLock_.alone()) failInterruptedNotes();
  fileLock_.share();
}

// Every statement here is IF NOT EXISTS or OR IGNORE, so reopening a file keeps its rows and
// recorded version.
void AcStore::createSchema() {
  db_.exec(createTable(StoreSql::kSyncMetaHead, StoreSql::kSyncMetaColumns));
  db_.exec(createTable(StoreSql::kStudyItemsHead, StoreSql::kStudyItemColumns));
  for (char const* index : StoreSql::kStudyItemIndexes) db_.exec(index);
  db_.exec(createTable(StoreSql::kExportedNotesHead, StoreSql::kExportedNoteColumns));
  for (char const* index : StoreSql::kExportedNoteIndexes) db_.exec(index);
  db_.exec(StoreSql::kInitialVersion);
}

// A missing row or a value that yields no number counts as version 0, which makes migrateSchema
// run; 2147483648 throws rather than being narrowed to int.
int AcStore::schemaVersion() {
  std::string const value = getMeta("schema_version");
  bool outOfRange = false;
  std::optional<std::int64_t> n = leadingInteger(value, &outOfRange);
  if (outOfRange) throw std::out_of_range("schema_version out of range: " + value);
  if (!n) return 0;
  if (*n < INT32_MIN || *n > INT32_MAX) throw std::out_of_range("schema_version out of range: " + value);
  return static_cast<int>(*n);
}

// A new file carries version 1 from createSchema, so it takes this path too. Column and version
// are committed together; an exception before the commit rolls both back when tx is destroyed.
void AcStore::migrateSchema() {
  if (schemaVersion() >= 2) return;
  SQLite::Transaction tx(db_);
  try {
    db_.exec(StoreSql::kAddLastSynced);
  } catch (SQLite::Exception const&) {
    // The column may exist already.
  }
  db_.exec(StoreSql::kVersionTwo);
  tx.commit();
}

// A row still pending now was written by a run that ended before its
// update; left pending it would block that surface and deck for ever.
void AcStore::failInterruptedNotes() {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kFailInterrupted);
  q.bind(1, kInterruptedNoteError);
  q.exec();
}

std::string AcStore::getMeta(std::string const& key) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kGetMeta);
  q.bind(1, key);
  if (!q.executeStep()) return {};
  return q.getColumn(0).getString();
}

void AcStore::setMeta(std::string const& key, std::string const& value) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kSetMeta);
  q.bind(1, key);
  q.bind(2, value);
  q.exec();
}

// item.id is not bound: an existing row is matched by anki_note_id, and SQLite assigns the local
// id.
void AcStore::upsertStudyItem(StudyItem const& item) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kUpsertStudyItem);
  q.bind(1, item.anki_note_id);
  q.bind(2, item.model_name);
  q.bind(3, item.deck_name);
  q.bind(4, item.surface);
  q.bind(5, item.reading);
  q.bind(6, item.meaning);
  q.bind(7, item.example_ja);
  q.bind(8, item.example_en);
  q.bind(9, item.parts_of_speech);
  q.bind(10, item.tags);
  q.bind(11, item.jlpt_level);
  q.bind(12, item.anki_card_ids);
  q.bind(13, item.anki_mod);
  q.exec();
}

std::optional<StudyItem> AcStore::getStudyItem(std::int64_t id) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kGetStudyItem);
  q.bind(1, id);
  if (!q.executeStep()) return std::nullopt;
  return readStudyItem(q);
}

// Assembles the SQL from fixed fragments and binds the values afterwards in the same order. With
// deck "JP", no tag and limit 10 the text ends in "WHERE deck_name = ? ORDER BY anki_note_id ASC
// LIMIT ?", with "JP" bound at 1 and 10 at 2.
std::vector<StudyItem> AcStore::listStudyItems(std::string const& deck, std::string const& tag, int limit) {
  std::string sql = StoreSql::kSelectStudyItems;
  std::vector<std::string> conditions;
  if (!deck.empty()) conditions.push_back("deck_name = ?");
  if (!tag.empty()) conditions.push_back("tags LIKE '%' || ? || '%'");
  for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + conditions[i];
  sql += " ORDER BY anki_note_id ASC";
  if (limit > 0) sql += " LIMIT ?";

  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, sql);
  int next = 1;
  if (!deck.empty()) q.bind(next++, deck);
  if (!tag.empty()) q.bind(next++, tag);
  if (limit > 0) q.bind(next++, static_cast<std::int64_t>(limit));
  std::vector<StudyItem> items;
  items.reserve(expectedRows(deck, tag, limit));
  while (q.executeStep()) items.push_back(readStudyItem(q));
  return items;
}

// A count from the index when no tag filters, so that a large listing is
// not copied again and again as its vector grows; only a hint.
std::size_t AcStore::expectedRows(std::string const& deck, std::string const& tag, int limit) {
  if (!tag.empty()) return 0;
  // With 1200 rows in the deck and limit 50 the hint is 50.
  std::int64_t n = countRows(deck);
  if (limit > 0 && n > limit) n = limit;
  return static_cast<std::size_t>(n);
}

// Takes no lock because its callers already hold the mutex, and a std::mutex must not be locked
// twice by one thread.
std::int64_t AcStore::countRows(std::string const& deck) {
  SQLite::Statement q(db_, deck.empty() ? StoreSql::kCountAll : StoreSql::kCountDeck);
  if (!deck.empty()) q.bind(1, deck);
  return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

int AcStore::countStudyItems(std::string const& deck) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(countRows(deck));
}

std::vector<std::string> AcStore::cachedDeckNames() {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kDeckNames);
  std::vector<std::string> names;
  while (q.executeStep()) names.push_back(q.getColumn(0).getString());
  return names;
}

std::int64_t AcStore::insertExportedNote(ExportedNote const& note) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kInsertExported);
  q.bind(1, note.deck_name);
  q.bind(2, note.model_name);
  q.bind(3, note.surface);
  q.bind(4, note.reading);
  q.bind(5, note.meaning);
  q.bind(6, note.tags);
  q.bind(7, note.status.empty() ? std::string("pending") : note.status);
  q.exec();
  // Read under the same lock because the last rowid belongs to the connection, and another
  // thread's insert would replace it.
  return db_.getLastInsertRowid();
}

// An ankiNoteId of 0 or below leaves that column untouched: a stored 0 would break its UNIQUE rule
// at the second such row, whereas many NULLs may coexist. An unknown row id updates nothing and
// raises no error.
void AcStore::updateExportedNote(std::int64_t id, std::string const& status, std::int64_t ankiNoteId,
                                 std::string const& errorMessage) {
  std::lock_guard lock(mutex_);
  if (ankiNoteId > 0) {
    SQLite::Statement q(db_, StoreSql::kUpdateExportedWithId);
    q.bind(1, status);
    q.bind(2, ankiNoteId);
    q.bind(3, errorMessage);
    q.bind(4, id);
    q.exec();
  } else {
    SQLite::Statement q(db_, StoreSql::kUpdateExported);
    q.bind(1, status);
    q.bind(2, errorMessage);
    q.bind(3, id);
    q.exec();
  }
}

bool AcStore::hasExportedNote(std::string const& surface, std::string const& deck) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kHasExported);
  q.bind(1, surface);
  q.bind(2, deck);
  return q.executeStep();
}

// Looks across all decks, in exported and imported notes alike; the surface is bound twice, once
// for each half of the UNION.
bool AcStore::hasNoteFor(std::string const& surface) {
  std::lock_guard lock(mutex_);
  SQLite::Statement q(db_, StoreSql::kHasNoteFor);
  q.bind(1, surface);
  q.bind(2, surface);
  return q.executeStep();
}

}  // namespace Anki
