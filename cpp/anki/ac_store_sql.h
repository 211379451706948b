// The statements of AcStore, as data: the store runs them and the tests read
// their query plans.
#pragma once

namespace Anki::StoreSql {

// Run at each opening, since settings such as foreign_keys and synchronous belong to the
// connection and are not stored in the file. WAL lets other connections read while one writes.
inline constexpr char const* kPragmas[] = {
    "PRAGMA journal_mode = WAL",  "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON",
    "PRAGMA page_size = 4096",    "PRAGMA cache_size = 5000",    "PRAGMA temp_store = MEMORY",
};

struct ColumnDef {
  char const* name;
  char const* declaration;
};

inline constexpr ColumnDef kSyncMetaColumns[] = {{"key", "TEXT PRIMARY KEY"}, {"value", "TEXT"}};

// A column added here reaches new files only, because CREATE TABLE IF NOT EXISTS leaves an
// existing table as it is; older files need an ALTER step in migrateSchema, as last_synced has.
// UNIQUE on anki_note_id is what lets kUpsertStudyItem find the row to replace.
inline constexpr ColumnDef kStudyItemColumns[] = {
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"anki_note_id", "INTEGER NOT NULL UNIQUE"},
    {"model_name", "TEXT NOT NULL"},
    {"deck_name", "TEXT NOT NULL"},
    {"surface", "TEXT NOT NULL"},
    {"reading", "TEXT DEFAULT ''"},
    {"meaning", "TEXT DEFAULT ''"},
    {"example_ja", "TEXT DEFAULT ''"},
    {"example_en", "TEXT DEFAULT ''"},
    {"parts_of_speech", "TEXT DEFAULT ''"},
    {"tags", "TEXT DEFAULT ''"},
    {"jlpt_level", "TEXT DEFAULT ''"},
    {"anki_card_ids", "TEXT DEFAULT '[]'"},
    {"anki_mod", "INTEGER DEFAULT 0"},
    {"imported_at", "TEXT DEFAULT (datetime('now'))"},
    {"updated_at", "TEXT DEFAULT (datetime('now'))"},
};

// anki_note_id may be NULL, and UNIQUE accepts many NULLs, so rows without an Anki id can stand
// side by side.
inline constexpr ColumnDef kExportedNoteColumns[] = {
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"anki_note_id", "INTEGER UNIQUE"},
    {"deck_name", "TEXT NOT NULL"},
    {"model_name", "TEXT NOT NULL"},
    {"surface", "TEXT NOT NULL"},
    {"reading", "TEXT DEFAULT ''"},
    {"meaning", "TEXT DEFAULT ''"},
    {"tags", "TEXT DEFAULT ''"},
    {"created_at", "TEXT DEFAULT (datetime('now'))"},
    {"status", "TEXT DEFAULT 'pending'"},
    {"error_message", "TEXT DEFAULT ''"},
};

inline constexpr char kSyncMetaHead[] = "CREATE TABLE IF NOT EXISTS sync_meta (";
inline constexpr char kStudyItemsHead[] = "CREATE TABLE IF NOT EXISTS study_items (";
inline constexpr char kExportedNotesHead[] = "CREATE TABLE IF NOT EXISTS exported_notes (";

inline constexpr char const* kStudyItemIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_si_anki_note ON study_items(anki_note_id)",
    "CREATE INDEX IF NOT EXISTS idx_si_deck ON study_items(deck_name)",
    "CREATE INDEX IF NOT EXISTS idx_si_surface ON study_items(surface)",
};
// The first index serves kHasExported and, through its leading column, the surface lookup in
// kHasNoteFor; the second serves kFailInterrupted.
inline constexpr char const* kExportedNoteIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_en_surface_deck ON exported_notes(surface, deck_name)",
    "CREATE INDEX IF NOT EXISTS idx_en_status ON exported_notes(status)",
};
// The primary key on key makes OR IGNORE skip this insert when a version is already recorded, so a
// file at '2' is not set back to '1'.
inline constexpr char kInitialVersion[] =
    "INSERT OR IGNORE INTO sync_meta(key, value) VALUES('schema_version', '1')";
// SQLite has no IF NOT EXISTS for ADD COLUMN, so this fails when the column is present;
// migrateSchema catches that error and goes on.
inline constexpr char kAddLastSynced[] = "ALTER TABLE study_items ADD COLUMN last_synced TEXT DEFAULT ''";
inline constexpr char kVersionTwo[] = "INSERT OR REPLACE INTO sync_meta(key, value) VALUES('schema_version', '2')";
inline constexpr char kFailInterrupted[] =
    "UPDATE exported_notes SET status = 'failed', error_message = ? WHERE status = 'pending'";

inline constexpr char kGetMeta[] = "SELECT value FROM sync_meta WHERE key = ?";
inline constexpr char kSetMeta[] = "INSERT OR REPLACE INTO sync_meta(key, value) VALUES(?, ?)";
// REPLACE deletes the conflicting row and inserts a new one, so the local id changes and columns
// not listed, such as imported_at, return to their defaults.
inline constexpr char kUpsertStudyItem[] =
    "INSERT OR REPLACE INTO study_items (anki_note_id, model_name, deck_name, surface, reading, "
    "meaning, example_ja, example_en, parts_of_speech, tags, jlpt_level, anki_card_ids, anki_mod, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))";
// Ends at the table name because listStudyItems appends WHERE, ORDER BY and LIMIT to it.
inline constexpr char kSelectStudyItems[] =
    "SELECT id, anki_note_id, model_name, deck_name, surface, reading, meaning, example_ja, "
    "example_en, parts_of_speech, tags, jlpt_level, anki_card_ids, anki_mod FROM study_items";
inline constexpr char kGetStudyItem[] =
    "SELECT id, anki_note_id, model_name, deck_name, surface, reading, meaning, example_ja, "
    "example_en, parts_of_speech, tags, jlpt_level, anki_card_ids, anki_mod FROM study_items "
    "WHERE id = ?";
inline constexpr char kCountAll[] = "SELECT COUNT(*) FROM study_items";
inline constexpr char kCountDeck[] = "SELECT COUNT(*) FROM study_items WHERE deck_name = ?";
inline constexpr char kDeckNames[] = "SELECT DISTINCT deck_name FROM study_items ORDER BY deck_name";
inline constexpr char kInsertExported[] =
    "INSERT INTO exported_notes (deck_name, model_name, surface, reading, meaning, tags, status) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr char kUpdateExportedWithId[] =
    "UPDATE exported_notes SET status = ?, anki_note_id = ?, error_message = ? WHERE id = ?";
inline constexpr char kUpdateExported[] = "UPDATE exported_notes SET status = ?, error_message = ? WHERE id = ?";
// 'failed' is left out, so a failed attempt does not count as an existing note, while a 'pending'
// one does until its status is updated.
inline constexpr char kHasExported[] =
    "SELECT id FROM exported_notes WHERE surface = ? AND deck_name = ? AND status IN "
    "('confirmed', 'pending', 'duplicate') LIMIT 1";
// Unlike kHasExported this ignores the deck and does not count 'pending' rows. LIMIT applies to
// the whole UNION ALL, so one match in either table is enough.
inline constexpr char kHasNoteFor[] =
    "SELECT 1 FROM exported_notes WHERE surface = ? AND status IN ('confirmed', 'duplicate') "
    "UNION ALL SELECT 1 FROM study_items WHERE surface = ? LIMIT 1";

}  // namespace Anki::StoreSql
