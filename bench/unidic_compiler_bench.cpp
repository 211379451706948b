// compile(true) of the UniDic compiler end to end on Debian's real lexicon
// (the zip made once per run, served by the loopback server, keep_mecab_dic
// false) against a raw SQLite bulk insert of the same rows into the same
// table (one transaction, one prepared statement, rows read beforehand);
// the compile's peak memory alone in a child process; and the retention of
// the real five MeCab files against raw libarchive extraction of the same
// entries. With CI set, a 50,000-row slice and small stand-in MeCab files.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include "corpus/corpus_tables.h"
#include "dicts/delimited_reader.h"
#include "dicts/unidic_compiler.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/local_http_server.h"
#include "support/no_proxies.h"
#include "support/raw_table_load.h"
#include "support/raw_unpack.h"
#include "support/unidic_lexicon.h"
#include "update/scratch.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kMeCabDir[] = "/var/lib/mecab/dic/unidic";
const char* const kMeCabFiles[] = {"sys.dic", "matrix.bin", "char.bin", "unk.dic", "dicrc"};
constexpr char kInsert[] =
    "INSERT INTO UniDic (surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, "
    "conjugation_type, conjugation_form, lemma_reading, lemma, surface_form, pronunciation_form, "
    "surface_base, pronunciation_base, language_type, accent_type, accent_con_type, "
    "accent_mod_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

bool ci() { return std::getenv("CI") != nullptr; }

void run(std::string const& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Setup {
  Setup() {
    const velra_bench::NoProxies noProxies;
    const fs::path dir = folder.path();
    const fs::path src = dir / "src" / "unidic-cwj-3.1.0";
    fs::create_directories(src);
    fs::create_directories(dir / "www");
    // Links where the whole files are used: zip stores what they point to.
    if (ci())
      run(std::string("head -n 50000 ") + velra_test::kUniDicLexiconPath + " > '" + (src / "lex_3_1.csv").string() + "'");
    else
      fs::create_symlink(velra_test::kUniDicLexiconPath, src / "lex_3_1.csv");
    // The lexicon deflated, as the real archive holds it.
    run("cd '" + (dir / "src").string() + "' && zip -q -r ../www/unidic-cwj-3.1.0.zip unidic-cwj-3.1.0");
    // The MeCab files stored, in an archive of their own.
    for (const char* f : kMeCabFiles) {
      if (ci())
        std::ofstream(src / f, std::ios::binary) << std::string(1 << 20, 'm');
      else
        fs::create_symlink(fs::canonical(fs::path(kMeCabDir) / f), src / f);
    }
    run("cd '" + (dir / "src").string() + "' && zip -q -0 ../mecab.zip unidic-cwj-3.1.0/sys.dic unidic-cwj-3.1.0/matrix.bin "
        "unidic-cwj-3.1.0/char.bin unidic-cwj-3.1.0/unk.dic unidic-cwj-3.1.0/dicrc");
    for (const char* f : kMeCabFiles) fs::remove(src / f);
    // Settings of the run's own, in the folder.
    Settings::PathOverrides paths;
    paths.configPath = (dir / "config.yml").string();
    paths.stateDir = dir.string();
    Settings::setPathOverrides(paths);
    Settings::setDatabasePathOverrides((dir / "corpus.db3").string(), (dir / "user").string());
    auto& settings = Settings::SettingsManager::get();
    settings.loadConfigFromPath(paths.configPath, true);
    YAML::Node doc = YAML::LoadFile(paths.configPath);
    doc["dictionaries"]["UNIDIC"]["urls"] = std::vector<std::string>{server.url("unidic-cwj-3.1.0.zip")};
    doc["dictionaries"]["UNIDIC"]["keep_mecab_dic"] = false;
    YAML::Emitter out;
    out << doc;
    std::ofstream(paths.configPath) << out.c_str() << "\n";
    settings.reloadFromFile(paths.configPath, false);
    lexicon = ci() ? (src / "lex_3_1.csv").string() : std::string(velra_test::kUniDicLexiconPath);
  }
  velra_bench::BenchFolder folder;
  velra_test::LocalHttpServer server{(folder.path() / "www").string(), {}, 1000, 3600};
  std::string lexicon;
};

Setup& setup() {
  static Setup s;
  return s;
}

// The address is the settings' (the loopback server's).
CompileStatus compileOnce() {
  Scratch::Job job("bench");
  auto compiler = UniDictCompilerPtr("");
  return compiler->compile(true);
}

std::vector<std::vector<std::string>> lexiconRows(std::string const& path) {
  std::vector<std::vector<std::string>> rows;
  DelimitedReader reader(path, ',', true);
  DelimitedRow row;
  while (reader.next(row)) {
    std::vector<std::string> values;
    for (std::size_t c = 0; c <= 30; ++c)
      if (c <= 16 || c >= 28) values.emplace_back(c < row.size() ? row.text(c) : std::string_view());
    rows.push_back(std::move(values));
  }
  return rows;
}

void rawInsert(std::string const& db, std::vector<std::vector<std::string>> const& rows) {
  velra_bench::RawTableLoad load(db, Table::UniDic);
  load.begin(kInsert);
  for (auto const& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) load.bind(static_cast<int>(i + 1), row[i]);
    load.insert();
  }
  load.commit();
}

// Peak memory first, before the other benchmarks grow this process.
void BM_CompilePeakMemory(benchmark::State& state) {
  setup();  // made before the fork, so the child only compiles
  double peak = 0;
  for (auto _ : state) {
    const auto child = velra_bench::tryInChild([] { return compileOnce() == Compiled ? 0 : 1; });
    if (!child) state.SkipWithError("compile failed");
    peak = child ? child->peakMiB : 0;
  }
  state.counters["peak_rss_MB"] = peak;
  state.counters["bound_MB"] = 200;
}
BENCHMARK(BM_CompilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CompileAgainstRawInsert(benchmark::State& state) {
  auto& s = setup();
  const auto rows = lexiconRows(s.lexicon);
  Clock::duration compile{}, raw{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (compileOnce() != Compiled) state.SkipWithError("compile failed");
    auto t1 = Clock::now();
    rawInsert(s.folder.file("raw.db3"), rows);
    raw += Clock::now() - t1;
    compile += t1 - t0;
    fs::remove(s.folder.file("raw.db3"));
  }
  const double c = std::chrono::duration<double>(compile).count() / static_cast<double>(state.iterations());
  const double r = std::chrono::duration<double>(raw).count() / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["compile_s"] = c;
  state.counters["raw_insert_s"] = r;
  state.counters["ratio_to_raw"] = c / r;
  state.counters["ceiling_ratio"] = 2.0;
  state.counters["ceiling_s"] = 10.0;
}
BENCHMARK(BM_CompileAgainstRawInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RetentionAgainstRawExtraction(benchmark::State& state) {
  auto& s = setup();
  const std::string archive = s.folder.file("mecab.zip");
  const fs::path rawDir = s.folder.path() / "raw-mecab";
  fs::create_directories(rawDir);
  // One untimed pass, so both sides read the archive from a warm cache.
  for (const char* f : kMeCabFiles)
    velra_bench::rawArchiveEntry(archive, velra_bench::RawArchive::Zip, std::string("unidic-cwj-3.1.0/") + f,
                                 (rawDir / f).string());
  fs::remove_all(rawDir);
  fs::create_directories(rawDir);
  Clock::duration ours{}, raw{};
  for (auto _ : state) {
    UniDictCompiler compiler("");
    auto t0 = Clock::now();
    compiler.retainMeCabDictionary(archive, "https://example.org/unidic-cwj-3.1.0.zip", true);
    ours += Clock::now() - t0;
    if (!isMeCabDictionaryPresent()) state.SkipWithError("not retained");
    fs::remove_all(meCabDictionaryFolder());  // halves the disk the run needs
    auto t1 = Clock::now();
    for (const char* f : kMeCabFiles)
      velra_bench::rawArchiveEntry(archive, velra_bench::RawArchive::Zip, std::string("unidic-cwj-3.1.0/") + f,
                                   (rawDir / f).string());
    raw += Clock::now() - t1;
    fs::remove_all(rawDir);
    fs::create_directories(rawDir);
  }
  const double a = std::chrono::duration<double>(ours).count(), b = std::chrono::duration<double>(raw).count();
  state.counters["retention_s"] = a / static_cast<double>(state.iterations());
  state.counters["raw_extraction_s"] = b / static_cast<double>(state.iterations());
  state.counters["ratio_to_raw"] = a / b;
  state.counters["ceiling_ratio"] = 1.2;
}
BENCHMARK(BM_RetentionAgainstRawExtraction)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
