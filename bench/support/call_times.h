// Per-call timings of the grammar benchmarks: microseconds of a steady clock
// and quantiles of the calls of a run.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace velra_bench {

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The q-quantile of the times; 0 for none.
inline double quantile(std::vector<double> times, double q) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, static_cast<std::size_t>(q * double(times.size())))];
}

inline double mean(const std::vector<double>& times) {
  double total = 0;
  for (double t : times) total += t;
  return times.empty() ? 0 : total / double(times.size());
}

}  // namespace velra_bench
