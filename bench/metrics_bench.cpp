// The cost of one timed call against the same call untimed.
#include <benchmark/benchmark.h>

#include "metrics/metrics.h"

namespace {

// Kept out of line so the loop pays for a real call, as it does with the timed twin, which differs
// only by its macro.
__attribute__((noinline)) int untimedWork(int x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

__attribute__((noinline)) int timedWork(int x) {
  VELRA_TIMED();
  benchmark::DoNotOptimize(x);
  return x + 1;
}

// Distinct sites per thread: no contention on one cache line.
template <int N>
__attribute__((noinline)) int timedOnSite(int x) {
  VELRA_TIMED_AS("timedOnSite");
  benchmark::DoNotOptimize(x);
  return x + N;
}

using Fn = int (*)(int);
constexpr Fn kPerThread[] = {timedOnSite<0>, timedOnSite<1>, timedOnSite<2>, timedOnSite<3>,
                             timedOnSite<4>, timedOnSite<5>, timedOnSite<6>, timedOnSite<7>};

void BM_Untimed(benchmark::State& state) {
  int x = 0;
  // Each result feeds the next call, so the calls form a dependent chain.
  for (auto _ : state) x = untimedWork(x);
  benchmark::DoNotOptimize(x);
}

void BM_Timed(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) x = timedWork(x);
  benchmark::DoNotOptimize(x);
}

void BM_TimedDistinctSites(benchmark::State& state) {
  // With eight threads each index picks its own instantiation; the modulo keeps it inside the
  // table, so a ninth thread, index 8, would share timedOnSite<0>.
  Fn fn = kPerThread[state.thread_index() % 8];
  int x = 0;
  for (auto _ : state) x = fn(x);
  benchmark::DoNotOptimize(x);
}

// Every thread goes through the one timedWork, the contended counterpart of the distinct-site run.
void BM_TimedSharedSite(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) x = timedWork(x);
  benchmark::DoNotOptimize(x);
}

}  // namespace

BENCHMARK(BM_Untimed);
BENCHMARK(BM_Timed);
// The untimed baseline for the two eight-thread timed runs below.
BENCHMARK(BM_Untimed)->Threads(8);
BENCHMARK(BM_TimedDistinctSites)->Threads(8);
BENCHMARK(BM_TimedSharedSite)->Threads(8);

BENCHMARK_MAIN();
