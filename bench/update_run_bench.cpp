// The update run's own work around the compilers on real-size compiled
// files: a stand-in compiler hands updateDictionaryDetailed a prepared
// JMdict-layout file (the real 267,379 entries) and one holding the whole
// UniDic lexicon, then reindexDatabases runs; next to raw SQLite doing the
// same work on a fresh corpus in the same run: ATTACH, CREATE TABLE ... AS
// SELECT, the catalogue's CREATE INDEX statements, VACUUM, wal_checkpoint.
// With CI set both files are small slices of the same sources.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_tables.h"
#include "corpus/dict_update.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "support/prepared_compiler.h"
#include "support/settings_env.h"
#include "support/update_sources.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ci() { return std::getenv("CI") != nullptr; }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using velra_bench::PreparedCompiler;

const std::vector<Table> kJmdictTables = {Table::KanjiElement, Table::ReadElement, Table::SenseElement,
                                          Table::POS,          Table::GLOSS,       Table::MISC};

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(sql.substr(0, 80) + ": " + text);
  }
}

struct Prepared {
  velra_test::SettingsEnv settings;
  std::string jmdict = settings.dir.file("jmdict-compiled.db3");
  std::string unidic = settings.dir.file("unidic-compiled.db3");
  std::string main = Settings::getMainDatabasePath();
  std::string raw = settings.dir.file("raw.db3");
  double jmdictMb = 0, unidicMb = 0;

  Prepared() {
    velra_bench::writeUpdateSources(jmdict, unidic);
    jmdictMb = static_cast<double>(fs::file_size(jmdict)) / 1e6;
    unidicMb = static_cast<double>(fs::file_size(unidic)) / 1e6;
  }

  static void removeCorpus(const std::string& path) {
    for (const char* tail : {"", "-wal", "-shm", "-journal"}) fs::remove(path + tail);
  }

  // The indexes the library's run left, as statements, in order.
  std::vector<std::string> indexStatements() const {
    std::vector<std::string> out;
    SQLite::Database db(main, SQLite::OPEN_READONLY);
    SQLite::Statement list(db, "SELECT sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid;");
    while (list.executeStep()) out.push_back(list.getColumn(0).getString());
    return out;
  }

  std::vector<std::string> tablesOf(sqlite3* db, const std::string& schema) const {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT name FROM " + schema + ".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
  }

  // The same work by hand on a fresh corpus.
  // Returns the time of the copies (ATTACH to DETACH).
  Clock::duration rawRun(const std::vector<std::string>& indexes) const {
    removeCorpus(raw);
    sqlite3* db = nullptr;
    sqlite3_open(raw.c_str(), &db);
    exec(db,
         "PRAGMA main.page_size=8192;PRAGMA main.cache_size=-307200;PRAGMA main.synchronous=NORMAL;"
         "PRAGMA foreign_keys=OFF;PRAGMA main.journal_mode=WAL;PRAGMA main.temp_store=MEMORY;"
         "PRAGMA main.mmap_size=268435456;");
    const auto start = Clock::now();
    for (const std::string& source : {jmdict, unidic}) {
      exec(db, "ATTACH DATABASE '" + source + "' AS src;");
      exec(db, "BEGIN;");
      for (const auto& table : tablesOf(db, "src"))
        exec(db, "CREATE TABLE main.\"" + table + "\" AS SELECT * FROM src.\"" + table + "\";");
      exec(db, "COMMIT;");
      exec(db, "DETACH DATABASE src;");
    }
    const auto copied = Clock::now() - start;
    for (const auto& sql : indexes) exec(db, sql + ";");
    exec(db, "VACUUM;");
    exec(db, "PRAGMA wal_checkpoint;");
    sqlite3_close(db);
    return copied;
  }
};

Prepared& prepared() {
  static Prepared p;
  return p;
}

void BM_UpdateRunAgainstRawSqlite(benchmark::State& state) {
  auto& p = prepared();
  Clock::duration library{}, floor{}, merges{}, copies{};
  for (auto _ : state) {
    Prepared::removeCorpus(p.main);
    const auto t0 = Clock::now();
    CompileStatus jmdict, unidic;
    {
      PreparedCompiler compiler(p.jmdict, "JMDICT", kJmdictTables);
      jmdict = DictManagement::updateDictionaryDetailed(compiler, true);
    }
    {
      PreparedCompiler compiler(p.unidic, "UNIDIC", {Table::UniDic});
      unidic = DictManagement::updateDictionaryDetailed(compiler, true);
    }
    merges += Clock::now() - t0;
    const bool reindexed = DictManagement::reindexDatabases();
    const auto t1 = Clock::now();
    if (jmdict != CompileStatus::Compiled || unidic != CompileStatus::Compiled || !reindexed) {
      state.SkipWithError("the update run failed");
      break;
    }
    const auto indexes = p.indexStatements();
    const auto t2 = Clock::now();
    copies += p.rawRun(indexes);
    const auto t3 = Clock::now();
    library += t1 - t0;
    floor += t3 - t2;
  }
  Prepared::removeCorpus(p.raw);
  const double n = static_cast<double>(state.iterations());
  state.counters["library_ms"] = seconds(library) * 1000.0 / n;
  state.counters["raw_sqlite_ms"] = seconds(floor) * 1000.0 / n;
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.15;
  // Where the time goes: the two merges against the raw copies, the
  // re-index against the raw indexes, VACUUM and checkpoint.
  state.counters["merges_ms"] = seconds(merges) * 1000.0 / n;
  state.counters["raw_copies_ms"] = seconds(copies) * 1000.0 / n;
  state.counters["reindex_ms"] = seconds(library - merges) * 1000.0 / n;
  state.counters["raw_index_vacuum_ms"] = seconds(floor - copies) * 1000.0 / n;
  state.counters["jmdict_file_mb"] = p.jmdictMb;
  state.counters["unidic_file_mb"] = p.unidicMb;
}
BENCHMARK(BM_UpdateRunAgainstRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(ci() ? 2 : 1);

}  // namespace

BENCHMARK_MAIN();
