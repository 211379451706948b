// downloadURL against a bare libcurl easy transfer of the same file written
// with fwrite (the floor), both from one loopback server in the same run;
// then the latency of a cancel request, from cancelUpdate() to the return of
// downloadURL, during a retry wait and during a stalled transfer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "corpus/update_cancellation.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "support/bench_folder.h"
#include "support/local_http_server.h"
#include "support/no_proxies.h"
#include "support/raw_transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::size_t fileBytes() { return std::getenv("CI") ? (32u << 20) : (256u << 20); }

struct Served {
  Served() {
    std::filesystem::create_directories(folder.path() / "www");
    std::ofstream out(folder.path() / "www" / "big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    std::uint32_t x = 88172645u;
    for (auto& c : block) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      c = static_cast<char>(x);
    }
    for (std::size_t n = 0; n < fileBytes(); n += block.size()) out.write(block.data(), block.size());
    std::ofstream(folder.path() / "www" / "small.bin", std::ios::binary) << block.substr(0, 1024);
  }
  velra_bench::BenchFolder folder;
  velra_bench::NoProxies noProxies;
  velra_test::LocalHttpServer server{(folder.path() / "www").string(), {}, 10000, 3600};
};

Served& served() {
  static Served s;
  return s;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DownloadAgainstBareTransfer(benchmark::State& state) {
  auto& s = served();
  const std::string url = s.server.url("big.bin");
  const std::string target = s.folder.file("target.bin");
  Clock::duration library{}, bare{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (BaseDictCompiler::downloadURL(url, target, true).empty()) state.SkipWithError("download failed");
    auto t1 = Clock::now();
    velra_bench::bareGet(url, target);  // the floor: one easy transfer into a file, nothing else
    auto t2 = Clock::now();
    library += t1 - t0;
    bare += t2 - t1;
  }
  const double mb = static_cast<double>(fileBytes()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["downloadURL_MBps"] = mb / seconds(library);
  state.counters["bare_curl_MBps"] = mb / seconds(bare);
  state.counters["ratio_to_bare"] = seconds(bare) / seconds(library);
  state.counters["floor_ratio"] = 0.9;
}
BENCHMARK(BM_DownloadAgainstBareTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Starts a download of url, cancels after `delay`, and measures from the
// cancel to the return.
double cancelLatencyMs(std::string const& url, std::chrono::milliseconds delay) {
  const std::string target = served().folder.file("cancelled.bin");
  auto done = std::async(std::launch::async, [&] { return BaseDictCompiler::downloadURL(url, target, true); });
  std::this_thread::sleep_for(delay);
  const auto t0 = Clock::now();
  DictManagement::cancelUpdate();
  done.get();
  const double ms = seconds(Clock::now() - t0) * 1000.0;
  DictManagement::takeUpdateCancelRequest();
  DictManagement::clearUpdateCancelled();
  return ms;
}

// The worst cancel latency of the iterations against its target.
void reportWorstCancel(benchmark::State& state, std::string const& url, std::chrono::milliseconds delay,
                       double targetMs) {
  double worst = 0;
  for (auto _ : state) worst = std::max(worst, cancelLatencyMs(url, delay));
  state.counters["cancel_ms_worst"] = worst;
  state.counters["target_ms"] = targetMs;
}

void BM_CancelDuringRetryWait(benchmark::State& state) {
  reportWorstCancel(state, served().server.url("_status/503"), std::chrono::milliseconds(700), 150);
}
BENCHMARK(BM_CancelDuringRetryWait)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CancelDuringStalledTransfer(benchmark::State& state) {
  // One byte, then nothing for ten seconds.
  reportWorstCancel(state, served().server.url("_slow/small.bin?ms=10000&chunk=1"), std::chrono::milliseconds(1500),
                    1500);
}
BENCHMARK(BM_CancelDuringStalledTransfer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
