// verifyFileSha256 on a large file next to the system's sha256sum on the same
// file, in the same run. Both read the page cache; the figure is the ratio
// of their throughputs, and the digest's memory stays flat (a 1 MiB buffer).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/bench_folder.h"
#include "support/raw_transfer.h"
#include "update/model_updater.h"

namespace {

std::size_t fileBytes() { return std::getenv("CI") ? (16u << 20) : (256u << 20); }

struct DigestFile {
  velra_bench::BenchFolder folder;
  std::string path = folder.file("big.bin");
  std::string digest;
  DigestFile() {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t done = 0; done < fileBytes(); done += block.size()) {
      block[0] = static_cast<char>(done >> 20);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    digest = sha256sum();
  }
  std::string sha256sum() const { return velra_bench::sha256sum(path); }
};

DigestFile& file() {
  static DigestFile f;
  return f;
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_VerifyFileSha256(benchmark::State& state) {
  auto& f = file();
  const long before = peakRssKb();
  for (auto _ : state) {
    if (!Update::verifyFileSha256(f.path, f.digest)) state.SkipWithError("digest mismatch");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes()));
  state.counters["peak_rss_growth_kb"] = static_cast<double>(peakRssKb() - before);
}

// The floor: the system's own tool on the same file.
void BM_Sha256sumFloor(benchmark::State& state) {
  auto& f = file();
  for (auto _ : state) {
    if (f.sha256sum() != f.digest) state.SkipWithError("sha256sum disagrees");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes()));
}

BENCHMARK(BM_VerifyFileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sumFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
