// The study lists and the lookup log on a user database of their own, each
// next to raw SQLite (the sqlite3 C API, one statement prepared once and
// reset per row, the same pragmas and table): adding new word ids, the
// membership test, importing a 10,000-line list file, recording distinct
// lookups. Also reported: the most looked-up words and one word's figures
// on 100,000 lookups, and the exported notesAddWord with its full open.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus/lookup_log.h"
#include "corpus/user_notes.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"

namespace {

// page_size comes before journal_mode=WAL because SQLite can't change the page size of a database
// already in WAL mode.
constexpr const char* kNotesPragmas =
    "PRAGMA main.page_size = 4096;PRAGMA main.cache_size=10000;PRAGMA main.synchronous=NORMAL;"
    "PRAGMA foreign_keys = ON;PRAGMA main.journal_mode=WAL;PRAGMA wal_autocheckpoint=1000;"
    "PRAGMA main.temp_store=MEMORY;";
// UNIQUE(jmid, USERID) makes SQLite keep an index, so each insert pays for it and the membership
// query can search it. The TEXT column turns bound integers into text, both when storing and when
// comparing.
constexpr const char* kWordList =
    "CREATE TABLE IF NOT EXISTS WordList (ID INTEGER PRIMARY KEY AUTOINCREMENT, jmid TEXT, USERID INTEGER, "
    "UNIQUE(jmid, USERID));";
constexpr const char* kLogPragmas =
    "PRAGMA main.journal_mode=WAL;PRAGMA wal_autocheckpoint=1000;PRAGMA main.temp_store=MEMORY;";
// Both indexes exist before any row goes in, so every insert into this table also updates them.
constexpr const char* kLogTable =
    "CREATE TABLE IF NOT EXISTS lookup_log (  ID INTEGER PRIMARY KEY AUTOINCREMENT,  word TEXT NOT NULL,  "
    "context TEXT,  at INTEGER NOT NULL);CREATE INDEX IF NOT EXISTS idx_lookup_word ON lookup_log(word);"
    "CREATE INDEX IF NOT EXISTS idx_lookup_at ON lookup_log(at);";
constexpr int kImportLines = 10000;

// The process's user database lives in the folder; raw files beside it.
velra_bench::BenchFolder& folder() {
  // f is constructed before any static that calls folder() first, so it is also destroyed after
  // them.
  static velra_bench::BenchFolder f;
  // The static's initialiser runs the setup once per process; later calls only return the folder.
  static const bool pointed = [] {
    velra_bench::settingsInFolder(f);
    std::filesystem::create_directories(f.path() / "user");
    Settings::setDatabasePathOverrides(f.file("corpus.db3"), f.file("user"));
    return true;
  }();
  (void)pointed;
  return f;
}

// Owns one connection. Statements from prepare() belong to the caller and must be finalized before
// the destructor runs, since sqlite3_close refuses to close a connection that still has some.
class RawDb {
 public:
  RawDb(const std::string& name, const char* pragmas, const char* schema) {
    sqlite3_open(folder().file(name).c_str(), &db_);
    // Two benchmarks keep their own static connection to raw-notes.db3, so a locked file is waited
    // for, up to 5 seconds.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, pragmas, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, schema, nullptr, nullptr, nullptr);
  }
  ~RawDb() { sqlite3_close(db_); }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    return st;
  }
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

Notes::UserNotes& notes() {
  // Sets the path overrides before the UserNotes below is constructed.
  folder();
  static Notes::UserNotes n;
  return n;
}

// Lives outside the benchmark because the library may call the function several times while it
// settles the iteration count. Starting again at 1000000 would repeat ids that are already stored.
std::uint32_t g_nextWord = 1000000;

void BM_AddWordNewIds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(notes().addWord(g_nextWord++, 1));
}

void BM_AddWordRawSqlite(benchmark::State& state) {
  static RawDb raw("raw-notes.db3", kNotesPragmas, kWordList);
  static std::uint32_t next = 1000000;
  sqlite3_stmt* insert = raw.prepare("INSERT INTO WordList(jmid, USERID) VALUES(?, ?);");
  // There is no BEGIN here, so each step commits its own row.
  for (auto _ : state) {
    sqlite3_bind_int64(insert, 1, next++);
    sqlite3_bind_int64(insert, 2, 1);
    benchmark::DoNotOptimize(sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

void BM_IsWordAdded(benchmark::State& state) {
  // Stores 1,000 ids for user 2 once, before the timed loop, so every lookup below asks about a
  // word that was added.
  static const bool added = [] {
    for (std::uint32_t id = 2000000; id < 2001000; ++id) notes().addWord(id, 2);
    return true;
  }();
  (void)added;
  std::uint32_t id = 0;
  // The remainder keeps the ids within 2000000 to 2000999: when id reaches 1000 the lookups start
  // again at 2000000.
  for (auto _ : state) benchmark::DoNotOptimize(notes().isWordAdded(2000000 + (id++ % 1000), 2));
}

void BM_IsWordAddedRawSqlite(benchmark::State& state) {
  static RawDb raw("raw-notes.db3", kNotesPragmas, kWordList);
  // One transaction spares the seeding 1,000 separate commits. OR IGNORE lets a repeated call of
  // this function meet the rows it stored before.
  raw.exec("BEGIN");
  sqlite3_stmt* insert = raw.prepare("INSERT OR IGNORE INTO WordList(jmid, USERID) VALUES(?, 2);");
  for (std::int64_t id = 2000000; id < 2001000; ++id) {
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  raw.exec("COMMIT");
  // The pair is unique, so the count is 0 or 1, and the query yields a row even when nothing
  // matches.
  sqlite3_stmt* count = raw.prepare("SELECT COUNT (jmid) FROM WordList WHERE jmid=? AND USERID=?;");
  std::uint32_t id = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(count, 1, 2000000 + (id++ % 1000));
    sqlite3_bind_int64(count, 2, 2);
    if (sqlite3_step(count) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
    sqlite3_reset(count);
  }
  sqlite3_finalize(count);
}

const std::string& importFile() {
  static const std::string path = [] {
    const std::string p = folder().file("import.txt");
    std::ofstream out(p);
    // Writes "3000000," to "3009999,", one id per line. The stream closes when the lambda returns,
    // so the file is complete before anyone gets its path.
    for (int i = 0; i < kImportLines; ++i) out << 3000000 + i << ",\n";
    return p;
  }();
  return path;
}

// Each round imports for a new user, so every line inserts a row.
void BM_ImportWordList10000(benchmark::State& state) {
  static std::int64_t user = 100;
  for (auto _ : state) benchmark::DoNotOptimize(notes().importWordList(user++, importFile()));
  state.counters["lines"] = kImportLines;
}

void BM_ImportRawInsertsOneTransaction(benchmark::State& state) {
  static RawDb raw("raw-import.db3", kNotesPragmas, kWordList);
  sqlite3_stmt* insert = raw.prepare("INSERT OR IGNORE INTO WordList(jmid, USERID) VALUES(?, ?);");
  static std::int64_t user = 100;
  for (auto _ : state) {
    raw.exec("BEGIN");
    for (int i = 0; i < kImportLines; ++i) {
      sqlite3_bind_int(insert, 1, 3000000 + i);
      sqlite3_bind_int64(insert, 2, user);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    raw.exec("COMMIT");
    // A new user makes the same ids new pairs: (3000000, 100) in one round, (3000000, 101) in the
    // next. Without this, OR IGNORE would skip every row.
    ++user;
  }
  sqlite3_finalize(insert);
  state.counters["lines"] = kImportLines;
}

Notes::LookupLog& lookupLog() {
  folder();
  static Notes::LookupLog log;
  return log;
}

void BM_LookupLogRecordDistinctWords(benchmark::State& state) {
  static std::uint64_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lookupLog().record("word" + std::to_string(next++), "bench"));
}

void BM_LookupLogRawInsert(benchmark::State& state) {
  static RawDb raw("raw-log.db3", kLogPragmas, kLogTable);
  static std::uint64_t next = 0;
  sqlite3_stmt* insert = raw.prepare("INSERT INTO lookup_log (word, context, at) VALUES (?, ?, ?);");
  for (auto _ : state) {
    const std::string word = "word" + std::to_string(next++);
    // SQLITE_TRANSIENT makes SQLite copy the text, as word is destroyed each round while the
    // binding outlives it. The literal below lasts for the whole run and needs no copy.
    sqlite3_bind_text(insert, 1, word.c_str(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "bench", 5, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, 1767600000);
    benchmark::DoNotOptimize(sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

// 100,000 lookups of 5,000 words, seeded as rows in their own file.
void seedLog() {
  // The folder log-100k must exist already, because SQLite creates files but not directories. raw
  // is local, so its connection is closed before the log is opened on this file.
  static const bool seeded = [] {
    RawDb raw("log-100k/userdict.db3", kLogPragmas, kLogTable);
    raw.exec("BEGIN");
    sqlite3_stmt* insert = raw.prepare("INSERT INTO lookup_log (word, context, at) VALUES (?, 'seed', ?);");
    for (int i = 0; i < 100000; ++i) {
      // 7919 shares no factor with 5000, so each run of 5,000 rows names every word once in
      // scattered order: w0, w2919, w838. Each word ends up with 20 lookups.
      const std::string word = "w" + std::to_string((i * 7919) % 5000);
      sqlite3_bind_text(insert, 1, word.c_str(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 2, 1767600000 + i * 60);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    raw.exec("COMMIT");
    return true;
  }();
  (void)seeded;
}

Notes::LookupLog& seededLog() {
  folder();
  static const bool made = [] {
    std::filesystem::create_directories(folder().path() / "log-100k");
    return true;
  }();
  (void)made;
  seedLog();
  // The overrides point at the seeded folder only while this log is constructed, then return to
  // "user" for whatever opens its database later.
  static Notes::LookupLog* log = [] {
    Settings::setDatabasePathOverrides(folder().file("corpus.db3"), folder().file("log-100k"));
    auto* l = new Notes::LookupLog();
    Settings::setDatabasePathOverrides(folder().file("corpus.db3"), folder().file("user"));
    return l;
  }();
  return *log;
}

void BM_MostLookedUp20On100000(benchmark::State& state) {
  // Fetched before the loop, so the seeding is not timed.
  Notes::LookupLog& log = seededLog();
  for (auto _ : state) benchmark::DoNotOptimize(log.mostLookedUp(20));
}

void BM_StatsOn100000(benchmark::State& state) {
  Notes::LookupLog& log = seededLog();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(log.stats("w" + std::to_string(i++ % 5000)));
}

void BM_NotesAddWordFullOpen(benchmark::State& state) {
  // Sets the path overrides, since this benchmark doesn't go through notes().
  folder();
  static std::uint32_t id = 5000000;
  for (auto _ : state) benchmark::DoNotOptimize(Notes::notesAddWord(id++, 3));
}

}  // namespace

BENCHMARK(BM_AddWordNewIds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddWordRawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsWordAdded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsWordAddedRawSqlite)->Unit(benchmark::kMicrosecond);
// One iteration is a whole 10,000-line import, hence milliseconds here and in the raw counterpart.
BENCHMARK(BM_ImportWordList10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRawInsertsOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupLogRecordDistinctWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupLogRawInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MostLookedUp20On100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsOn100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotesAddWordFullOpen)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
