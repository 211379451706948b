// The maintenance of the main corpus on one real-size corpus (the real
// JMdict-layout file, the whole UniDic lexicon, every KANJIDIC2 character,
// generated Tatoeba rows, the KanjiVG rows of the real SVGs, the standard
// JLPT and WordNet rows): reindexDatabases, removeDictionaries,
// makeReaderCorpus and accentDataMissing, each next to raw SQLite (the
// sqlite3 C API) doing the same work on an identical copy in the same run.
// With CI set the corpus is a small slice of the same sources.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "dicts/dict_mgmt.h"
#include "dicts/published_corpus.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/data_file.h"
#include "support/generated_tatoeba.h"
#include "support/jmdict_xml_corpus.h"
#include "support/kanjidic2_slice.h"
#include "support/kanjivg_sample.h"
#include "support/test_corpus.h"
#include "support/unidic_lexicon.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Any value counts, even an empty one, since only the variable's presence is tested.
bool ci() { return std::getenv("CI") != nullptr; }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Every code point of the CJK blocks KANJIDIC2 draws on, as UTF-8: all of
// its characters are among them.
std::vector<std::string> allCjkLiterals() {
  std::vector<std::string> out;
  // Encodes one code point. U+4E00 takes the three-byte form E4 B8 80, and U+20000 the four-byte
  // form F0 A0 80 80. The one- and two-byte forms are not needed because the lowest code point
  // passed in is U+3400.
  auto add = [&](char32_t c) {
    std::string s;
    if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    }
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    out.push_back(s);
  };
  for (char32_t c = 0x3400; c <= 0x4DBF; ++c) add(c);
  for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) add(c);
  for (char32_t c = 0xF900; c <= 0xFAFF; ++c) add(c);
  // Together the four ranges give 93,632 literals, unassigned code points included.
  for (char32_t c = 0x20000; c <= 0x2FFFF; ++c) add(c);
  return out;
}

// The single-kanji SVGs of kanjivg-all.zip (variants left out, as the
// combined release file does), written under `folder`.
std::vector<fs::path> extractKanjiVg(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<fs::path> files;
  archive* zip = archive_read_new();
  archive_read_support_format_zip(zip);
  if (archive_read_open_filename(zip, velra_bench::requireDataFile("kanjivg/kanjivg-all.zip").c_str(), 1 << 16) !=
      ARCHIVE_OK) {
    archive_read_free(zip);
    throw std::runtime_error("cannot open kanjivg-all.zip");
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
    const fs::path name = fs::path(archive_entry_pathname(entry)).filename();
    // Only the file name is tested, so folders inside the archive do not matter. A directory entry
    // has no .svg extension and drops out here, and a hyphen in the name marks a variant.
    if (name.extension() != ".svg" || name.string().find('-') != std::string::npos) continue;
    std::string text(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    // An entry that yields fewer bytes than its header declares is left out rather than written
    // truncated.
    if (archive_read_data(zip, text.data(), text.size()) != static_cast<la_ssize_t>(text.size())) continue;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is listed.
    std::ofstream(folder / name, std::ios::binary) << text;
    files.push_back(folder / name);
  }
  archive_read_free(zip);
  return files;
}

// The folder must stay the first member: the path initialisers below call it, and members are
// initialised in order of declaration. The source file is built once; benchmarks that change a
// corpus work on the two copies, while the others read the source directly.
struct Corpus {
  velra_bench::BenchFolder folder;
  std::string source = folder.file("source.db3");
  std::string library = folder.file("library.db3");
  std::string raw = folder.file("raw.db3");
  std::vector<std::string> indexSql;  // what the re-index made, in order

  Corpus() {
    const auto start = Clock::now();
    {
      // The inner scope closes this connection before the raw one below opens the same file.
      velra_test::TestCorpus corpus(source);
      // Without a journal or syncs a crash would ruin the file, which is acceptable for one that
      // is rebuilt on every run. Neither setting is stored in the database.
      corpus.db().exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
      corpus.createTables();
      const std::set<std::string> words =
          ci() ? std::set<std::string>{"日本", "食べる", "飲む", "猫", "学生", "ありがとう"} : std::set<std::string>{};
      velra_test::loadJmdictXml(corpus.db(), words, velra_bench::requireDataFile("jmdict/JMdict.gz"));
      velra_test::loadUniDicLexicon(corpus.db(), ci() ? std::set<std::string>{"日本", "食べる", "猫", "を", "は"}
                                                     : std::set<std::string>{});
      velra_test::loadKanjidic2(corpus.db(), ci() ? velra_test::kanjidic2Slice() : allCjkLiterals());
      corpus.fill(velra_test::Dict::JLPT);
      corpus.fill(velra_test::Dict::WordNet);
      corpus.addKanjiVg(ci() ? velra_test::kanjiVgSampleFiles() : extractKanjiVg(folder.path() / "kanjivg"));
      // The SVGs are not needed once their rows are loaded. With CI set the folder was never made,
      // and remove_all accepts a missing path.
      fs::remove_all(folder.path() / "kanjivg");
    }
    {
      // Must outlive the ATTACH below, which reads its file. SELECT * matches columns by position,
      // so the generated tables need the same column order as the corpus tables.
      velra_bench::GeneratedTatoeba tatoeba(ci() ? 2000 : 100000, ci() ? 6000 : 400000);
      sqlite3* db = open(source);
      exec(db, "ATTACH DATABASE '" + tatoeba.source() + "' AS t;");
      for (const char* table :
           {"TatoebaJPNExamples", "TatoebaENGExamples", "TatoebaJPNENGLinks", "TatoebaIndices", "TatoebaAudio"})
        exec(db, std::string("INSERT INTO main.") + table + " SELECT * FROM t." + table + ";");
      exec(db, "DETACH DATABASE t;");
      sqlite3_close(db);
    }
    // Indexed once, as a corpus in use is.
    Settings::setDatabasePathOverrides(source, folder.file("user"));
    // reindexDatabases takes no path and works on the configured corpus, so the override has to
    // come first. It also has to run before the index list is read, because indexSql is what the
    // raw re-index replays.
    if (!DictManagement::reindexDatabases()) throw std::runtime_error("the first re-index failed");
    sqlite3* db = open(source);
    sqlite3_stmt* list = nullptr;
    // Indexes that SQLite makes for PRIMARY KEY and UNIQUE constraints have no SQL text and cannot
    // be created or dropped by hand, hence the NULL test.
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid;",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
      indexSql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    sqlite3_close(db);
    buildSeconds = seconds(Clock::now() - start);
    sourceMb = static_cast<double>(fs::file_size(source)) / 1e6;
  }

  // The default flags leave out SQLITE_OPEN_CREATE, so a wrong path throws instead of producing an
  // empty database.
  static sqlite3* open(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    return db;
  }
  // A writing connection set up as the library sets up the main corpus's.
  static sqlite3* openLikeTheCorpus(const std::string& path) {
    sqlite3* db = open(path);
    // The page size comes before WAL because it cannot be changed once a database is in WAL mode.
    // A negative cache size counts KiB, so -307200 is 300 MiB; the mmap size is 256 MiB.
    exec(db,
         "PRAGMA main.page_size=8192;PRAGMA main.cache_size=-307200;PRAGMA main.synchronous=NORMAL;"
         "PRAGMA foreign_keys=OFF;PRAGMA main.journal_mode=WAL;PRAGMA main.temp_store=MEMORY;"
         "PRAGMA main.mmap_size=268435456;");
    return db;
  }
  static void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message belongs to SQLite and has to be copied before it is freed. The SQL is cut to
      // 80 characters to keep the exception readable.
      const std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql.substr(0, 80) + ": " + text);
    }
  }
  // Reads the first column, which must not be NULL, as a string cannot be built from a null
  // pointer. SQL that fails to prepare gives an empty list, not an exception.
  static std::vector<std::string> column(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
  }
  static long long integer(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    // A missing row or a failed prepare gives -1, which matches neither the 0 nor the 1 that
    // callers compare with.
    const long long v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
  }

  // Identical copies for the library and the floor.
  void copies() {
    for (const std::string& to : {library, raw}) {
      // The side files go too, since a -wal left from the previous iteration does not belong to
      // the new copy. Only the main file is copied, so the source must have no changes waiting in
      // a WAL of its own.
      for (const char* tail : {"", "-wal", "-shm"}) fs::remove(to + tail);
      fs::copy_file(source, to, fs::copy_options::overwrite_existing);
    }
    // Points the library at its own copy; the raw steps get the other path directly.
    Settings::setDatabasePathOverrides(library, folder.file("user"));
  }
  void dropCopies() {
    for (const std::string& to : {library, raw})
      for (const char* tail : {"", "-wal", "-shm"}) fs::remove(to + tail);
  }

  // These zeros are set before the constructor body runs, so they do not overwrite the figures it
  // stores.
  double buildSeconds = 0;
  double sourceMb = 0;
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

// Turns summed durations into means per iteration. With library at 2,200 ms and floor at 2,000 ms
// the ratio is 1.1. The target is only shown beside it; missing it fails nothing.
void report(benchmark::State& state, Clock::duration library, Clock::duration floor, double target) {
  const double n = static_cast<double>(state.iterations());
  state.counters["library_ms"] = seconds(library) * 1000.0 / n;
  state.counters["raw_sqlite_ms"] = seconds(floor) * 1000.0 / n;
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = target;
  state.counters["corpus_mb"] = corpus().sourceMb;
  state.counters["fixture_build_s"] = corpus().buildSeconds;
}

// Whether the raw steps end as the library's removal does, with a VACUUM,
// or as its re-index does, with one only when a sixty-fourth of the file is
// free pages.
enum class Vacuum { Always, WhenWorthIt };

// One maintenance call on a fresh copy, next to its raw steps on another copy
// over a connection set up as the corpus's; both end with the library's
// VACUUM and a checkpoint.
template <typename Call, typename RawSteps>
void againstRawSqlite(benchmark::State& state, const char* name, Call&& call, RawSteps&& rawSteps,
                      Vacuum vacuum = Vacuum::Always) {
  // Fetched before the loop so that a first-time build of the corpus stays out of the timings.
  auto& c = corpus();
  Clock::duration library{}, floor{};
  for (auto _ : state) {
    // Copying happens before t0, so the counters leave it out, although the benchmark's own time
    // column includes it.
    c.copies();
    const auto t0 = Clock::now();
    const bool ok = call();
    const auto t1 = Clock::now();
    if (!ok) {
      state.SkipWithError((std::string(name) + " failed").c_str());
      break;
    }
    // Opening and closing the raw connection count towards the floor.
    sqlite3* db = Corpus::openLikeTheCorpus(c.raw);
    rawSteps(db);
    // Multiplying avoids the rounding of a division. In a file of 100,000 pages, 1,562 free pages
    // give 99,968 and no VACUUM, while 1,563 give 100,032 and trigger one.
    if (vacuum == Vacuum::Always ||
        Corpus::integer(db, "PRAGMA freelist_count;") * 64 >= Corpus::integer(db, "PRAGMA page_count;"))
      Corpus::exec(db, "VACUUM;");
    // In WAL mode the changes sit in the log until a checkpoint, so this puts the cost of writing
    // them to the main file inside the floor.
    Corpus::exec(db, "PRAGMA wal_checkpoint;");
    sqlite3_close(db);
    const auto t2 = Clock::now();
    library += t1 - t0;
    floor += t2 - t1;
  }
  c.dropCopies();
  report(state, library, floor, 1.1);
}

void BM_ReindexAgainstRawSqlite(benchmark::State& state) {
  againstRawSqlite(state, "reindexDatabases", DictManagement::reindexDatabases, [](sqlite3* db) {
    // The names are collected before anything is dropped, because SQLite reports a locked table if
    // an index is dropped while a SELECT is still being stepped.
    for (const auto& name : Corpus::column(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"))
      Corpus::exec(db, "DROP INDEX \"" + name + "\";");
    // Overrides the MEMORY setting of the connection, so the large sorts behind CREATE INDEX can
    // spill to disk.
    Corpus::exec(db, "PRAGMA temp_store=FILE;");
    for (const auto& sql : corpus().indexSql) Corpus::exec(db, sql);
  }, Vacuum::WhenWorthIt);
}
BENCHMARK(BM_ReindexAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveDictionariesAgainstRawSqlite(benchmark::State& state) {
  againstRawSqlite(state, "removeDictionaries", DictManagement::removeDictionaries, [](sqlite3* db) {
    std::string batch;
    // Shadow tables have their own type in this list and are left out, since they go with their
    // virtual table. SQLite's internal sqlite_ tables cannot be dropped.
    for (const auto& name : Corpus::column(db, "SELECT name FROM pragma_table_list WHERE schema='main' AND type IN "
                                               "('table','virtual') AND name NOT LIKE 'sqlite_%';"))
      batch += "DROP TABLE \"" + name + "\";";
    // No transaction is opened around the batch, so each DROP commits by itself.
    Corpus::exec(db, batch);
  });
}
BENCHMARK(BM_RemoveDictionariesAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reader corpus's probes, quick check and compaction, by hand.
bool rawReaderCorpus(const std::string& source, const std::string& artifact) {
  sqlite3* db = Corpus::open(source, SQLITE_OPEN_READONLY);
  bool complete = true;
  for (const char* table : {"KanjiElement", "ReadElement", "GLOSS", "KanjiDict", "KanjiVG", "KanjiVG_stroke",
                            "TatoebaJPNExamples", "TatoebaJPNENGLinks", "TatoebaIndices", "UniDic", "JLPT",
                            "WordNetSynonyms"}) {
    // Each table must exist and hold at least one row. After the first failure the && chain skips
    // the remaining probes, including the quick check, but the compaction below still runs.
    complete = complete &&
               Corpus::integer(db, std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='") +
                                       table + "';") == 1 &&
               Corpus::integer(db, std::string("SELECT EXISTS(SELECT 1 FROM \"") + table + "\");") == 1;
  }
  complete = complete &&
             Corpus::integer(db, "SELECT COUNT(*) FROM pragma_table_info('UniDic') WHERE name='accent_type';") == 1 &&
             Corpus::integer(db, "SELECT EXISTS(SELECT 1 FROM UniDic WHERE accent_type IS NOT NULL AND "
                                 "accent_type != '');") == 1;
  // A sound database answers with the single row "ok"; the argument stops the check at the first
  // problem.
  complete = complete && Corpus::column(db, "PRAGMA quick_check(1);") == std::vector<std::string>{"ok"};
  const std::string temp = artifact + ".tmp";
  // VACUUM INTO refuses a target that already has content, so a leftover from an interrupted run
  // must go first.
  fs::remove(temp);
  Corpus::exec(db, "VACUUM INTO '" + temp + "';");
  sqlite3_close(db);
  // Renaming only after the close means the final name never shows a half-written file.
  fs::rename(temp, artifact);
  return complete;
}

void BM_MakeReaderCorpusAgainstRawSqlite(benchmark::State& state) {
  auto& c = corpus();
  const std::string libraryArtifact = c.folder.file("reader-library.db3");
  const std::string rawArtifact = c.folder.file("reader-raw.db3");
  Clock::duration library{}, floor{}, sync{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const auto result = DictManagement::makeReaderCorpus(c.source, libraryArtifact, nullptr);
    const auto t1 = Clock::now();
    // Sits between t1 and t2, so neither side is charged for the deletion.
    fs::remove(libraryArtifact);
    const auto t2 = Clock::now();
    const bool complete = rawReaderCorpus(c.source, rawArtifact);
    const auto t3 = Clock::now();
    // The library also makes the artifact durable; shown apart, as the
    // floor names no sync.
    const int fd = ::open(rawArtifact.c_str(), O_RDONLY);
    // The comma keeps both calls under the if, so a failed open skips the sync and the close
    // alike.
    if (fd >= 0) ::fsync(fd), ::close(fd);
    sync += Clock::now() - t3;
    fs::remove(rawArtifact);
    if (!result.ok || !complete) {
      std::string missing;
      // Each name gets a leading space, so UniDic and JLPT are appended to the error as " UniDic
      // JLPT".
      for (const auto& m : result.missing) missing += " " + m;
      state.SkipWithError(("reader corpus: " + result.error + missing).c_str());
      break;
    }
    library += t1 - t0;
    floor += t3 - t2;
  }
  report(state, library, floor, 1.15);
  state.counters["artifact_fsync_ms"] = seconds(sync) * 1000.0 / static_cast<double>(state.iterations());
  // Adds the sync to the raw side only, as the library's time already contains its own. With
  // library 11.5 s, floor 9 s and sync 1 s, the plain ratio is about 1.28 and this one 1.15.
  state.counters["ratio_to_floor_with_fsync"] = seconds(library) / seconds(floor + sync);
}
BENCHMARK(BM_MakeReaderCorpusAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(ci() ? 1 : 2);

void BM_AccentDataMissingAgainstRawSqlite(benchmark::State& state) {
  auto& c = corpus();
  // The copying benchmarks leave the override on a library copy that dropCopies has deleted, so it
  // must be set back to the source.
  Settings::setDatabasePathOverrides(c.source, c.folder.file("user"));
  Clock::duration library{}, floor{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool missing = DictManagement::accentDataMissing();
    const auto t1 = Clock::now();
    sqlite3* db = Corpus::open(c.source, SQLITE_OPEN_READONLY);
    const bool rawMissing =
        Corpus::integer(db, "SELECT COUNT(*) FROM pragma_table_info('UniDic') WHERE name='accent_type';") == 0 ||
        Corpus::integer(db, "SELECT EXISTS(SELECT 1 FROM UniDic WHERE accent_type IS NOT NULL AND "
                            "accent_type != '');") == 0;
    sqlite3_close(db);
    const auto t2 = Clock::now();
    // Either side reporting missing accents ends the run, so the CI slice must contain accented
    // rows too.
    if (missing || rawMissing) {
      state.SkipWithError("the real lexicon has accent marks");
      break;
    }
    library += t1 - t0;
    floor += t2 - t1;
  }
  // These calls are reported in microseconds, so the counters are set here and not through
  // report().
  const double n = static_cast<double>(state.iterations());
  state.counters["library_us"] = seconds(library) * 1e6 / n;
  state.counters["raw_sqlite_us"] = seconds(floor) * 1e6 / n;
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.2;
}
BENCHMARK(BM_AccentDataMissingAgainstRawSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
