// What a learner waits for before the first answer, each step in a child
// process of its own as a start is:
// - a cold start: the front door opened on the corpus and one lookup
//   answered, next to a child that opens the file with raw SQLite and runs
//   the same query;
// - the first lookup right after an update run, next to a later one;
// - first lookups of the front ends with the sampled statistics a start
//   gathers, next to the same lookups with full statistics.
// The corpus is a copy of the file VELRA_BENCH_CORPUS names (a corpus that
// scripts/local-corpus built), else the one the update run's last steps make
// from the real JMdict and UniDic lexicon (slices of them with CI set).
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_ready.h"
#include "corpus/corpus_tables.h"
#include "corpus/dict_update.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_kanjidict.h"
#include "search/dict_search_synonyms.h"
#include "search/dict_search_tatoeba.h"
#include "search/dict_search_unidict.h"
#include "search/search_request.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/folder_settings.h"
#include "support/prepared_compiler.h"
#include "support/update_sources.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ci() { return std::getenv("CI") != nullptr; }

constexpr char kReading[] = "ねこ";
constexpr char kRawLookup[] = "SELECT entry_id FROM ReadElement WHERE reb = ?";

using velra_bench::PreparedCompiler;

void removeCorpus(const std::string& path) {
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) fs::remove(path + tail);
}

struct Fixture {
  velra_bench::BenchFolder folder;
  std::string main = folder.file("corpus.db3");
  std::string jmdict = folder.file("jmdict-compiled.db3");
  std::string unidic = folder.file("unidic-compiled.db3");
  std::string copied = folder.file("given.db3");
  bool given = false;

  Fixture() {
    tinylog::enable(tinylog::warning);
    velra_bench::settingsInFolder(folder);
    Settings::setDatabasePathOverrides(main, folder.file("user"));
    velra_bench::writeUpdateSources(jmdict, unidic);
    if (!updateRun()) throw std::runtime_error("the update run failed");
    if (const char* path = std::getenv("VELRA_BENCH_CORPUS"); path && *path) {
      fs::copy_file(path, copied);
      if (fs::exists(std::string(path) + "-wal")) fs::copy_file(std::string(path) + "-wal", copied + "-wal");
      given = true;
    }
  }

  // What updateDatabasesDetailed does after its compilers: merge, re-index,
  // make ready for search.
  bool updateRun() {
    removeCorpus(main);
    PreparedCompiler j(jmdict, "JMDICT",
                       {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS, Table::GLOSS,
                        Table::MISC});
    PreparedCompiler u(unidic, "UNIDIC", {Table::UniDic});
    return DictManagement::updateDictionaryDetailed(j, true) == CompileStatus::Compiled &&
           DictManagement::updateDictionaryDetailed(u, true) == CompileStatus::Compiled &&
           DictManagement::reindexDatabases() && DictManagement::readyCorpusForSearch();
  }

  // The corpus the cold start and the statistics measure.
  const std::string& measured() const { return given ? copied : main; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs answer() in a child of its own, then finish(); the seconds from the
// child's start to the answer (fork and finish left out).
template <typename Answer, typename Finish>
double secondsToAnswer(Answer&& answer, Finish&& finish) {
  const std::string out = fixture().folder.file("answer.seconds");
  std::filesystem::remove(out);
  const auto result = velra_bench::tryInChild([&] {
    const auto start = Clock::now();
    const bool answered = answer();
    std::ofstream(out) << std::chrono::duration<double>(Clock::now() - start).count();
    finish();
    return answered ? 0 : 3;
  });
  double seconds = -1;
  if (result) std::ifstream(out) >> seconds;
  if (seconds < 0) throw std::runtime_error("a first answer failed");
  return seconds;
}

// The front door's start on path and one lookup, as a process's first
// answer. The door is closed again as a process that ends closes it, so the
// next start finds the files as it would after that process.
double libraryFirstAnswer(const std::string& path) {
  std::shared_ptr<Search::DictSearch> door;
  return secondsToAnswer(
      [&] {
        Settings::setDatabasePathOverrides(path, fixture().folder.file("user"));
        door = Search::DictSearch::acquire();
        return !door->jmdict->id_by_reading(kReading).empty();
      },
      [&] {
        door.reset();
        Search::DictSearch::release();
      });
}

double rawFirstAnswer(const std::string& path) {
  sqlite3* db = nullptr;
  return secondsToAnswer(
      [&] {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, kRawLookup, -1, &query, nullptr);
        sqlite3_bind_text(query, 1, kReading, -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) ++rows;
        sqlite3_finalize(query);
        return rows > 0;
      },
      [&] { sqlite3_close(db); });
}

double ms(double seconds) { return seconds * 1000.0; }

void BM_ColdStartFirstLookup(benchmark::State& state) {
  Fixture& f = fixture();
  const int rounds = ci() ? 1 : 5;
  for (auto _ : state) {
    double library = 1e9, raw = 1e9;
    for (int i = 0; i < rounds; ++i) {
      raw = std::min(raw, rawFirstAnswer(f.measured()));
      library = std::min(library, libraryFirstAnswer(f.measured()));
    }
    state.SetIterationTime(library);
    state.counters["library_ms"] = ms(library);
    state.counters["raw_sqlite_ms"] = ms(raw);
    state.counters["ratio_to_floor"] = library / raw;
    state.counters["target_ms"] = 150;
  }
  state.SetLabel(f.given ? "VELRA_BENCH_CORPUS" : "update run's corpus");
}
BENCHMARK(BM_ColdStartFirstLookup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstLookupAfterUpdateRun(benchmark::State& state) {
  Fixture& f = fixture();
  const int rounds = ci() ? 1 : 3;
  for (auto _ : state) {
    // Each measured the same way: the best of its rounds.
    double first = 1e9, later = 1e9;
    for (int i = 0; i < rounds; ++i) {
      if (!f.updateRun()) {
        state.SkipWithError("the update run failed");
        return;
      }
      first = std::min(first, libraryFirstAnswer(f.main));
      later = std::min(later, libraryFirstAnswer(f.main));
    }
    state.SetIterationTime(first);
    state.counters["first_ms"] = ms(first);
    state.counters["later_ms"] = ms(later);
    state.counters["ratio_to_later"] = first / later;
    state.counters["target_ratio"] = 1.5;
  }
}
BENCHMARK(BM_FirstLookupAfterUpdateRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Words of the corpus spread over its tables, each looked up once: far more
// first lookups than the caches could answer.
struct Words {
  std::vector<std::string> readings, writings, glosses;
};

Words wordsOf(const std::string& path, int count) {
  Words words;
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  // Every stride-th row, so the words spread over the whole table.
  auto take = [&](const std::string& column, const std::string& from, std::vector<std::string>& out) {
    const int rows = db.execAndGet("SELECT COUNT(*) FROM " + from).getInt();
    SQLite::Statement query(db, "SELECT " + column + " FROM " + from + " AND rowid % ?1 = 0 LIMIT ?2");
    query.bind(1, std::max(1, rows / count));
    query.bind(2, count);
    while (query.executeStep()) out.push_back(query.getColumn(0).getString());
  };
  take("reb", "ReadElement WHERE 1", words.readings);
  take("keb", "KanjiElement WHERE 1", words.writings);
  take("gloss", "GLOSS WHERE g_lang = 'eng'", words.glosses);
  return words;
}

// Every front end asked once per word; the seconds they took.
double lookups(Search::DictSearch& door, const Words& words) {
  const auto start = Clock::now();
  std::size_t found = 0;
  const std::size_t n = std::min({words.readings.size(), words.writings.size(), words.glosses.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const auto byReading = door.jmdict->id_by_reading(words.readings[i]);
    found += door.jmdict->id_by_kanji(words.writings[i]).size();
    auto request = std::make_unique<Search::SearchRequest>();
    request->stringToSearch = words.glosses[i];
    request->searchInGlossary = true;
    found += door.jmdict->search(std::move(request)).size();
    if (!byReading.empty()) {
      const unsigned id = byReading.front();
      found += door.jmdict->gloss_by_id(id).size() + door.jmdict->kanji_by_id(id).size() +
               door.jmdict->reading_by_id(id).size() + door.jmdict->pos_by_id(id).size();
    }
    found += door.tatoeba->examples_for_plain_form(words.writings[i], 20).size();
    found += door.unidict->lookup(words.writings[i]).size();
    found += door.synonyms->synonyms_by_word(words.writings[i]).size();
    found += door.kanjidict->id_by_literal(words.writings[i].substr(0, 3));
  }
  benchmark::DoNotOptimize(found);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double lookupsInChild(const std::string& path, const Words& words, bool fullStatistics) {
  const std::string out = fixture().folder.file("lookups.seconds");
  velra_bench::inChild([&] {
    Settings::setDatabasePathOverrides(path, fixture().folder.file("user"));
    auto door = Search::DictSearch::acquire();
    // Both children read every index through a full ANALYZE, so both start
    // as warm; the sampled one then puts its start's statistics back.
    auto& db = *door->corpus->database();
    db.exec("CREATE TEMP TABLE sampled AS SELECT * FROM sqlite_stat1; PRAGMA analysis_limit=0; ANALYZE;");
    if (!fullStatistics)
      db.exec("DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 SELECT * FROM temp.sampled; ANALYZE sqlite_schema;");
    std::ofstream(out) << lookups(*door, words);
    door.reset();
    Search::DictSearch::release();
    return 0;
  });
  double seconds = 0;
  std::ifstream(out) >> seconds;
  return seconds;
}

void BM_LookupsWithSampledStatistics(benchmark::State& state) {
  Fixture& f = fixture();
  const Words words = wordsOf(f.measured(), ci() ? 100 : 2000);
  const int rounds = ci() ? 1 : 3;
  for (auto _ : state) {
    double sampled = 1e9, full = 1e9;
    for (int i = 0; i < rounds; ++i) {
      full = std::min(full, lookupsInChild(f.measured(), words, true));
      sampled = std::min(sampled, lookupsInChild(f.measured(), words, false));
    }
    state.SetIterationTime(sampled);
    state.counters["sampled_ms"] = ms(sampled);
    state.counters["full_statistics_ms"] = ms(full);
    state.counters["ratio_to_full"] = sampled / full;
    state.counters["target_ratio"] = 1.1;
    state.counters["words"] = static_cast<double>(words.readings.size());
  }
  state.SetLabel(f.given ? "VELRA_BENCH_CORPUS" : "update run's corpus");
}
BENCHMARK(BM_LookupsWithSampledStatistics)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
