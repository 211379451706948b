// How long velra-run takes to start and end an empty script on a full-size
// corpus, next to the same script on an empty corpus: what a learner waits
// for before a script's first line, beyond what any start costs. Each run is
// velra-run as a child process; the figure is the best of several runs.
// The corpus is the file VELRA_BENCH_CORPUS names (a corpus that
// scripts/local-corpus built), else the one the update run's last steps make
// from the real JMdict and UniDic lexicon (slices of them with CI set).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_ready.h"
#include "corpus/corpus_tables.h"
#include "corpus/dict_update.h"
#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"
#include "support/prepared_compiler.h"
#include "support/update_sources.h"
#include "tinylog/tinylog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ci() { return std::getenv("CI") != nullptr; }

struct Fixture {
  velra_bench::BenchFolder folder;
  std::string full = folder.file("corpus.db3");
  std::string empty = folder.file("empty/corpus.db3");
  std::string script = folder.file("empty.lua");
  bool given = false;

  Fixture() {
    tinylog::enable(tinylog::warning);
    velra_bench::settingsInFolder(folder);
    std::ofstream(script).flush();
    if (const char* path = std::getenv("VELRA_BENCH_CORPUS"); path && *path) {
      full = path;
      given = true;
    } else {
      build();
    }
    // The empty corpus is the one velra-run makes on its first run.
    fs::create_directories(fs::path(empty).parent_path());
    if (secondsOfRun(empty) < 0) throw std::runtime_error("velra-run failed on an empty corpus");
  }

  // What updateDatabasesDetailed does after its compilers: merge, re-index,
  // make ready for search.
  void build() {
    const std::string jmdict = folder.file("jmdict-compiled.db3");
    const std::string unidic = folder.file("unidic-compiled.db3");
    Settings::setDatabasePathOverrides(full, folder.file("user"));
    velra_bench::writeUpdateSources(jmdict, unidic);
    velra_bench::PreparedCompiler j(jmdict, "JMDICT",
                                    {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                                     Table::GLOSS, Table::MISC});
    velra_bench::PreparedCompiler u(unidic, "UNIDIC", {Table::UniDic});
    if (DictManagement::updateDictionaryDetailed(j, true) != CompileStatus::Compiled ||
        DictManagement::updateDictionaryDetailed(u, true) != CompileStatus::Compiled ||
        !DictManagement::reindexDatabases() || !DictManagement::readyCorpusForSearch())
      throw std::runtime_error("the corpus could not be built");
  }

  // Seconds from spawning velra-run on `corpus` to its end; -1 when it fails.
  double secondsOfRun(const std::string& corpus) const {
    const std::string state = folder.file("state");
    std::vector<std::string> args = {VELRA_RUN_PATH, "--state", state, "--db", corpus, script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  double best(const std::string& corpus, int rounds) const {
    double seconds = 1e9;
    for (int i = 0; i < rounds; ++i) {
      const double s = secondsOfRun(corpus);
      if (s < 0) throw std::runtime_error("velra-run failed on " + corpus);
      seconds = std::min(seconds, s);
    }
    return seconds;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_VelraRunStartOnAFullCorpus(benchmark::State& state) {
  Fixture& f = fixture();
  const int rounds = ci() ? 2 : 9;
  for (auto _ : state) {
    const double empty = f.best(f.empty, rounds);
    const double full = f.best(f.full, rounds);
    state.SetIterationTime(full);
    state.counters["full_corpus_ms"] = full * 1000.0;
    state.counters["empty_corpus_ms"] = empty * 1000.0;
    state.counters["difference_ms"] = (full - empty) * 1000.0;
    state.counters["target_difference_ms"] = 100;
  }
  std::error_code ec;
  state.counters["corpus_MiB"] = static_cast<double>(fs::file_size(f.full, ec)) / (1024.0 * 1024.0);
  state.SetLabel(f.given ? "VELRA_BENCH_CORPUS" : "update run's corpus");
}
BENCHMARK(BM_VelraRunStartOnAFullCorpus)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
