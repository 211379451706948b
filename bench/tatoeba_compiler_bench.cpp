// The Tatoeba readers over generated sources in the real formats, of about
// Tatoeba's size, against the floor of raw libbz2 decompression of the same
// file plus a raw SQLite insert of the same rows (one transaction, one
// prepared statement), in the same run; all five readers in one transaction
// as compile runs them, with their peak memory alone in a child process;
// and the index-segment matcher against std::regex_search on the same segments.
// With CI set, a twentieth of the rows.
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "corpus/tatoeba/index_segment.h"
#include "dicts/tatoeba_dict_compiler.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/raw_table_load.h"
#include "support/raw_unpack.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Any value of CI counts, even an empty one, since only the variable's presence is tested. The
// division is whole-number: 250,000 rows become 12,500, and fewer than 20 would become none.
std::size_t scaled(std::size_t rows) { return std::getenv("CI") ? rows / 20 : rows; }

// Blocks until the shell command ends and turns a non-zero status into an exception, so a failed
// step stops the set-up before a reader meets a missing or half-written source. In a chain joined
// by && the first failure gives the status.
void run(std::string const& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The % 10 in indexText is tied to this array's length; with fewer entries it would read past the
// end.
const char* const kWords[] = {"彼", "は", "学校", "行く", "食べる", "日本", "猫", "本", "読む", "今日"};

// Builds one index line of ten segments parted by single spaces, the words starting at i % 10. The
// marks are appended in the order the segment syntax expects: (reading), [sense], {form}, ~. For i
// = 0 the first segment is 彼(かれ){彼の}, the second は[01], the eighth a bare 本, and the last
// 今日(かれ)[01]~, so the lines mix plain and marked segments.
std::string indexText(std::size_t i) {
  std::string text;
  for (std::size_t k = 0; k < 10; ++k) {
    if (k) text += ' ';
    text += kWords[(i + k) % 10];
    if (k % 3 == 0) text += "(かれ)";
    if (k % 4 == 1) text += "[01]";
    if (k % 2 == 0) text += "{彼の}";
    if (k == 9) text += "~";
  }
  return text;
}

// One source as both sides of the comparison need it: what the reader is called with, and how the
// floor stores the same rows without it.
struct Reader {
  const char* name;
  const char* file;  // the plain file's name; the download is <file>.bz2 (or .tar.bz2)
  // Also tells download and floorLoad which kind of archive to expect: TatoebaIndices means the
  // tar, anything else a single bzip2 file.
  Table table;
  // Null for the indices, whose lines hold many segments; floorLoad takes that as the sign to
  // split them and use its own statement.
  const char* insert;  // the floor's INSERT
  // Positions count from zero in the tab-separated line. {0, 2} takes the ID and the text of "1,
  // jpn, text" and skips the language; {0, 4} takes a transcription's ID and its fifth cell.
  std::vector<int> cells;  // the cells the floor stores, in parameter order
  // Takes the path of the compressed download, not of the plain file, and returns false when the
  // reader fails.
  std::function<bool(TatoebaDictCompiler&, std::string const&)> parse;
};

// The order is part of the contract: BM_Reader picks an entry by its position, and the combined
// runs parse them in this order. The list is built once, so references into it stay valid for the
// whole process.
const std::vector<Reader>& readers() {
  static const std::vector<Reader> r = {
      {"jpn_sentences", "jpn_sentences.tsv", Table::TatoebaJPNExamples,
       "INSERT OR REPLACE INTO TatoebaJPNExamples(ID, example) VALUES (?, ?);", {0, 2},
       [](auto& c, auto const& f) { return c.parseSentences(f, Table::TatoebaJPNExamples); }},
      {"eng_sentences", "eng_sentences.tsv", Table::TatoebaENGExamples,
       "INSERT OR REPLACE INTO TatoebaENGExamples(ID, example) VALUES (?, ?);", {0, 2},
       [](auto& c, auto const& f) { return c.parseSentences(f, Table::TatoebaENGExamples); }},
      {"rus_sentences", "rus_sentences.tsv", Table::TatoebaRUSExamples,
       "INSERT OR REPLACE INTO TatoebaRUSExamples(ID, example) VALUES (?, ?);", {0, 2},
       [](auto& c, auto const& f) { return c.parseSentences(f, Table::TatoebaRUSExamples); }},
      {"jpn-rus_links", "jpn-rus_links.tsv", Table::TatoebaJPNRUSLinks,
       "INSERT OR REPLACE INTO TatoebaJPNRUSLinks(JPNID, RUSID) VALUES (?, ?);", {0, 1},
       [](auto& c, auto const& f) { return c.parseJPNRUSLinks(f); }},
      {"jpn-eng_links", "jpn-eng_links.tsv", Table::TatoebaJPNENGLinks,
       "INSERT OR REPLACE INTO TatoebaJPNENGLinks(JPNID, ENGID) VALUES (?, ?);", {0, 1},
       [](auto& c, auto const& f) { return c.parseJPNENGLinks(f); }},
      {"transcriptions", "jpn_transcriptions.tsv", Table::TatoebaTranscriptions,
       "INSERT OR REPLACE INTO TatoebaTranscriptions(TatoebaID, transcription) VALUES (?, ?);", {0, 4},
       [](auto& c, auto const& f) { return c.parseTranscriptions(f); }},
      {"indices", "jpn_indices.csv", Table::TatoebaIndices, nullptr, {},
       [](auto& c, auto const& f) { return c.parseIndices(f); }},
  };
  return r;
}

// Writes the plain files first and compresses them afterwards, keeping both. The line makers are
// pure functions of the row number, so repeated runs read the same content.
struct Sources {
  Sources() {
    const fs::path d = folder.path();
    // The stream is local to the call, so each file is flushed and closed before bzip2 and tar
    // read it. Binary mode keeps the line ends as a bare \n.
    auto write = [&](const char* name, std::size_t rows, auto line) {
      std::ofstream out(d / name, std::ios::binary);
      for (std::size_t i = 0; i < rows; ++i) out << line(i) << '\n';
    };
    write("jpn_sentences.tsv", scaled(250'000), [](std::size_t i) { return std::to_string(i + 1) + "\tjpn\t彼は学校へ行く日本の猫" + std::to_string(i) + "です。"; });
    write("eng_sentences.tsv", scaled(1'000'000), [](std::size_t i) { return std::to_string(i + 1) + "\teng\t\"He goes to school,\" said cat number " + std::to_string(i) + "."; });
    write("rus_sentences.tsv", scaled(500'000), [](std::size_t i) { return std::to_string(i + 1) + "\trus\tОн идёт в школу, сказал кот номер " + std::to_string(i) + "."; });
    // The Japanese ID wraps after 250,000, so at full size the first 50,000 sentences get two
    // links: row 0 gives 1 → 1 and row 250,000 gives 1 → 250,001. The pair as a whole never
    // repeats.
    write("jpn-rus_links.tsv", scaled(300'000), [](std::size_t i) { return std::to_string(i % 250'000 + 1) + "\t" + std::to_string(i + 1); });
    // Steps through the English IDs by three. The highest at full size is 299,999 * 3 + 1 =
    // 899,998, which stays within the million sentences written above.
    write("jpn-eng_links.tsv", scaled(300'000), [](std::size_t i) { return std::to_string(i % 250'000 + 1) + "\t" + std::to_string(i * 3 + 1); });
    // Five cells, with the transcription last; that is the cell at position 4 which the reader
    // table names for the floor.
    write("jpn_transcriptions.tsv", scaled(250'000), [](std::size_t i) { return std::to_string(i + 1) + "\tjpn\tHrkt\tuser" + std::to_string(i % 50) + "\t[彼|かれ]は[学校|がっこう]へ[行|い]く"; });
    // The segments are the third cell, and floorLoad reads them from cells[2]; a cell added before
    // them would have to be followed there.
    write("jpn_indices.csv", scaled(200'000), [](std::size_t i) { return std::to_string(i + 1) + "\t" + std::to_string(i + 7) + "\t" + indexText(i); });
    const std::string dir = d.string();
    // -k keeps the plain files and -f overwrites older output. The *.tsv pattern leaves out the
    // .csv, which goes into the tar under the bare name that floorLoad asks for.
    run("cd '" + dir + "' && bzip2 -kf *.tsv && tar cjf jpn_indices.tar.bz2 jpn_indices.csv");
  }
  // The tar's name drops the .csv, so it can't be formed by adding a suffix as for the others.
  std::string download(Reader const& r) const {
    const std::string plain = folder.file(r.file);
    return r.table == Table::TatoebaIndices ? folder.file("jpn_indices.tar.bz2") : plain + ".bz2";
  }
  velra_bench::BenchFolder folder;
};

// Generated on the first call and shared by the later ones. The benchmarks call it ahead of their
// timed loop, which keeps the generation out of the figures.
Sources& sources() {
  static Sources s;
  return s;
}

std::unique_ptr<TatoebaDictCompiler> openCompiler(std::string const& db) {
  auto compiler = TatoebaCompilerPtr(db);
  compiler->corpus = std::make_shared<Razudud::CorpusAccessPoint>(db);
  compiler->createTables();
  // A negative cache_size counts KiB, so this is 32 MiB. An mmap_size of 0 turns off memory-mapped
  // reads, whose pages would otherwise count towards the resident memory measured below.
  compiler->corpus->database()->exec("PRAGMA cache_size=-32768;PRAGMA mmap_size=0;");  // as compile opens it
  return compiler;
}

// The floor: libbz2 (libarchive for the tar) to a file, then its rows by
// plain getline and one prepared insert of the same cells.
std::size_t floorLoad(Reader const& r, std::string const& db) {
  auto& s = sources();
  // One fixed scratch name, so two floors must not run at the same time in this folder.
  const std::string unpacked = s.folder.file("floor.tsv");
  if (r.table == Table::TatoebaIndices)
    velra_bench::rawArchiveEntry(s.download(r), velra_bench::RawArchive::TarBz2, "jpn_indices.csv", unpacked);
  else
    velra_bench::rawBunzip(s.download(r), unpacked);
  velra_bench::RawTableLoad load(db, r.table);
  // The index statement binds only the ID and the segment; the other four columns get constants,
  // so the floor still writes a value to each named column without doing any parsing.
  load.begin(r.insert ? r.insert
                      : "INSERT INTO TatoebaIndices(TatoebaID, plain_form, reading, sense, as_written, good_example) VALUES (?, ?, '', '', '', 0);");
  std::ifstream in(unpacked, std::ios::binary);
  std::size_t rows = 0;
  std::vector<std::string> cells;
  // Counts source lines, not inserted rows: an index line adds one here though it causes ten
  // inserts. The rates of reader and floor therefore share the same unit.
  for (std::string line; std::getline(in, line); ++rows) {
    cells.clear();
    // A plain split on tabs with no check of the cell count; the positions used below rely on the
    // generated lines being complete.
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    if (r.insert) {
      // SQLite numbers parameters from 1 while p starts at 0. For {0, 4} this binds cell 0 to
      // parameter 1 and cell 4 to parameter 2.
      for (std::size_t p = 0; p < r.cells.size(); ++p)
        load.bind(static_cast<int>(p + 1), cells[static_cast<std::size_t>(r.cells[p])]);
      load.insert();
    } else {
      // The index floor: one row a segment, the segment stored whole.
      std::istringstream segments(cells[2]);
      // The segment keeps its brackets and tilde. At full size 200,000 lines of ten segments make
      // 2,000,000 inserts.
      for (std::string segment; std::getline(segments, segment, ' ');) {
        load.bind(1, cells[0]);
        load.bind(2, segment);
        load.insert();
      }
    }
  }
  load.commit();
  fs::remove(unpacked);
  return rows;
}

// Peak memory of all five readers, first, before this process grows.
void BM_AllReadersPeakMemory(benchmark::State& state) {
  // Called in the parent, so generating and compressing the sources is not part of the child's
  // work.
  auto& s = sources();
  double peak = 0;
  for (auto _ : state) {
    // The lambda declares an int result but has no return: each path has to leave through _exit,
    // which never comes back.
    const auto child = velra_bench::tryInChild([&]() -> int {
      auto compiler = openCompiler(s.folder.file("rss.db3"));
      SQLite::Transaction t(*compiler->corpus->database());
      for (auto const& r : readers())
        if (!r.parse(*compiler, s.download(r))) _exit(1);
      // Has to come before _exit, which runs no destructors; rows still uncommitted at that point
      // would be lost.
      t.commit();
      _exit(0);  // the compiler's file is left for the parent to remove
    });
    if (!child) state.SkipWithError("a reader failed");
    peak = child ? child->peakMiB : 0;
    fs::remove(s.folder.file("rss.db3"));
  }
  state.counters["peak_rss_MB"] = peak;
  state.counters["bound_MB"] = 150;
}
// Benchmarks run in the order they are registered, so this registration has to stay above the
// others for the measurement to come first.
BENCHMARK(BM_AllReadersPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Times the reader and its floor by hand within one iteration, because the library's own clock
// covers both together. state.range(0) is the position in readers().
void BM_Reader(benchmark::State& state) {
  auto& s = sources();
  Reader const& r = readers()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(r.name);
  Clock::duration ours{}, floor{};
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::string db = s.folder.file("reader.db3"), raw = s.folder.file("floor.db3");
    auto t0 = Clock::now();
    {
      // The inner block makes the compiler close its database before t1 is taken, so the reader's
      // time includes opening, creating tables, committing and closing. The transaction is
      // declared after the compiler and so is destroyed before the connection it uses.
      auto compiler = openCompiler(db);
      SQLite::Transaction t(*compiler->corpus->database());
      // Marks the run as failed but doesn't leave the body; the commit, the floor and the clean-up
      // of this iteration still run.
      if (!r.parse(*compiler, s.download(r))) state.SkipWithError("reader failed");
      t.commit();
    }
    auto t1 = Clock::now();
    rows = floorLoad(r, raw);
    floor += Clock::now() - t1;
    ours += t1 - t0;
    // Both databases go, so that a further iteration would again start from empty files.
    fs::remove(db);
    fs::remove(raw);
  }
  const double a = std::chrono::duration<double>(ours).count(), b = std::chrono::duration<double>(floor).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  // rows is overwritten on each pass while the durations add up, hence the factor n.
  state.counters["reader_rows_per_s"] = static_cast<double>(rows) * n / a;
  state.counters["floor_rows_per_s"] = static_cast<double>(rows) * n / b;
  // Time over time, so lower is better: 3 s for the reader and 2 s for the floor give 1.5. The
  // ceiling beside it is only reported; nothing here compares the two.
  state.counters["ratio_to_floor"] = a / b;
  state.counters["ceiling_ratio"] = 2.0;
}
// The range includes both ends and so names the seven entries of readers(). Adding a reader means
// raising the end; going beyond the list would index past it.
BENCHMARK(BM_Reader)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

// The readers share one connection and one commit, while floorLoad opens and commits once for each
// table, seven times into the same file.
void BM_AllReadersAgainstFloor(benchmark::State& state) {
  auto& s = sources();
  Clock::duration ours{}, floor{};
  std::size_t rows = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      auto compiler = openCompiler(s.folder.file("all.db3"));
      SQLite::Transaction t(*compiler->corpus->database());
      for (auto const& r : readers())
        if (!r.parse(*compiler, s.download(r))) state.SkipWithError("a reader failed");
      t.commit();
    }
    auto t1 = Clock::now();
    // Cleared so that the sum covers a single pass: 2,800,000 lines at full size, 140,000 with CI
    // set.
    rows = 0;
    for (auto const& r : readers()) rows += floorLoad(r, s.folder.file("floor-all.db3"));
    floor += Clock::now() - t1;
    ours += t1 - t0;
    fs::remove(s.folder.file("all.db3"));
    fs::remove(s.folder.file("floor-all.db3"));
  }
  const double a = std::chrono::duration<double>(ours).count(), b = std::chrono::duration<double>(floor).count();
  state.counters["rows"] = static_cast<double>(rows);
  // One pass's rows over the total time, which relies on the single iteration registered below;
  // with more, the factor used in BM_Reader would be needed.
  state.counters["rows_per_s"] = static_cast<double>(rows) / a;
  state.counters["ratio_to_floor"] = a / b;
  state.counters["ceiling_ratio"] = 2.0;
}
BENCHMARK(BM_AllReadersAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

// Splits 20,000 index lines into 200,000 segments before the loop, so both matchers are timed on
// ready strings and neither pays for the splitting.
void BM_IndexMatcherAgainstRegex(benchmark::State& state) {
  std::vector<std::string> segments;
  for (std::size_t i = 0; i < 20'000; ++i)
    for (auto const& p : [&] {
           // The lambda returns the vector by value, and the range-for keeps that temporary alive
           // until its loop ends.
           std::vector<std::string> v;
           std::istringstream in(indexText(i));
           for (std::string x; std::getline(in, x, ' ');) v.push_back(x);
           return v;
         }())
      segments.push_back(p);
  // Static, so compiling the expression stays outside the timing. Group 1 is the plain form, 3 the
  // reading or # with digits, 5 the two-digit sense, 7 the form in braces and 8 the tilde. On
  // 今日(かれ)[01]~ they give 今日, かれ, 01, nothing and ~. Matching goes byte by byte, which works since
  // no byte of a multi-byte UTF-8 character equals an ASCII bracket.
  static const std::regex expression(R"(([^ ()\[\]{}~]+)(\(([^)#]*|#[0-9]+)\))?(\[([0-9]{2})\])?(\{([^}]*)\})?(~)?)");
  Clock::duration ours{}, regex{};
  // Both halves add the byte length of the plain form, so each has to produce a result that is
  // used; DoNotOptimize then keeps the sum alive.
  std::size_t sum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (auto const& p : segments) sum += matchIndexSegment(p).plainForm.size();
    auto t1 = Clock::now();
    std::smatch m;
    for (auto const& p : segments)
      if (std::regex_search(p, m, expression)) sum += static_cast<std::size_t>(m.length(1));
    regex += Clock::now() - t1;
    ours += t1 - t0;
  }
  benchmark::DoNotOptimize(sum);
  const double a = std::chrono::duration<double>(ours).count(), b = std::chrono::duration<double>(regex).count();
  state.counters["segments"] = static_cast<double>(segments.size());
  state.counters["matcher_segments_per_s"] = static_cast<double>(segments.size()) * static_cast<double>(state.iterations()) / a;
  state.counters["regex_segments_per_s"] = static_cast<double>(segments.size()) * static_cast<double>(state.iterations()) / b;
  // Regex time over matcher time, the other way round from ratio_to_floor: here a higher figure is
  // better for the matcher.
  state.counters["speedup_vs_regex"] = b / a;
}
BENCHMARK(BM_IndexMatcherAgainstRegex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
