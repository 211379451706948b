/*
 * Exercises AcStore against real SQLite files in temporary directories: schema creation and
 * migration, study item and exported note handling, reopening after an interrupted run, and use
 * from several threads. The builders make rows that go in through the store. What the store wrote
 * is then checked twice over, through its own queries and through separate read-only connections
 * that see only committed data. Where a case depends on closing and reopening, an inner block ends
 * the first store's life before the next one opens the same path.
 */
#include "anki/ac_store.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "anki/ac_store_sql.h"
#include "support/temp_dir.h"

namespace {

using Anki::AcStore;
using Anki::ExportedNote;
using Anki::StudyItem;

// Ties anki_mod to the note id, so note 42 gets 420. A reader can then recognise a row mixed from
// two writes without knowing which write it saw, as the shared store test does.
StudyItem item(std::int64_t noteId, std::string deck, std::string surface, std::string tags = "") {
  StudyItem it;
  it.anki_note_id = noteId;
  it.model_name = "Basic";
  it.deck_name = std::move(deck);
  it.surface = std::move(surface);
  it.reading = "よみ";
  it.meaning = "meaning";
  it.tags = std::move(tags);
  it.anki_card_ids = "[1]";
  it.anki_mod = noteId * 10;
  return it;
}

// Leaves the note id at its default, since a note gets one only through updateExportedNote. The
// status is passed through untouched, even when empty, so that the store's own default can be
// tested.
ExportedNote exported(std::string surface, std::string deck, std::string status) {
  ExportedNote n;
  n.deck_name = std::move(deck);
  n.model_name = "Basic";
  n.surface = std::move(surface);
  n.status = std::move(status);
  return n;
}

struct ColumnInfo {
  std::string name, type;
  bool notNull;
  std::string dflt;
  int pk;
};

std::vector<ColumnInfo> tableInfo(std::string const& path, std::string const& table) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "PRAGMA table_info(" + table + ")");
  std::vector<ColumnInfo> cols;
  while (q.executeStep())
    cols.push_back({q.getColumn(1).getString(), q.getColumn(2).getString(), q.getColumn(3).getInt() != 0,
                    q.getColumn(4).isNull() ? "NULL" : q.getColumn(4).getString(), q.getColumn(5).getInt()});
  return cols;
}

// Gives the first column of the first row as text. The marker for no row keeps a missing row apart
// from a row that holds an empty string.
std::string scalar(std::string const& path, std::string const& sql) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, sql);
  return q.executeStep() ? q.getColumn(0).getString() : "<none>";
}

// A store file as an earlier version left it, made with plain SQL.
void makeVersionOneStore(std::string const& path, bool withLastSynced, std::string const& version = "1") {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT)");
  std::string cols =
      "id INTEGER PRIMARY KEY AUTOINCREMENT, anki_note_id INTEGER NOT NULL UNIQUE, model_name TEXT NOT "
      "NULL, deck_name TEXT NOT NULL, surface TEXT NOT NULL, reading TEXT DEFAULT '', meaning TEXT "
      "DEFAULT '', example_ja TEXT DEFAULT '', example_en TEXT DEFAULT '', parts_of_speech TEXT DEFAULT "
      "'', tags TEXT DEFAULT '', jlpt_level TEXT DEFAULT '', anki_card_ids TEXT DEFAULT '[]', anki_mod "
      "INTEGER DEFAULT 0, imported_at TEXT DEFAULT (datetime('now')), updated_at TEXT DEFAULT "
      "(datetime('now'))";
  // Appended last, so that a file with the column has it in the same position as one that gains it
  // through ALTER TABLE.
  if (withLastSynced) cols += ", last_synced TEXT DEFAULT ''";
  db.exec("CREATE TABLE study_items (" + cols + ")");
  // One existing row, by which the migration test can tell an upgraded table from one that was
  // dropped and created afresh. Columns not named here take their defaults.
  db.exec("INSERT INTO study_items(anki_note_id, model_name, deck_name, surface) VALUES(7, 'Basic', 'D', '猫')");
  SQLite::Statement q(db, "INSERT INTO sync_meta VALUES('schema_version', ?)");
  // Bound as text, so a case can store a version that is no number at all.
  q.bind(1, version);
  q.exec();
}

TEST(AcStore, NewFileHasTheSchema) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  { AcStore store(path); EXPECT_EQ(store.getMeta("schema_version"), "2"); }

  // The store was closed at the end of its block, so these checks read what stayed in the file.
  auto study = tableInfo(path, "study_items");
  ASSERT_EQ(study.size(), 17u);
  // The first 16 names must match kStudyItemColumns in order. The column last_synced comes after
  // them as the 17th, at index 16, and is checked on its own.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(study[i].name, Anki::StoreSql::kStudyItemColumns[i].name);
  EXPECT_EQ(study[16].name, "last_synced");
  EXPECT_EQ(study[16].dflt, "''");
  EXPECT_EQ(study[1].type, "INTEGER");
  EXPECT_TRUE(study[1].notNull);
  EXPECT_EQ(study[12].dflt, "'[]'");
  // SQLite reports an expression default without the outer parentheses that the column definition
  // needs.
  EXPECT_EQ(study[14].dflt, "datetime('now')");
  EXPECT_EQ(study[0].pk, 1);

  auto notes = tableInfo(path, "exported_notes");
  ASSERT_EQ(notes.size(), 11u);
  EXPECT_EQ(notes[1].name, "anki_note_id");
  // The note id must accept NULL, because a pending row is stored before any note id is known.
  EXPECT_FALSE(notes[1].notNull);
  EXPECT_EQ(notes[9].name, "status");
  EXPECT_EQ(notes[9].dflt, "'pending'");
  EXPECT_EQ(notes[10].name, "error_message");

  auto meta = tableInfo(path, "sync_meta");
  ASSERT_EQ(meta.size(), 2u);
  EXPECT_EQ(meta[0].pk, 1);
  EXPECT_EQ(meta[1].type, "TEXT");

  // The inner query sorts the names before group_concat joins them, which makes the expected text
  // stable. The name filter leaves out the indexes SQLite creates by itself for UNIQUE and PRIMARY
  // KEY, whose names start with sqlite_autoindex.
  EXPECT_EQ(scalar(path, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                         "type='index' AND name LIKE 'idx_%' ORDER BY name)"),
            "idx_en_status,idx_en_surface_deck,idx_si_anki_note,idx_si_deck,idx_si_surface");
  // WAL mode is recorded in the database file, so a fresh connection reports it even after the
  // store has closed.
  EXPECT_EQ(scalar(path, "PRAGMA journal_mode"), "wal");
  // SQLite keeps the text of the CREATE statement, so a change of wording or spacing in it fails
  // here too.
  EXPECT_EQ(scalar(path, "SELECT sql FROM sqlite_master WHERE name='sync_meta'"),
            "CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT)");
}

// Opening an older file must bring it to version 2 and keep its row. The second case already has
// last_synced, where a plain ALTER TABLE would fail with a duplicate column name. Text that starts
// with no number, such as abc, does not stop the opening, and "  1x" is upgraded like version 1.
TEST(AcStore, Migration) {
  struct Case {
    char const* name;
    bool withLastSynced;
    std::string version;
  };
  Case const cases[] = {
      {"version 1 without last_synced", false, "1"},
      {"version 1 that has it already", true, "1"},
      {"unreadable version", false, "abc"},
      {"leading blanks and trailing text", false, "  1x"},
  };
  for (auto const& c : cases) {
    velra_test::TempDir dir;
    std::string const path = dir.file("old.db3");
    makeVersionOneStore(path, c.withLastSynced, c.version);
    AcStore store(path);
    EXPECT_EQ(store.getMeta("schema_version"), "2") << c.name;
    // ALTER TABLE ADD COLUMN puts the new column at the end, hence back().
    EXPECT_EQ(tableInfo(path, "study_items").back().name, "last_synced") << c.name;
    EXPECT_EQ(store.countStudyItems(""), 1) << c.name;
  }
}

// The stored version alone decides whether the upgrade runs. The file claims version 2 but lacks
// last_synced, and it still has 16 columns after opening, so the store did not look at the table
// and add the missing one.
TEST(AcStore, VersionTwoRunsNoAlter) {
  velra_test::TempDir dir;
  std::string const path = dir.file("v2.db3");
  makeVersionOneStore(path, false, "2");  // claims 2 without the column
  AcStore store(path);
  auto cols = tableInfo(path, "study_items");
  EXPECT_EQ(cols.size(), 16u);
  EXPECT_EQ(store.schemaVersion(), 2);
}

TEST(AcStore, OpeningFailures) {
  velra_test::TempDir dir;
  std::string const path = dir.file("huge.db3");
  // This number is too large for a 32-bit int, whose maximum is 2147483647. Unlike abc in the
  // migration cases, which is tolerated, a number out of range makes the constructor throw.
  makeVersionOneStore(path, false, "99999999999");
  EXPECT_THROW(AcStore{path}, std::out_of_range);
  // SQLite can create a database file but not the folders above it.
  EXPECT_THROW(AcStore{dir.file("missing/folder/anki.db3")}, SQLite::Exception);
}

// An upsert of a known note id removes the old row and inserts a new one instead of changing it in
// place. The row therefore gets a new id, and columns the insert does not supply fall back to
// their defaults. Code that holds on to a row id across an upsert finds nothing under it
// afterwards.
TEST(AcStore, UpsertReplacesTheRow) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  AcStore store(path);
  store.upsertStudyItem(item(42, "Deck", "猫"));
  auto first = store.listStudyItems("", "", 0);
  ASSERT_EQ(first.size(), 1u);
  {
    // Marks two columns through a second connection. The old date and the x would survive an
    // update in place, so their absence later proves the replacement.
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec("UPDATE study_items SET imported_at = '2000-01-01 00:00:00', last_synced = 'x'");
  }
  StudyItem changed = item(42, "Other", "犬");
  changed.id = 999;  // ignored
  store.upsertStudyItem(changed);
  EXPECT_FALSE(store.getStudyItem(first[0].id).has_value());
  auto now = store.listStudyItems("", "", 0);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0].id, first[0].id);
  EXPECT_NE(now[0].id, 999);
  auto got = store.getStudyItem(now[0].id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->surface, "犬");
  EXPECT_EQ(got->deck_name, "Other");
  EXPECT_EQ(got->anki_mod, 420);
  EXPECT_EQ(got->anki_card_ids, "[1]");
  EXPECT_NE(scalar(path, "SELECT imported_at FROM study_items"), "2000-01-01 00:00:00");
  EXPECT_EQ(scalar(path, "SELECT last_synced FROM study_items"), "");
}

// Note ids go in as 30, 10, 20 and are expected in ascending order, so the listing does not follow
// insertion. An empty deck or tag means no filter, and a limit of zero or below means no limit:
// the case with -3 still returns note 30. Deck must match as a whole, while a tag matches any part
// of the tags text.
TEST(AcStore, ListStudyItems) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  store.upsertStudyItem(item(30, "Vocab", "c", "JLPT::N5 verb"));
  store.upsertStudyItem(item(10, "Vocab", "a", "core"));
  store.upsertStudyItem(item(20, "Kanji", "b", "Core-Extra"));
  for (int i = 0; i < 6; ++i) store.upsertStudyItem(item(100 + i, "Bulk", "x"));
  struct Case {
    std::string deck, tag;
    int limit;
    std::vector<std::int64_t> noteIds;
  };
  Case const cases[] = {
      {"", "", 0, {10, 20, 30, 100, 101, 102, 103, 104, 105}},
      {"Vocab", "", 0, {10, 30}},
      {"", "core", 0, {10, 20}},        // lower case matches upper, inside a longer tag
      {"Vocab", "core", 0, {10}},
      {"", "n5", -3, {30}},
      {"", "", 5, {10, 20, 30, 100, 101}},
      {"Bulk", "", 2, {100, 101}},
      {"None", "", 0, {}},
      {"", "_ore", 0, {10, 20}},        // LIKE wildcards act inside the tag
  };
  for (auto const& c : cases) {
    std::vector<std::int64_t> got;
    for (auto const& it : store.listStudyItems(c.deck, c.tag, c.limit)) got.push_back(it.anki_note_id);
    EXPECT_EQ(got, c.noteIds) << c.deck << "/" << c.tag << "/" << c.limit;
  }
  EXPECT_EQ(store.countStudyItems(""), 9);
  EXPECT_EQ(store.countStudyItems("Bulk"), 6);
  EXPECT_EQ(store.countStudyItems("None"), 0);
  // Nine rows in three decks give three names, each once and sorted.
  EXPECT_EQ(store.cachedDeckNames(), (std::vector<std::string>{"Bulk", "Kanji", "Vocab"}));
  // A key that was never set reads as an empty string, so a caller cannot tell it from a key set
  // to empty.
  EXPECT_EQ(store.getMeta("never written"), "");
  store.setMeta("k", "v1");
  store.setMeta("k", "v2");
  EXPECT_EQ(store.getMeta("k"), "v2");
}

// Follows two exported notes from insertion to their outcome. An empty status is stored as
// pending. A note id of 0 in an update means that none is given: row a keeps 555 when it turns to
// duplicate, while status and error text are overwritten.
TEST(AcStore, ExportedNotes) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  AcStore store(path);
  std::int64_t const a = store.insertExportedNote(exported("猫", "D", ""));
  std::int64_t const b = store.insertExportedNote(exported("犬", "D", "pending"));
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(scalar(path, "SELECT status FROM exported_notes WHERE id=" + std::to_string(a)), "pending");
  store.updateExportedNote(a, "confirmed", 555, "");
  store.updateExportedNote(a, "duplicate", 0, "dup text");
  EXPECT_EQ(scalar(path, "SELECT anki_note_id || '|' || status || '|' || error_message FROM exported_notes "
                         "WHERE id=" + std::to_string(a)),
            "555|duplicate|dup text");
  // Row a still holds 555 and note ids are unique, so giving the same id to b must throw.
  EXPECT_THROW(store.updateExportedNote(b, "confirmed", 555, ""), SQLite::Exception);
  // Two unconfirmed rows may both hold NULL.
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM exported_notes WHERE anki_note_id IS NULL"), "1");
}

// The two lookups answer different questions. hasExportedNote wants the same surface and deck, and
// accepts any of these statuses except failed, so a pending export already counts. hasNoteFor
// ignores the deck and wants a confirmed or duplicate export, or a study item. The surface
// confirmed in deck E thus gives false for the first and true for the second.
TEST(AcStore, KnownSurfaces) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  store.insertExportedNote(exported("failed", "D", "failed"));
  store.insertExportedNote(exported("pending", "D", "pending"));
  store.insertExportedNote(exported("confirmed", "D", "confirmed"));
  store.insertExportedNote(exported("duplicate", "D", "duplicate"));
  store.upsertStudyItem(item(1, "Elsewhere", "studied"));
  struct Case {
    std::string surface, deck;
    bool exported, known;
  };
  Case const cases[] = {
      {"failed", "D", false, false},   {"pending", "D", true, false},
      {"confirmed", "D", true, true},  {"duplicate", "D", true, true},
      {"confirmed", "E", false, true}, {"studied", "D", false, true},
      {"unknown", "D", false, false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(store.hasExportedNote(c.surface, c.deck), c.exported) << c.surface << "/" << c.deck;
    EXPECT_EQ(store.hasNoteFor(c.surface), c.known) << c.surface;
  }
}

// A row still pending when its store has closed can no longer be settled by that run. The next
// opening turns it to failed with kInterruptedNoteError, after which hasExportedNote no longer
// reports it and the note can be exported again. The confirmed row must come through unchanged.
TEST(AcStore, PendingRowOfAnEarlierRunReadsFailed) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  std::int64_t id = 0;
  {
    AcStore store(path);
    id = store.insertExportedNote(exported("猫", "D", "pending"));
    store.insertExportedNote(exported("犬", "D", "confirmed"));
    EXPECT_TRUE(store.hasExportedNote("猫", "D"));
  }
  AcStore store(path);
  EXPECT_EQ(scalar(path, "SELECT status || '|' || error_message FROM exported_notes WHERE id=" + std::to_string(id)),
            std::string("failed|") + Anki::kInterruptedNoteError);
  EXPECT_FALSE(store.hasExportedNote("猫", "D"));
  EXPECT_TRUE(store.hasExportedNote("犬", "D"));
}

// A pending row of a store that is still open may yet be confirmed: another
// opening leaves it, the next opening of the file alone repairs it.
TEST(AcStore, PendingRowOfALiveStoreStays) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  std::string const statusOf = "SELECT status FROM exported_notes WHERE surface = '猫'";
  {
    AcStore live(path);
    std::int64_t const row = live.insertExportedNote(exported("猫", "D", "pending"));
    {
      // This store closes before the third one opens. The third opening thus shows that closing
      // one store does not make the file look abandoned while live still uses it.
      AcStore second(path);
      EXPECT_EQ(scalar(path, statusOf), "pending");
      EXPECT_TRUE(second.hasExportedNote("猫", "D"));
    }
    AcStore third(path);
    EXPECT_EQ(scalar(path, statusOf), "pending");
    live.updateExportedNote(row, "confirmed", 42, "");
    live.insertExportedNote(exported("犬", "D", "pending"));  // left by a run that ends now
  }
  // Both earlier stores are gone here, so this opening does repair. It must fail only the row left
  // pending and keep the one confirmed in time.
  AcStore alone(path);
  EXPECT_EQ(scalar(path, statusOf), "confirmed");
  EXPECT_EQ(scalar(path, "SELECT status FROM exported_notes WHERE surface = '犬'"), "failed");
}

// Two stores on one file write at once: each statement waits for the
// other's lock instead of failing with "database is locked".
TEST(AcStore, TwoStoresWriteAtOnce) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  AcStore a(path), b(path);
  std::atomic<int> errors{0};
  // The bases 0 and 10000 keep the note ids and surfaces of the two threads apart, so neither
  // replaces the other's rows, and 300 rounds each must leave 600. With base 0 the first round
  // passes note id 0, which stores no id, yet the row still becomes confirmed and is counted.
  auto writes = [&](AcStore& store, int base) {
    try {
      for (int i = 0; i < 300; ++i) {
        store.upsertStudyItem(item(base + i, "D", "s" + std::to_string(base + i)));
        std::int64_t const row = store.insertExportedNote(exported("e" + std::to_string(base + i), "D", "pending"));
        store.updateExportedNote(row, "confirmed", base + i, "");
        store.setMeta("k" + std::to_string(base), std::to_string(i));
      }
    } catch (SQLite::Exception const& e) {
      // Caught inside the thread, because an exception that leaves a thread's function ends the
      // whole process.
      ADD_FAILURE() << e.what();
      ++errors;
    }
  };
  std::thread first([&] { writes(a, 0); });
  std::thread second([&] { writes(b, 10000); });
  first.join();
  second.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(a.countStudyItems("D"), 600);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM exported_notes WHERE status = 'confirmed'"), "600");
}

// The lookups the commands and queries make are served by the indexes.
TEST(AcStore, LookupsUseIndexes) {
  velra_test::TempDir dir;
  std::string const path = dir.file("anki.db3");
  { AcStore store(path); }
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  for (char const* sql : {Anki::StoreSql::kHasExported, Anki::StoreSql::kHasNoteFor,
                          Anki::StoreSql::kGetStudyItem, Anki::StoreSql::kCountDeck}) {
    // The plan is made when the statement is prepared, so the parameters can stay unbound. Column
    // 3 holds the description of a step: SEARCH for a lookup through an index or row id, SCAN for
    // a walk over the table.
    SQLite::Statement q(db, std::string("EXPLAIN QUERY PLAN ") + sql);
    std::string plan;
    while (q.executeStep()) plan += q.getColumn(3).getString() + "\n";
    EXPECT_EQ(plan.find("SCAN exported_notes"), std::string::npos) << sql << "\n" << plan;
    EXPECT_EQ(plan.find("SCAN study_items"), std::string::npos) << sql << "\n" << plan;
    // Guards against a plan that passes the two checks above only because its text names no table
    // scan in that form.
    EXPECT_NE(plan.find("SEARCH"), std::string::npos) << sql << "\n" << plan;
  }
}

// Reads while a run of upserts writes: no error and no torn row.
TEST(AcStore, SharedBetweenThreads) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  std::atomic<bool> done{false};
  std::atomic<int> errors{0};
  std::thread writer([&] {
    try {
      // 400 upserts over 100 note ids write each id four times, so replacements happen while the
      // other thread reads, and 100 rows must remain.
      for (int i = 0; i < 400; ++i) store.upsertStudyItem(item(i % 100, "D", "s" + std::to_string(i)));
    } catch (...) {
      ++errors;
    }
    done = true;
  });
  int reads = 0;
  // The lower bound of ten reads keeps the test from passing without reading when the writer
  // finishes first.
  while (!done || reads < 10) {
    try {
      for (auto const& it : store.listStudyItems("D", "", 0)) {
        // Both conditions hold for any row made by item(), whichever upsert wrote it.
        if (it.anki_mod != it.anki_note_id * 10 || it.reading != "よみ") ++errors;
      }
      store.countStudyItems("D");
      store.hasNoteFor("s1");
    } catch (...) {
      ++errors;
    }
    ++reads;
  }
  writer.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(store.countStudyItems("D"), 100);
}

}  // namespace
