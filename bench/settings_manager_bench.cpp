// Settings reads and saves: getString of a dotted key against the YAML
// library's own lookup of the same key (no lock, no copy), a save against a
// plain write, fsync and rename of the same text, and readers on 8 threads
// while saves run, reporting how long the slowest read waited next to the
// length of one fsync.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kKey[] = "anki.field_mapping.example_en";

velra_bench::BenchFolder& folder() {
  static velra_bench::BenchFolder f;
  return f;
}

Settings::SettingsManager& settings() {
  static Settings::SettingsManager& s = [] () -> Settings::SettingsManager& {
    velra_bench::settingsInFolder(folder());
    return Settings::SettingsManager::get();
  }();
  return s;
}

std::string documentText() {
  static const std::string text = [] {
    std::string t;
    char buffer[4096];
    int fd = ::open(settings().getConfigPath().c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) t.append(buffer, n);
    if (fd >= 0) ::close(fd);
    return t;
  }();
  return text;
}

// The floor of a save: the same bytes written, synced and renamed.
std::int64_t plainWriteNs(const std::string& path, const std::string& text) {
  auto const start = Clock::now();
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.c_str(), path.c_str());
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

void BM_GetString(benchmark::State& state) {
  Settings::SettingsManager& s = settings();
  for (auto _ : state) benchmark::DoNotOptimize(s.getString(kKey, ""));
}

// The YAML library alone: the same key looked up in a parsed document.
void BM_YamlLookupFloor(benchmark::State& state) {
  static const YAML::Node document = YAML::Load(documentText());
  for (auto _ : state) {
    const YAML::Node& d = document;
    benchmark::DoNotOptimize(d["anki"]["field_mapping"]["example_en"].Scalar());
  }
}

void BM_Save(benchmark::State& state) {
  Settings::SettingsManager& s = settings();
  int n = 0;
  for (auto _ : state) {
    s.setInt("anki.port", ++n);
    benchmark::DoNotOptimize(s.save());
  }
}

void BM_PlainWriteFloor(benchmark::State& state) {
  const std::string text = documentText();
  const std::string path = folder().file("plain.yml");
  for (auto _ : state) benchmark::DoNotOptimize(plainWriteNs(path, text));
}

// Eight readers for a fixed time while one thread changes and saves. The
// reads' latencies are set against the median plain fsync'd write: a read
// that waits for a save's disk flush takes at least that long.
void BM_ReadsWhileSaving(benchmark::State& state) {
  Settings::SettingsManager& s = settings();
  const auto span = std::chrono::milliseconds(std::getenv("CI") ? 200 : 1000);
  std::vector<std::int64_t> floors;
  for (int i = 0; i < 15; ++i)
    floors.push_back(plainWriteNs(folder().file("plain.yml"), documentText()));
  std::nth_element(floors.begin(), floors.begin() + 7, floors.end());
  const std::int64_t fsyncFloor = floors[7];
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> saves{0};
    std::vector<std::vector<std::int64_t>> latencies(8);
    std::vector<std::thread> readers;
    for (auto& mine : latencies) {
      mine.reserve(1 << 22);
      readers.emplace_back([&] {
        while (!stop.load(std::memory_order_relaxed)) {
          auto const t0 = Clock::now();
          benchmark::DoNotOptimize(s.getString(kKey, ""));
          mine.push_back(
              std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        }
      });
    }
    std::thread saver([&] {
      int n = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        s.setInt("anki.port", ++n);
        s.save();
        ++saves;
      }
    });
    std::this_thread::sleep_for(span);
    stop = true;
    saver.join();
    for (auto& t : readers) t.join();
    std::vector<std::int64_t> all;
    for (auto const& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    const double seconds = std::chrono::duration<double>(span).count();
    const auto at = [&](double q) {
      return static_cast<double>(all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]);
    };
    state.counters["reads_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["saves_per_s"] = static_cast<double>(saves.load()) / seconds;
    state.counters["read_p50_ns"] = at(0.5);
    state.counters["read_p999_ns"] = at(0.999);
    state.counters["reads_past_fsync_pct"] =
        100.0 * static_cast<double>(all.end() - std::upper_bound(all.begin(), all.end(), fsyncFloor)) /
        static_cast<double>(all.size());
    state.counters["fsync_write_floor_ns"] = static_cast<double>(fsyncFloor);
  }
}

BENCHMARK(BM_GetString)->Threads(1)->Threads(8);
BENCHMARK(BM_YamlLookupFloor)->Threads(1)->Threads(8);
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadsWhileSaving)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
