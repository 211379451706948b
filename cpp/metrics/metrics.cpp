#include "metrics/metrics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <ostream>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <fmt/core.h>

namespace Velra::Metrics {

namespace {

std::atomic<Site*> g_head{nullptr};

// What the timers of one thread share, in one thread-local block so that a
// timer's start and end each look it up once. openStartNs is the start of
// the innermost open timer, 0 when none is open.
struct ThreadTimers {
  std::uint64_t childNs = 0;
  std::uint64_t openStartNs = 0;
  std::uint64_t lastEndNs = 0;  // the end reading of the timer that ended last
  bool handOff = false;         // the next timer starts from openStartNs
};
thread_local ThreadTimers t_timers;

void storeMin(std::atomic<std::uint64_t>& slot, std::uint64_t v) {
  std::uint64_t cur = slot.load(std::memory_order_relaxed);
  while (cur > v && !slot.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

void storeMax(std::atomic<std::uint64_t>& slot, std::uint64_t v) {
  std::uint64_t cur = slot.load(std::memory_order_relaxed);
  while (cur < v && !slot.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

const char* baseName(const char* path) {
  const char* base = path ? path : "";
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

std::uint64_t totalSelf(std::vector<SnapshotRow> const& rows) {
  std::uint64_t s = 0;
  for (auto const& r : rows) s += r.selfNs;
  return s;
}

double share(std::uint64_t self, std::uint64_t total) {
  return total == 0 ? 0.0 : 100.0 * static_cast<double>(self) / static_cast<double>(total);
}

__extension__ typedef unsigned __int128 u128;

// The steady clock costs ~30 ns a read on virtual machines, which would make
// the timer the most expensive part of small operations. Where the CPU has an
// invariant TSC, time is read from it instead, scaled to nanoseconds and
// anchored to the steady clock, so readings from either source agree.
struct TscClock {
  bool usable = false;
  std::uint64_t tscBase = 0;
  std::uint64_t nsBase = 0;
  std::uint64_t mult = 0;  // ns per tick, 32.32 fixed point

  static std::uint64_t steadyNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }

  static bool invariantTsc() {
#if defined(__x86_64__)
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) return false;
    char line[4096];
    bool constant = false, nonstop = false;
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "flags", 5) != 0) continue;
      constant = std::strstr(line, " constant_tsc") != nullptr;
      nonstop = std::strstr(line, " nonstop_tsc") != nullptr;
      break;
    }
    std::fclose(f);
    return constant && nonstop;
#else
    return false;
#endif
  }

  TscClock() {
#if defined(__x86_64__)
    if (!invariantTsc()) return;
    std::uint64_t ns0 = steadyNs(), t0 = __rdtsc();
    std::uint64_t ns1 = ns0, t1 = t0;
    while (ns1 - ns0 < 2'000'000) {
      ns1 = steadyNs();
      t1 = __rdtsc();
    }
    if (t1 <= t0) return;
    mult = static_cast<std::uint64_t>((static_cast<u128>(ns1 - ns0) << 32) / (t1 - t0));
    tscBase = t1;
    nsBase = ns1;
    usable = mult != 0;
#endif
  }

  std::uint64_t now() const {
#if defined(__x86_64__)
    if (usable) {
      std::uint64_t ticks = __rdtsc() - tscBase;
      return nsBase + static_cast<std::uint64_t>((static_cast<u128>(ticks) * mult) >> 32);
    }
#endif
    return steadyNs();
  }
};

__attribute__((init_priority(101))) TscClock g_clock;

}  // namespace

namespace detail {

std::uint64_t nowNs() { return g_clock.now(); }
std::uint64_t& childNs() { return t_timers.childNs; }

struct TimerAccess {
  static void begin(ScopedTimer& timer, ThreadTimers& t, std::uint64_t startNs) {
    timer.startNs_ = startNs;
    timer.savedChildNs_ = t.childNs;
    t.childNs = 0;
    timer.savedOpenStartNs_ = t.openStartNs;
    t.openStartNs = startNs;
  }

  static void close(ScopedTimer& timer, ThreadTimers& t) {
    bool reuse = timer.endWithLastChild_ && t.childNs != 0;  // a child did end inside
    std::uint64_t now = reuse ? t.lastEndNs : g_clock.now();
    end(timer, t, now);
    t.lastEndNs = now;
    t.handOff = false;  // a hand-off no timer took ends with its caller's timer
  }

  static void end(ScopedTimer& timer, ThreadTimers& t, std::uint64_t now) {
    // Two clock sources agree only to a few ns; never let that wrap.
    std::uint64_t elapsed = now > timer.startNs_ ? now - timer.startNs_ : 0;
    record(*timer.site_, elapsed, t.childNs);
    t.childNs = timer.savedChildNs_ + elapsed;
    t.openStartNs = timer.savedOpenStartNs_;
  }
};

namespace {

// The parent's start, when a parent is open: the child's interval stays
// inside the parent's, so self times still add up to the inclusive time.
std::uint64_t parentStartOrNow(ThreadTimers const& t) { return t.openStartNs != 0 ? t.openStartNs : g_clock.now(); }

}  // namespace

void openTimer(ScopedTimer& timer) {
  ThreadTimers& t = t_timers;
  std::uint64_t start = t.handOff ? parentStartOrNow(t) : g_clock.now();
  t.handOff = false;
  TimerAccess::begin(timer, t, start);
}

void openTimerFromParentStart(ScopedTimer& timer) {
  ThreadTimers& t = t_timers;
  t.handOff = false;
  TimerAccess::begin(timer, t, parentStartOrNow(t));
}

void closeTimer(ScopedTimer& timer) { TimerAccess::close(timer, t_timers); }

}  // namespace detail

void handOffStart() { t_timers.handOff = t_timers.openStartNs != 0; }

int bucketIndex(std::uint64_t ns) {
  if (ns <= 7) return static_cast<int>(ns);
  int n = 63 - std::countl_zero(ns);  // highest set bit, at least 3
  int b = 4 * (n - 1) + static_cast<int>((ns >> (n - 2)) & 3u);
  return std::min(b, kBucketCount - 1);
}

std::uint64_t bucketLowerBound(int b) {
  if (b < 0) return 0;
  if (b <= 7) return static_cast<std::uint64_t>(b);
  return (4u | (static_cast<std::uint64_t>(b) & 3u)) << ((b >> 2) - 1);
}

namespace {

using Buckets = std::array<std::uint64_t, kBucketCount>;

Buckets readBuckets(Site const& site) {
  Buckets copy{};
  for (int b = 0; b < kBucketCount; ++b) copy[b] = site.buckets[b].load(std::memory_order_relaxed);
  return copy;
}

// The lower bound of the bucket where the running sum reaches the rank of q
// among count calls; `fallback` when the buckets hold fewer.
std::uint64_t rankedBound(Buckets const& buckets, std::uint64_t count, double q,
                          std::uint64_t fallback) {
  if (count == 0) return 0;
  double r = std::ceil(static_cast<double>(count) * q);
  std::uint64_t rank = r < 1.0 ? 1 : static_cast<std::uint64_t>(r);
  std::uint64_t sum = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    sum += buckets[b];
    if (sum >= rank) return bucketLowerBound(b);
  }
  return fallback;
}

// A reported percentile: ranked among the calls the buckets hold (a record
// in flight may have counted its call but not yet its bucket), and never
// outside the durations seen, which a bucket's lower bound can be.
std::uint64_t reportedPercentile(Buckets const& buckets, std::uint64_t total, double q,
                                 std::uint64_t minNs, std::uint64_t maxNs) {
  std::uint64_t const p = rankedBound(buckets, total, q, maxNs);
  return minNs <= maxNs ? std::clamp(p, minNs, maxNs) : p;
}

}  // namespace

std::uint64_t percentile(Site const& site, std::uint64_t count, double q) {
  if (count == 0) return 0;
  return rankedBound(readBuckets(site), count, q, site.maxNs.load(std::memory_order_relaxed));
}

void record(Site& site, std::uint64_t elapsedNs, std::uint64_t childNs) {
  if (!site.registered.load(std::memory_order_acquire) &&
      site.registered.exchange(1, std::memory_order_acq_rel) == 0) {
    Site* head = g_head.load(std::memory_order_relaxed);
    do {
      site.next = head;
    } while (!g_head.compare_exchange_weak(head, &site, std::memory_order_release,
                                           std::memory_order_relaxed));
  }
  site.count.fetch_add(1, std::memory_order_relaxed);
  site.totalNs.fetch_add(elapsedNs, std::memory_order_relaxed);
  site.selfNs.fetch_add(childNs > elapsedNs ? 0 : elapsedNs - childNs, std::memory_order_relaxed);
  storeMin(site.minNs, elapsedNs);
  storeMax(site.maxNs, elapsedNs);
  site.buckets[bucketIndex(elapsedNs)].fetch_add(1, std::memory_order_relaxed);
}

void reset() {
  for (Site* s = g_head.load(std::memory_order_acquire); s; s = s->next) {
    s->count.store(0, std::memory_order_relaxed);
    s->totalNs.store(0, std::memory_order_relaxed);
    s->selfNs.store(0, std::memory_order_relaxed);
    s->maxNs.store(0, std::memory_order_relaxed);
    s->minNs.store(std::numeric_limits<std::uint64_t>::max(), std::memory_order_relaxed);
    for (auto& b : s->buckets) b.store(0, std::memory_order_relaxed);
  }
}

std::size_t siteCount() {
  std::size_t n = 0;
  for (Site* s = g_head.load(std::memory_order_acquire); s; s = s->next)
    if (s->count.load(std::memory_order_relaxed) != 0) ++n;
  return n;
}

bool enabled() { return true; }

std::vector<SnapshotRow> snapshot() {
  std::vector<SnapshotRow> rows;
  for (Site* s = g_head.load(std::memory_order_acquire); s; s = s->next) {
    std::uint64_t calls = s->count.load(std::memory_order_relaxed);
    if (calls == 0) continue;
    Buckets const buckets = readBuckets(*s);
    std::uint64_t const held = std::accumulate(buckets.begin(), buckets.end(), std::uint64_t{0});
    std::uint64_t const minNs = s->minNs.load(std::memory_order_relaxed);
    std::uint64_t const maxNs = s->maxNs.load(std::memory_order_relaxed);
    rows.push_back({s, calls, s->totalNs.load(std::memory_order_relaxed),
                    s->selfNs.load(std::memory_order_relaxed), minNs, maxNs,
                    reportedPercentile(buckets, held, 0.5, minNs, maxNs),
                    reportedPercentile(buckets, held, 0.95, minNs, maxNs)});
  }
  std::sort(rows.begin(), rows.end(),
            [](SnapshotRow const& a, SnapshotRow const& b) { return a.selfNs > b.selfNs; });
  return rows;
}

bool dumpText(std::string const& path) {
  auto rows = snapshot();
  if (rows.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::uint64_t total = totalSelf(rows);
  // fmt, not printf: the report must not follow the host's LC_NUMERIC.
  fmt::print(f, "===== Profiling report =====\n");
  fmt::print(f, "sites: {}   total self time: {:g} ms\n", rows.size(),
             static_cast<double>(total) / 1e6);
  fmt::print(f, "self  = time in this function, excluding instrumented calls it made\n");
  fmt::print(f, "incl  = time in this function, including them\n");
  fmt::print(f, "p50/p95 are histogram lower bounds, accurate to 25%\n\n");
  fmt::print(f, "{:<46} {:>10} {:>8} {:>12} {:>12} {:>10} {:>10} {:>10}\n", "site", "calls",
             "self%", "self ms", "incl ms", "avg us", "p50 us", "p95 us");
  for (auto const& r : rows) {
    char label[256];
    std::snprintf(label, sizeof label, "%s (%s:%d)", r.site->name ? r.site->name : "",
                  baseName(r.site->file), r.site->line);
    fmt::print(f, "{:<46.46} {:>10} {:>7.1f}% {:>12.3f} {:>12.3f} {:>10.1f} {:>10.1f} {:>10.1f}\n",
               label, r.calls, share(r.selfNs, total), static_cast<double>(r.selfNs) / 1e6,
               static_cast<double>(r.totalNs) / 1e6,
               static_cast<double>(r.totalNs) / static_cast<double>(r.calls) / 1000.0,
               static_cast<double>(r.p50Ns) / 1000.0, static_cast<double>(r.p95Ns) / 1000.0);
  }
  std::fclose(f);
  return true;
}

bool dumpCsv(std::string const& path) {
  auto rows = snapshot();
  if (rows.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::uint64_t total = totalSelf(rows);
  fmt::print(f,
             "function,file,line,calls,self_ns,inclusive_ns,avg_ns,min_ns,max_ns,p50_ns,p95_ns,"
               "self_share_pct\n");
  for (auto const& r : rows) {
    fmt::print(f, "{},{},{},{},{},{},{},{},{},{},{},{:g}\n", r.site->name ? r.site->name : "",
               baseName(r.site->file), r.site->line, r.calls, r.selfNs, r.totalNs,
               r.totalNs / r.calls, r.minNs, r.maxNs, r.p50Ns, r.p95Ns,
               share(r.selfNs, total));
  }
  std::fclose(f);
  return true;
}

bool dump(std::string const& basePath) {
  bool text = dumpText(basePath + ".txt");
  bool csv = dumpCsv(basePath + ".csv");
  return text || csv;
}

}  // namespace Velra::Metrics
