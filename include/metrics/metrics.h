// Velra::Metrics: an always-on, lock-free profiler. Each timed function owns
// one constant-initialised Site; a ScopedTimer records its call with a few
// atomic operations, and reports are written on demand.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "velra_export.h"

namespace Velra::Metrics {

constexpr int kBucketCount = 168;

struct Site {
  const char* name;
  const char* file;
  std::int32_t line;
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> totalNs{0};
  std::atomic<std::uint64_t> selfNs{0};
  std::atomic<std::uint64_t> minNs{std::numeric_limits<std::uint64_t>::max()};
  std::atomic<std::uint64_t> maxNs{0};
  std::atomic<std::uint64_t> buckets[kBucketCount] = {};
  std::atomic<std::uint8_t> registered{0};
  Site* next = nullptr;

  constexpr Site(const char* n, const char* f, std::int32_t l) : name(n), file(f), line(l) {}
  Site(Site const&) = delete;
  Site& operator=(Site const&) = delete;
};

struct SnapshotRow {
  const Site* site;
  std::uint64_t calls;
  std::uint64_t totalNs;
  std::uint64_t selfNs;
  std::uint64_t minNs;
  std::uint64_t maxNs;
  std::uint64_t p50Ns;
  std::uint64_t p95Ns;
};

VELRA_API int bucketIndex(std::uint64_t ns);
VELRA_API std::uint64_t bucketLowerBound(int bucket);
VELRA_API std::uint64_t percentile(Site const& site, std::uint64_t count, double q);
VELRA_API void record(Site& site, std::uint64_t elapsedNs, std::uint64_t childNs);

VELRA_API void reset();
VELRA_API std::size_t siteCount();
VELRA_API bool enabled();
VELRA_API std::vector<SnapshotRow> snapshot();
VELRA_API bool dumpText(std::string const& path);
VELRA_API bool dumpCsv(std::string const& path);
VELRA_API bool dump(std::string const& basePath);

class ScopedTimer;

namespace detail {
VELRA_API std::uint64_t nowNs();
// The calling thread's child-time accumulator.
VELRA_API std::uint64_t& childNs();
// The two halves of a timer, each one clock read and one thread-local access.
VELRA_API void openTimer(ScopedTimer& timer);
VELRA_API void openTimerFromParentStart(ScopedTimer& timer);
VELRA_API void closeTimer(ScopedTimer& timer);
struct TimerAccess;
}  // namespace detail

// The next timer opened on this thread starts where the innermost open timer
// started, without a clock read: called by a caller right before the timed
// operation it exists to call, after only reading that call's arguments.
VELRA_API void handOffStart();

// Tag of a timer that starts where the enclosing timer on the thread
// started, without a clock read of its own: for a form that hands its input,
// converted, to another timed form at once, so the gap is the conversion.
struct FromParentStart {};
inline constexpr FromParentStart fromParentStart{};

class ScopedTimer {
 public:
  explicit ScopedTimer(Site& site) : site_(&site) { detail::openTimer(*this); }
  ScopedTimer(Site& site, FromParentStart) : site_(&site) { detail::openTimerFromParentStart(*this); }
  ~ScopedTimer() { detail::closeTimer(*this); }

  // The timer ends where the last timer that ended inside it ended, without
  // a clock read: for a form that has done nothing since its inner form
  // returned. The inner timer's interval is still inside this one.
  void endWithLastChild() { endWithLastChild_ = true; }
  ScopedTimer(ScopedTimer const&) = delete;
  ScopedTimer& operator=(ScopedTimer const&) = delete;

 private:
  friend struct detail::TimerAccess;

  Site* site_;
  std::uint64_t startNs_ = 0;
  std::uint64_t savedChildNs_ = 0;
  std::uint64_t savedOpenStartNs_ = 0;  // the enclosing timer's start, restored at the end
  bool endWithLastChild_ = false;
};

}  // namespace Velra::Metrics

#define VELRA_METRICS_CAT2(a, b) a##b
#define VELRA_METRICS_CAT(a, b) VELRA_METRICS_CAT2(a, b)

// Opens a timer on this function's own site, named `name`. The site is a
// function-local static called velraMetricsSite_<line>.
#define VELRA_TIMED_AS(name)                                                                    \
  static constinit ::Velra::Metrics::Site VELRA_METRICS_CAT(velraMetricsSite_, __LINE__){      \
      name, __FILE__, __LINE__};                                                                \
  ::Velra::Metrics::ScopedTimer VELRA_METRICS_CAT(velraMetricsTimer_, __LINE__) {              \
    VELRA_METRICS_CAT(velraMetricsSite_, __LINE__)                                              \
  }

// The same with the timer named `timer`, for a function that tells it how
// to end (endWithLastChild).
#define VELRA_TIMER_AS(timer, name)                                                             \
  static constinit ::Velra::Metrics::Site VELRA_METRICS_CAT(velraMetricsSite_, __LINE__){      \
      name, __FILE__, __LINE__};                                                                \
  ::Velra::Metrics::ScopedTimer timer { VELRA_METRICS_CAT(velraMetricsSite_, __LINE__) }

// The usual form: the site carries the function's own unqualified name.
#define VELRA_TIMED() VELRA_TIMED_AS(__func__)
