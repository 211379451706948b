// The verified downloads of the update functions next to what they stand in
// for, all from one loopback server in the same run:
// - downloadFile of a large file against a bare libcurl GET to a file and the
//   system's sha256sum; the library side runs in a forked child so its peak
//   RSS is its own (wait4);
// - the same download resumed from its halfway point against the fresh one,
//   with the request log showing that only the missing half was asked for;
// - updateModels of three files against bare GETs, sha256sum and renames.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/local_http_server.h"
#include "support/no_proxies.h"
#include "support/raw_transfer.h"
#include "update/model_updater.h"
#include "update/update_checker.h"

namespace {

using velra_bench::bareGet;
using velra_bench::sha256sum;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ci() { return std::getenv("CI") != nullptr; }
std::size_t bigBytes() { return ci() ? (8u << 20) : (256u << 20); }
std::size_t modelBytes() { return ci() ? (2u << 20) : (50u << 20); }
constexpr int kModels = 3;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fills the file with one pseudo-random 1 MiB block written again and again, which is much faster
// than generating every byte.
void writeNoise(const fs::path& path, std::size_t bytes, std::uint32_t seed) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  // The seed must not be 0: shifts and XORs of 0 stay 0 and the block would be all zeros.
  std::uint32_t x = seed;
  for (auto& c : block) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  for (std::size_t n = 0; n < bytes; n += block.size()) {
    // Puts the block's index in its first byte so that blocks differ. One byte holds 256 values,
    // just enough for the 256 blocks of a 256 MiB file.
    block[0] = static_cast<char>(n >> 20);
    // The last write is cut to what is left, so the file has exactly the size asked for.
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - n)));
  }
}

// The initializers run in the order of declaration and all of them before the constructor body. So
// big.bin exists before the server starts, while the models are written afterwards, because the
// manifest needs the server's URLs.
struct Served {
  velra_bench::BenchFolder folder;
  fs::path www = folder.path() / "www";
  std::string bigDigest;
  std::vector<std::string> modelDigests;
  velra_bench::NoProxies noProxies;
  // The value is not used; the member exists to run this code at this point. It must stay below
  // www and bigDigest, which it uses, and would touch them before they are constructed if moved
  // up.
  int files = [this] {
    fs::create_directories(www);
    writeNoise(www / "big.bin", bigBytes(), 88172645u);
    bigDigest = sha256sum((www / "big.bin").string());
    return 0;
  }();
  velra_test::LocalHttpServer server{www.string(), {}, 100000, 3600};

  Served() {
    std::string manifest = "{\"version\": \"2.0\", \"files\": [";
    for (int i = 0; i < kModels; ++i) {
      const std::string name = "model" + std::to_string(i) + ".onnx";
      // A different seed per model gives each file its own content and digest, so a mixed-up file
      // would fail its check.
      writeNoise(www / name, modelBytes(), 2463534242u + static_cast<std::uint32_t>(i));
      modelDigests.push_back(sha256sum((www / name).string()));
      manifest += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\", \"url\": \"" + server.url(name) +
                  "\", \"sha256\": \"" + modelDigests.back() + "\"}";
    }
    // The temporary stream closes at the end of the statement, so the manifest is complete on disk
    // before anyone requests it.
    std::ofstream(www / "manifest.json") << manifest << "]}";
  }
};

Served& served() {
  static Served s;
  return s;
}

// downloadFile in a child process; empty when the download failed.
std::optional<velra_bench::StepResult> downloadInChild(const std::string& url, const std::string& dest,
                                                       const std::string& digest) {
  // downloadFile returns an error text that is empty on success; this turns it into the child's
  // exit code.
  return velra_bench::tryInChild([&] { return Update::downloadFile(url, dest, digest, [](int) {}).empty() ? 0 : 1; });
}

long residentKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  // statm counts in pages. With 4096-byte pages the factor is 4, so 5000 resident pages give 20000
  // KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_DownloadFileAgainstGetAndSha256sum(benchmark::State& state) {
  auto& s = served();
  const std::string url = s.server.url("big.bin");
  const std::string dest = s.folder.file("installer.bin");
  const std::string floorTarget = s.folder.file("floor.bin");
  Clock::duration library{}, floor{};
  double peakMiB = 0;
  for (auto _ : state) {
    // Clears the last round's file so that each round downloads again in full.
    fs::remove(dest);
    const auto t0 = Clock::now();
    // The timing includes starting the child and waiting for it, a cost the floor side does not
    // have in this form.
    const auto child = downloadInChild(url, dest, s.bigDigest);
    const auto t1 = Clock::now();
    if (!child) {
      state.SkipWithError("downloadFile failed");
      break;
    }
    peakMiB = std::max(peakMiB, child->peakMiB);
    // The floor checks the digest as well, so both sides do the same job: fetch, write and verify.
    if (!bareGet(url, floorTarget) || sha256sum(floorTarget) != s.bigDigest) {
      state.SkipWithError("floor transfer failed");
      break;
    }
    const auto t2 = Clock::now();
    library += t1 - t0;
    floor += t2 - t1;
  }
  fs::remove(floorTarget);
  fs::remove(dest);
  const double mb = static_cast<double>(bigBytes()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["downloadFile_MBps"] = mb / seconds(library);
  state.counters["floor_MBps"] = mb / seconds(floor);
  // Library time over floor time, so lower is better: 1.2 s against 1.0 s just meets the target of
  // 1.2. The targets are shown for reading and do not fail the run.
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.2;
  state.counters["child_peak_rss_mb"] = peakMiB;
  // A forked child starts out sharing its parent's pages, so the child's peak has to be read
  // against this figure.
  state.counters["parent_rss_at_fork_mb"] = static_cast<double>(residentKb()) / 1024.0;
  state.counters["target_peak_rss_mb"] = 64;
}
BENCHMARK(BM_DownloadFileAgainstGetAndSha256sum)->Unit(benchmark::kMillisecond)->Iterations(3);

// The resumed download: the first half already sits in ".part".
void BM_ResumedAgainstFreshDownload(benchmark::State& state) {
  auto& s = served();
  const std::string url = s.server.url("big.bin");
  const std::string dest = s.folder.file("resumed.bin");
  // 128 MiB, or 4 MiB under CI.
  const std::size_t half = bigBytes() / 2;
  Clock::duration resumed{}, fresh{}, digest{};
  bool onlyMissingHalf = true;
  for (auto _ : state) {
    fs::remove(dest);
    {
      std::ifstream in(s.www / "big.bin", std::ios::binary);
      // Prepared before t0, so the copy is not timed. The block closes the file, so the whole half
      // is on disk when downloadFile looks for it.
      std::ofstream out(dest + ".part", std::ios::binary);
      std::string head(half, '\0');
      in.read(head.data(), static_cast<std::streamsize>(half));
      out.write(head.data(), static_cast<std::streamsize>(half));
    }
    // The log keeps growing over the rounds; its length now marks where this round's requests
    // begin.
    const std::size_t logged = s.server.requests().size();
    const auto t0 = Clock::now();
    const std::string resumeError = Update::downloadFile(url, dest, s.bigDigest, [](int) {});
    const auto t1 = Clock::now();
    const auto log = s.server.requests();
    // An open-ended range from the first missing byte, "bytes=134217728-" for the full-size file.
    const std::string wanted = "bytes=" + std::to_string(half) + "-";
    // Exactly one new request with that range is accepted. Once a round fails this, the flag stays
    // false to the end.
    onlyMissingHalf = onlyMissingHalf && log.size() == logged + 1 && log.back().range == wanted;
    fs::remove(dest);
    const auto t2 = Clock::now();
    const std::string freshError = Update::downloadFile(url, dest, s.bigDigest, [](int) {});
    const auto t3 = Clock::now();
    if (!resumeError.empty() || !freshError.empty()) {
      state.SkipWithError(("downloadFile failed: " + resumeError + freshError).c_str());
      break;
    }
    // Both verify the whole file; over loopback that digest can outweigh
    // the transfer, so its share is shown apart.
    const auto t4 = Clock::now();
    // Times the digest of the finished file alone, as an estimate of the part that both downloads
    // share.
    if (!Update::verifyFileSha256(dest, s.bigDigest)) state.SkipWithError("digest mismatch");
    digest += Clock::now() - t4;
    resumed += t1 - t0;
    fresh += t3 - t2;
  }
  fs::remove(dest);
  state.counters["resumed_ms"] = seconds(resumed) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["fresh_ms"] = seconds(fresh) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio_to_fresh"] = seconds(resumed) / seconds(fresh);
  state.counters["target_ratio"] = 0.65;
  state.counters["digest_ms"] = seconds(digest) * 1000.0 / static_cast<double>(state.iterations());
  // Takes the shared digest off both sides. With 300 ms resumed, 400 ms fresh and 200 ms of
  // digest, the plain ratio is 0.75 and this one 0.5, which is what half a transfer should cost.
  state.counters["ratio_without_digest"] = seconds(resumed - digest) / seconds(fresh - digest);
  state.counters["asked_only_missing_half"] = onlyMissingHalf ? 1 : 0;
  // Unlike a missed target ratio, this marks the benchmark as failed.
  if (!onlyMissingHalf) state.SkipWithError("the resumed download asked for more than the missing half");
}
BENCHMARK(BM_ResumedAgainstFreshDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateModelsAgainstGetsAndRenames(benchmark::State& state) {
  auto& s = served();
  const fs::path models = s.folder.path() / "models";
  const fs::path floorModels = s.folder.path() / "floor-models";
  // Staging lies inside the target folder, so the renames stay on one file system and move no
  // data.
  const fs::path floorStaging = floorModels / ".staging";
  fs::create_directories(models);
  fs::create_directories(floorStaging);
  const std::string manifestUrl = s.server.url("manifest.json");
  Clock::duration library{}, floor{};
  for (auto _ : state) {
    fs::remove(models / "models_version.txt");  // so every round installs again
    std::string message;
    const auto t0 = Clock::now();
    // Only code 1 counts as a completed install. Any other ends the run with the message
    // updateModels filled in.
    const int code = Update::updateModels(manifestUrl, models.string(), message);
    const auto t1 = Clock::now();
    if (code != 1) {
      state.SkipWithError(("updateModels: " + message).c_str());
      break;
    }
    for (int i = 0; i < kModels; ++i) {
      const std::string name = "model" + std::to_string(i) + ".onnx";
      const std::string staged = (floorStaging / name).string();
      if (!bareGet(s.server.url(name), staged) || sha256sum(staged) != s.modelDigests[i]) {
        state.SkipWithError("floor transfer failed");
        break;
      }
    }
    for (int i = 0; i < kModels; ++i) {
      const std::string name = "model" + std::to_string(i) + ".onnx";
      // Replaces the file of the round before, so the floor also installs anew each time.
      fs::rename(floorStaging / name, floorModels / name);
    }
    const auto t2 = Clock::now();
    // The library's time includes fetching and reading the manifest; the floor knows the names and
    // digests beforehand.
    library += t1 - t0;
    floor += t2 - t1;
  }
  // Three models of 50 MiB make about 157.3 MB a round. The small manifest is not counted.
  const double mb =
      static_cast<double>(modelBytes() * kModels) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["updateModels_MBps"] = mb / seconds(library);
  state.counters["floor_MBps"] = mb / seconds(floor);
  state.counters["ratio_to_floor"] = seconds(library) / seconds(floor);
  state.counters["target_ratio"] = 1.3;
  fs::remove_all(models);
  fs::remove_all(floorModels);
}
BENCHMARK(BM_UpdateModelsAgainstGetsAndRenames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
