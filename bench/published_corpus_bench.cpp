// The published-corpus install and settle next to a plain copy + fsync of the
// same file, and the whole immediate fetch over loopback next to a bare
// libcurl GET, sha256sum, libarchive's gunzip and fsync, all in one run.
// The install steps are timed from the "installing" report to "ready" of a
// real fetch; the whole fetch runs in a forked child so its peak RSS is its
// own (wait4).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "corpus/corpus_install.h"
#include "dicts/published_corpus.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/local_http_server.h"
#include "support/no_proxies.h"
#include "support/raw_transfer.h"
#include "support/raw_unpack.h"

namespace {

using velra_bench::bareGet;
using velra_bench::sha256sum;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using DictManagement::CorpusInstall;

bool ci() { return std::getenv("CI") != nullptr; }
std::size_t corpusBytes() { return ci() ? (4u << 20) : (100u << 20); }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool fsyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The floor of the install steps.
bool plainCopyAndSync(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec && fsyncFile(to.string());
}

// A real SQLite corpus of about `bytes`, half hexadecimal text so it packs
// roughly as a dictionary corpus does.
void writeCorpus(const std::string& path, std::size_t bytes) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const std::string rows = std::to_string(bytes / 1100);
  const std::string sql =
      "CREATE TABLE marker(text TEXT); INSERT INTO marker VALUES ('published');"
      "CREATE TABLE entries(id INTEGER PRIMARY KEY, body TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      rows + ") INSERT INTO entries(body) SELECT hex(randomblob(500)) FROM n;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct Published {
  velra_bench::BenchFolder folder;
  fs::path www = folder.path() / "www";
  fs::path source = folder.path() / "source.db3";
  std::string corpus = folder.file("corpus.db3");
  std::uintmax_t unpackedBytes = 0;
  velra_bench::NoProxies noProxies;
  int files = [this] {
    fs::create_directories(www);
    writeCorpus(source.string(), corpusBytes());
    unpackedBytes = fs::file_size(source);
    const std::string gzip = "gzip -1 -c '" + source.string() + "' > '" + (www / "corpus.gz").string() + "'";
    if (std::system(gzip.c_str()) != 0) throw std::runtime_error("gzip failed");
    return 0;
  }();
  velra_test::LocalHttpServer server{www.string(), {}, 100000, 3600};

  Published() {
    std::ofstream(www / "manifest.json") << "{\"url\":\"" << server.url("corpus.gz") << "\",\"sha256\":\""
                                         << sha256sum((www / "corpus.gz").string())
                                         << "\",\"version\":\"2026.12\",\"uncompressed_bytes\":" << unpackedBytes
                                         << "}";
    // The corpus being replaced.
    plainCopyAndSync(source, corpus);
  }
  std::string manifestUrl() const { return server.url("manifest.json"); }
};

Published& published() {
  static Published p;
  return p;
}

// One immediate fetch; the time from "installing" to "ready", and from the
// last "installing_retry" (the last failed rename before the copy fallback)
// to "ready".
bool timedInstall(Clock::duration& spent, Clock::duration& sinceLastRetry, std::string& error) {
  auto& p = published();
  Clock::time_point installing{}, lastRetry{}, ready{};
  const auto result = DictManagement::fetchPublishedCorpus(
      p.manifestUrl(), p.corpus,
      [&](const std::string& stage, int) {
        if (stage == "installing") installing = lastRetry = Clock::now();
        if (stage == "installing_retry") lastRetry = Clock::now();
        if (stage == "ready") ready = Clock::now();
      },
      nullptr, CorpusInstall::Immediate);
  error = result.error;
  if (!result.ok || installing == Clock::time_point{} || ready == Clock::time_point{}) return false;
  spent += ready - installing;
  sinceLastRetry += ready - lastRetry;
  return true;
}

void reportAgainstCopy(benchmark::State& state, Clock::duration library, Clock::duration floor, const char* name) {
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(name) + "_ms"] = seconds(library) * 1000.0 / n;
  state.counters["copy_fsync_ms"] = seconds(floor) * 1000.0 / n;
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.5;
}

// Each iteration an immediate fetch (its times as timedInstall gives them),
// then a plain copy and fsync of the corpus; returns the copies' time.
Clock::duration fetchesAgainstCopy(benchmark::State& state, Clock::duration& spent, Clock::duration& sinceLastRetry) {
  auto& p = published();
  const fs::path copy = p.folder.path() / "copy.db3";
  Clock::duration floor{};
  for (auto _ : state) {
    std::string error;
    if (!timedInstall(spent, sinceLastRetry, error)) {
      state.SkipWithError(("fetch failed: " + error).c_str());
      break;
    }
    const auto t0 = Clock::now();
    if (!plainCopyAndSync(p.corpus, copy)) state.SkipWithError("copy failed");
    floor += Clock::now() - t0;
  }
  fs::remove(copy);
  return floor;
}

void BM_InstallVerifiedPartAgainstCopy(benchmark::State& state) {
  Clock::duration library{}, unused{};
  const Clock::duration floor = fetchesAgainstCopy(state, library, unused);
  reportAgainstCopy(state, library, floor, "put_in_place");
}
BENCHMARK(BM_InstallVerifiedPartAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFallbackAgainstCopy(benchmark::State& state) {
  published();  // made before the seams change
  auto& seams = DictManagement::detail::corpusInstallSeams();
  const auto saved = seams;
  seams.sleep = [](std::chrono::milliseconds) {};
  seams.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::cross_device_link);
  };
  // The figure is the fallback itself (with the last failed attempt before
  // it); the whole stage adds the earlier attempts, each an in-use probe.
  Clock::duration stage{}, library{};
  const Clock::duration floor = fetchesAgainstCopy(state, stage, library);
  seams = saved;
  reportAgainstCopy(state, library, floor, "copy_fallback");
  state.counters["whole_stage_ms"] = seconds(stage) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CopyFallbackAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SettlePendingAgainstCopy(benchmark::State& state) {
  auto& p = published();
  const std::string pending = DictManagement::pendingCorpusPath(p.corpus);
  const fs::path copy = p.folder.path() / "copy.db3";
  Clock::duration library{}, floor{};
  for (auto _ : state) {
    plainCopyAndSync(p.source, pending);
    const auto t0 = Clock::now();
    const auto result = DictManagement::settleCorpusFiles(p.corpus, std::chrono::milliseconds(0));
    const auto t1 = Clock::now();
    if (!result.installed) {
      state.SkipWithError(("settle failed: " + result.message).c_str());
      break;
    }
    if (!plainCopyAndSync(p.corpus, copy)) state.SkipWithError("copy failed");
    floor += Clock::now() - t1;
    library += t1 - t0;
  }
  fs::remove(copy);
  reportAgainstCopy(state, library, floor, "settle");
}
BENCHMARK(BM_SettlePendingAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole fetch in a child; empty when it failed.
std::optional<velra_bench::StepResult> fetchInChild() {
  return velra_bench::tryInChild([] {
    auto& p = published();
    const auto result =
        DictManagement::fetchPublishedCorpus(p.manifestUrl(), p.corpus, nullptr, nullptr, CorpusInstall::Immediate);
    return result.ok ? 0 : 1;
  });
}

void BM_ImmediateFetchAgainstRawSteps(benchmark::State& state) {
  auto& p = published();
  const std::string gz = p.folder.file("floor.gz");
  const std::string unpacked = p.folder.file("floor.db3");
  const std::string digest = sha256sum((p.www / "corpus.gz").string());
  Clock::duration library{}, floor{};
  double peakMiB = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const auto child = fetchInChild();
    const auto t1 = Clock::now();
    if (!child) {
      state.SkipWithError("fetchPublishedCorpus failed");
      break;
    }
    peakMiB = std::max(peakMiB, child->peakMiB);
    const bool ok = bareGet(p.server.url("corpus.gz"), gz) && sha256sum(gz) == digest;
    velra_bench::rawArchiveEntry(gz, velra_bench::RawArchive::Gzip, "", unpacked);
    if (!ok || !fsyncFile(unpacked) || fs::file_size(unpacked) != p.unpackedBytes) {
      state.SkipWithError("floor steps failed");
      break;
    }
    const auto t2 = Clock::now();
    library += t1 - t0;
    floor += t2 - t1;
  }
  fs::remove(gz);
  fs::remove(unpacked);
  const double n = static_cast<double>(state.iterations());
  state.counters["fetch_ms"] = seconds(library) * 1000.0 / n;
  state.counters["raw_steps_ms"] = seconds(floor) * 1000.0 / n;
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.3;
  state.counters["child_peak_rss_mb"] = peakMiB;
  state.counters["target_peak_rss_mb"] = 64;
}
BENCHMARK(BM_ImmediateFetchAgainstRawSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
