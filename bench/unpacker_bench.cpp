// Each Unpacker worker on one large entry against the raw library loop that
// writes the same file (libarchive's block loop, libbz2's read loop), and
// the delimited reader over the real UniDic lexicon against a plain
// std::getline pass over it, all in the same run. With CI set, small slices.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "dicts/delimited_reader.h"
#include "dicts/unpacker.h"
#include "support/bench_folder.h"
#include "support/raw_unpack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kLexicon[] = "/usr/share/mecab/dic/unidic/lex_3_1.csv";

// Size of the uncompressed entry, 16 or 256 MiB. The throughput figures in report are based on it,
// not on the size of the archives.
std::size_t entryBytes() { return std::getenv("CI") ? (16u << 20) : (256u << 20); }

// Text-like lines, so that compression ratios are those of real sources.
struct Archives {
  Archives() {
    const auto dir = folder.path();
    std::filesystem::create_directories(dir / "src");
    {
      // The block closes the stream, so the whole text is on disk before the shell commands read
      // it.
      std::ofstream out(dir / "src" / "entry.txt", std::ios::binary);
      std::string line;
      // Writes whole lines until the size is reached, so the file can exceed entryBytes() by less
      // than one line.
      for (std::size_t n = 0, i = 0; n < entryBytes(); n += line.size(), ++i) {
        line = std::to_string(i * 2654435761u % 1000003) + "\tjpn\t例文の番号" + std::to_string(i) +
               "はここにあります。\t" + std::to_string(i % 977) + "\n";
        out << line;
      }
    }
    const std::string d = dir.string();
    // Runs inside src so that the zip and tar entries are named plain "entry.txt", the name the
    // benchmarks extract. The && chain makes any failing step fail the whole command. The folder
    // path stands in single quotes and must not contain one.
    run("cd '" + d + "/src' && gzip -kc entry.txt > ../entry.gz && bzip2 -kc entry.txt > ../entry.bz2"
        " && zip -q ../entry.zip entry.txt && tar cjf ../entry.tar.bz2 entry.txt");
  }
  static void run(std::string const& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  std::string at(std::string const& name) const { return folder.file(name); }
  velra_bench::BenchFolder folder;
};

Archives& archives() {
  static Archives a;
  return a;
}

void report(benchmark::State& state, Clock::duration ours, Clock::duration floor, double minimum) {
  const double a = std::chrono::duration<double>(ours).count();
  const double b = std::chrono::duration<double>(floor).count();
  const double mb = static_cast<double>(entryBytes()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["unpacker_MBps"] = mb / a;
  state.counters["raw_MBps"] = mb / b;
  // Raw time over Unpacker time, so higher is better and 1 means equal speed. With 1.9 s raw and
  // 2.0 s for Unpacker it is 0.95. The floor is only reported beside it; falling below does not
  // fail the run.
  state.counters["ratio_to_raw"] = b / a;
  state.counters["floor_ratio"] = minimum;
}

template <typename Ours, typename Raw>
void compare(benchmark::State& state, Ours ours, Raw raw) {
  raw();  // untimed, so both sides read the archive from a warm cache
  Clock::duration a{}, b{};
  // Google Benchmark's own time covers both sides together. Only the counters tell them apart.
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!ours()) state.SkipWithError("extraction failed");
    auto t1 = Clock::now();
    raw();
    a += t1 - t0;
    b += Clock::now() - t1;
  }
  report(state, a, b, 0.95);
}

void BM_Gz(benchmark::State& state) {
  auto& x = archives();
  // The Unpacker is made anew for each pass, so opening the archive is timed on both sides. A gzip
  // file holds a single stream, hence no entry name.
  compare(state, [&] { return Unpacker{x.at("entry.gz"), GZ}.extract(x.at("out.txt")); },
          [&] { velra_bench::rawArchiveEntry(x.at("entry.gz"), velra_bench::RawArchive::Gzip, "", x.at("raw.txt")); });
}
void BM_Zip(benchmark::State& state) {
  auto& x = archives();
  compare(state, [&] { return Unpacker{x.at("entry.zip"), ZIP}.extract("entry.txt", x.at("out.txt")); },
          [&] { velra_bench::rawArchiveEntry(x.at("entry.zip"), velra_bench::RawArchive::Zip, "entry.txt", x.at("raw.txt")); });
}
void BM_TarBz2(benchmark::State& state) {
  auto& x = archives();
  compare(state,
          [&] { return Unpacker{x.at("entry.tar.bz2"), TAR_BZ2}.extract("entry.txt", x.at("out.txt")); },
          [&] { velra_bench::rawArchiveEntry(x.at("entry.tar.bz2"), velra_bench::RawArchive::TarBz2, "entry.txt", x.at("raw.txt")); });
}
void BM_Bz2(benchmark::State& state) {
  auto& x = archives();
  // A bare bzip2 stream is measured against libbz2's own loop, unlike the other three, which use
  // libarchive.
  compare(state, [&] { return Unpacker{x.at("entry.bz2"), BZ2}.extract(x.at("out.txt")); },
          [&] { velra_bench::rawBunzip(x.at("entry.bz2"), x.at("raw.txt")); });
}
BENCHMARK(BM_Gz)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Zip)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TarBz2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Bz2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The lexicon, or its first 50,000 lines under CI.
std::string lexiconFile() {
  if (!std::getenv("CI")) return kLexicon;
  // The slice lives in the shared folder, so asking for it also builds the archives. A later call
  // finds the file and returns it as it is.
  const std::string slice = archives().at("lexicon-slice.csv");
  if (!std::filesystem::exists(slice)) Archives::run(std::string("head -n 50000 ") + kLexicon + " > '" + slice + "'");
  return slice;
}

void BM_ReaderOverTheRealLexicon(benchmark::State& state) {
  // Checked before lexiconFile(), whose head command would otherwise fail and throw under CI.
  if (!std::filesystem::exists(kLexicon)) return state.SkipWithError("unidic-mecab is not installed");
  const std::string path = lexiconFile();
  Clock::duration reader{}, getline{};
  std::size_t rows = 0, cells = 0, lines = 0, bytes = 0;
  for (auto _ : state) {
    // The clock starts before the reader opens the file, just as t1 comes before the ifstream is
    // opened.
    auto t0 = Clock::now();
    DelimitedReader r(path, ',', true);
    DelimitedRow row;
    while (r.next(row)) {
      ++rows;
      cells += row.size();
    }
    auto t1 = Clock::now();
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      ++lines;
      bytes += line.size();
    }
    reader += t1 - t0;
    getline += Clock::now() - t1;
  }
  // Uses the totals, so the compiler cannot drop the work that produced them.
  benchmark::DoNotOptimize(cells + bytes);
  const double a = std::chrono::duration<double>(reader).count();
  const double b = std::chrono::duration<double>(getline).count();
  // rows adds up over all passes; dividing gives the rows of one pass.
  state.counters["rows"] = static_cast<double>(rows / state.iterations());
  state.counters["reader_rows_per_s"] = static_cast<double>(rows) / a;
  state.counters["getline_lines_per_s"] = static_cast<double>(lines) / b;
  // Reader time over getline time, so lower is better here, the reverse of ratio_to_raw. The
  // ceiling is reported, not enforced.
  state.counters["slowdown_vs_getline"] = a / b;
  state.counters["ceiling"] = 4.0;
}
BENCHMARK(BM_ReaderOverTheRealLexicon)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
