// The WordNet synonyms and Tatoeba audio parses (extraction, reading, one
// insert a row in one transaction) against the floor of raw extraction
// (libarchive or libbz2) plus a raw SQLite insert of the same rows with one
// prepared statement in one transaction, in the same run; and the peak
// memory of a 1,000,000-row audio parse, measured alone in a child process.
#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "dicts/tatoeba_audio_compiler.h"
#include "dicts/wordnet_synonyms_compiler.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/data_dir.h"
#include "support/raw_table_load.h"
#include "support/raw_unpack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kEntry[] = "wnjpn-syn-database.1.0/jwn_synonyms.ver.1.0";

std::size_t audioRows() { return std::getenv("CI") ? 50'000 : 1'000'000; }

void run(std::string const& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Sources {
  Sources() {
    const auto dir = folder.path();
    // The real database when the data folder has it; else one of its shape.
    const std::filesystem::path real = velra_data::dataPath("wnjpn/wnjpn-syn-database.1.0.zip");
    if (std::filesystem::exists(real)) {
      std::filesystem::copy_file(real, dir / "wn.zip");
      realWordNet = true;
    } else {
      // The real database's shape: 11,753 lines of four tab-separated texts.
      std::filesystem::create_directories(dir / "wnjpn-syn-database.1.0");
      std::ofstream out(dir / kEntry, std::ios::binary);
      for (int i = 0; i < 11'753; ++i)
        out << 100000 + i << "\t語彙" << i << "\t" << 200000 + i * 7 << "\t同義語" << i << "\n";
      out.close();
      run("cd '" + dir.string() + "' && zip -q wn.zip " + kEntry);
    }
    {
      std::ofstream out(dir / "audio.tsv", std::ios::binary);
      for (std::size_t i = 0; i < audioRows(); ++i)
        out << 4704 + i * 3 << "\t" << 1000 + i << "\tuser" << i % 97 << "\tCC BY-NC 4.0\thttps://tatoeba.org/user/" << i % 97 << "\n";
    }
    run("cd '" + dir.string() + "' && bzip2 -kf audio.tsv");
  }
  std::string at(std::string const& name) const { return folder.file(name); }
  velra_bench::BenchFolder folder;
  bool realWordNet = false;
};

Sources& sources() {
  static Sources s;
  return s;
}

// The compiler's parse on a file of its own, as compile runs it; the time of
// the parse and its commit (opening the file and its tables are not timed,
// on either side).
template <typename Compiler>
Clock::duration parseWith(std::string const& db, std::string const& download) {
  Compiler compiler(db);
  compiler.corpus = std::make_shared<Razudud::CorpusAccessPoint>(db);
  compiler.createTables();
  compiler.corpus->database()->exec("PRAGMA cache_size=-32768;PRAGMA mmap_size=0;");  // as compile opens it
  const auto start = Clock::now();
  SQLite::Transaction transaction(*compiler.corpus->database());
  if (!compiler.parseDictionary(download)) throw std::runtime_error("parse failed");
  transaction.commit();
  return Clock::now() - start;
}

std::vector<std::vector<std::string>> tabRows(std::string const& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The floor's insert: one transaction, one prepared statement.
// The time of BEGIN to COMMIT.
Clock::duration rawInsert(std::string const& db, Table table, const char* insertSql,
                          std::vector<std::vector<std::string>> const& rows, std::size_t cells) {
  velra_bench::RawTableLoad load(db, table);
  const auto start = Clock::now();
  load.begin(insertSql);
  for (auto const& row : rows) {
    if (row.size() != cells) continue;
    for (std::size_t i = 0; i < cells; ++i) load.bind(static_cast<int>(i + 1), row[i]);
    load.insert();
  }
  load.commit();
  return Clock::now() - start;  // before the close
}

void report(benchmark::State& state, double rows, Clock::duration ours, Clock::duration floor) {
  const double a = std::chrono::duration<double>(ours).count();
  const double b = std::chrono::duration<double>(floor).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = rows;
  state.counters["parse_rows_per_s"] = rows * n / a;
  state.counters["raw_rows_per_s"] = rows * n / b;
  state.counters["ratio_to_raw"] = a / b;
  state.counters["ceiling_ratio"] = 2.0;
}

// Peak resident memory of the whole audio parse, alone in a child forked
// before any other benchmark has grown this process.
void BM_AudioParsePeakMemory(benchmark::State& state) {
  auto& s = sources();
  double peakMb = 0;
  for (auto _ : state) {
    const auto child = velra_bench::tryInChild([&] {
      parseWith<TatoebaAudioCompiler>(s.at("au-rss.db3"), s.at("audio.tsv.bz2"));
      return 0;
    });
    if (!child) state.SkipWithError("the parse failed");
    peakMb = child ? child->peakMiB : 0;
  }
  state.counters["rows"] = static_cast<double>(audioRows());
  state.counters["peak_rss_MB"] = peakMb;
  state.counters["bound_MB"] = 100;
}
BENCHMARK(BM_AudioParsePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WordNetParse(benchmark::State& state) {
  auto& s = sources();
  Clock::duration ours{}, floor{};
  std::size_t rows = 0;
  int n = 0;
  for (auto _ : state) {
    const std::string db = s.at("wn-" + std::to_string(n) + ".db3"), raw = s.at("wn-raw-" + std::to_string(n++) + ".db3");
    ours += parseWith<WordNetSynonymsCompiler>(db, s.at("wn.zip"));
    auto t1 = Clock::now();
    velra_bench::rawArchiveEntry(s.at("wn.zip"), velra_bench::RawArchive::Zip, kEntry, s.at("wn.txt"));
    const auto lines = tabRows(s.at("wn.txt"));
    floor += Clock::now() - t1;
    floor += rawInsert(raw, Table::WordNetSynonyms,
                       "INSERT INTO WordNetSynonyms (wordID, wordLemma, synonymID, synonymLemma) VALUES (?, ?, ?, ?);",
                       lines, 4);
    rows = lines.size();
    std::filesystem::remove(raw);
  }
  state.SetLabel(s.realWordNet ? "real database" : "generated, real shape");
  report(state, static_cast<double>(rows), ours, floor);
}
BENCHMARK(BM_WordNetParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AudioParse(benchmark::State& state) {
  auto& s = sources();
  Clock::duration ours{}, floor{};
  int n = 0;
  for (auto _ : state) {
    const std::string db = s.at("au-" + std::to_string(n) + ".db3"), raw = s.at("au-raw-" + std::to_string(n++) + ".db3");
    ours += parseWith<TatoebaAudioCompiler>(db, s.at("audio.tsv.bz2"));
    auto t1 = Clock::now();
    velra_bench::rawBunzip(s.at("audio.tsv.bz2"), s.at("audio.raw.tsv"));
    const auto lines = tabRows(s.at("audio.raw.tsv"));
    floor += Clock::now() - t1;
    floor += rawInsert(raw, Table::TatoebaAudio,
                       "INSERT OR REPLACE INTO TatoebaAudio(ID,AudioID,Author,License,AuthorLink) VALUES (?,?,?,?,?);",
                       lines, 5);
    std::filesystem::remove(raw);
  }
  report(state, static_cast<double>(audioRows()), ours, floor);
}
BENCHMARK(BM_AudioParse)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
