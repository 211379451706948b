// A whole JLPT compile (tables, every embedded word, commit) against the
// floor: a raw SQLite insert of the same rows into the same table, in one
// transaction with one prepared statement, in the same run.
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus/corpus_tables.h"
#include "dicts/jlpt_dict_compiler.h"
#include "support/bench_folder.h"
#include "support/raw_table_load.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts each level's list at CRLF into (level, word) rows. For "A\r\nB", the first pass stores A
// and leaves "B"; the second finds no CRLF, stores B and ends the level. A closing CRLF adds no
// empty row, since nothing is left after it.
std::vector<std::pair<int, std::string>> embeddedRows() {
  std::vector<std::pair<int, std::string>> rows;
  for (int level = 1; level <= 5; ++level) {
    std::string_view list = jlptWordList(level);
    while (!list.empty()) {
      const auto end = list.find("\r\n");
      rows.emplace_back(level, std::string(list.substr(0, end)));
      // The npos test is needed because npos + 2 would wrap round to 1 and the last word would be
      // read again from its second character.
      list = end == std::string_view::npos ? std::string_view() : list.substr(end + 2);
    }
  }
  return rows;
}

void rawInsert(std::string const& path, std::vector<std::pair<int, std::string>> const& rows) {
  velra_bench::RawTableLoad load(path, Table::JLPT);
  load.begin("INSERT OR REPLACE INTO JLPT(level, word) VALUES (?, ?);");
  for (auto const& [level, word] : rows) {
    load.bind(1, level);
    load.bind(2, word);
    load.insert();
  }
  load.commit();
}

void BM_JlptCompileAgainstRawInsert(benchmark::State& state) {
  velra_bench::BenchFolder folder;
  const auto rows = embeddedRows();
  Clock::duration compile{}, raw{};
  int n = 0;
  for (auto _ : state) {
    // n grows only in the next line, so a pass names its two files alike (jlpt-0 and raw-0) and
    // the next pass gets new names.
    const std::string a = folder.file("jlpt-" + std::to_string(n) + ".db3");
    const std::string b = folder.file("raw-" + std::to_string(n++) + ".db3");
    const auto t0 = Clock::now();
    {
      JlptDictCompiler compiler(a);
      if (compiler.compile(true) != Compiled) state.SkipWithError("compile failed");
      const auto t1 = Clock::now();
      compile += t1 - t0;
    }  // the file goes with the compiler, outside the timing
    const auto t2 = Clock::now();
    rawInsert(b, rows);
    raw += Clock::now() - t2;
    std::filesystem::remove(b);
  }
  // The benchmark's own time spans both loads and the clean-up, so the comparison rests on these
  // separately summed clocks. A total of 0.5 s over 10 iterations is reported as 50 ms.
  const double c = std::chrono::duration<double>(compile).count();
  const double r = std::chrono::duration<double>(raw).count();
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["compile_ms"] = c * 1000.0 / static_cast<double>(state.iterations());
  state.counters["raw_sqlite_ms"] = r * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio_to_raw"] = c / r;
  state.counters["ceiling_ratio"] = 2.0;
}
BENCHMARK(BM_JlptCompileAgainstRawInsert)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
