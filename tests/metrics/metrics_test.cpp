#include "metrics/metrics.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace M = Velra::Metrics;

namespace {

std::vector<std::string> lines(std::string const& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

TEST(MetricsBuckets, WorkedRows) {
  struct Case {
    std::uint64_t ns;
    int bucket;
    std::uint64_t lower;
  };
  const Case cases[] = {
      {0, 0, 0},          {7, 7, 7},
      {8, 8, 8},          {9, 8, 8},
      {10, 9, 10},        {15, 11, 14},
      {16, 12, 16},       {100, 22, 96},
      {1000, 35, 896},    {1500, 37, 1280},
      {1000000, 75, 917504}, {1000000000, 115, 939524096},
      {7ull << 40, 167, 7ull << 40}, {~0ull, 167, 7ull << 40},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(M::bucketIndex(c.ns), c.bucket) << c.ns;
    EXPECT_EQ(M::bucketLowerBound(c.bucket), c.lower) << c.ns;
  }
  EXPECT_EQ(M::bucketLowerBound(-3), 0u);
  // Every bound below the last bucket is within 25% of the durations it holds.
  for (int b = 8; b < 167; ++b) {
    std::uint64_t lo = M::bucketLowerBound(b), hi = M::bucketLowerBound(b + 1) - 1;
    EXPECT_EQ(M::bucketIndex(lo), b);
    EXPECT_EQ(M::bucketIndex(hi), b);
    EXPECT_LE(static_cast<double>(hi - lo) / static_cast<double>(hi), 0.25);
  }
}

TEST(MetricsPercentile, RanksRoundUpAndFallBackToMax) {
  static constinit M::Site site{"p", "f.cpp", 1};
  EXPECT_EQ(M::percentile(site, 0, 0.5), 0u);
  M::record(site, 1500, 0);
  EXPECT_EQ(M::percentile(site, 1, 0.5), 1280u);
  EXPECT_EQ(M::percentile(site, 1, 0.95), 1280u);  // rank 1, first non-empty bucket
  for (int i = 0; i < 9; ++i) M::record(site, 100, 0);
  // ten calls: nine in bucket 22, one in 37
  EXPECT_EQ(M::percentile(site, 10, 0.5), 96u);
  EXPECT_EQ(M::percentile(site, 10, 0.9), 96u);
  EXPECT_EQ(M::percentile(site, 10, 0.95), 1280u);
  // a count larger than the buckets hold falls back to the maximum
  EXPECT_EQ(M::percentile(site, 1000, 0.95), 1500u);
}

TEST(MetricsRecord, OneCallFillsEveryCounter) {
  static constinit M::Site site{"one", "/src/dir/one.cpp", 12};
  M::record(site, 1500, 0);
  EXPECT_EQ(site.count.load(), 1u);
  EXPECT_EQ(site.totalNs.load(), 1500u);
  EXPECT_EQ(site.selfNs.load(), 1500u);
  EXPECT_EQ(site.minNs.load(), 1500u);
  EXPECT_EQ(site.maxNs.load(), 1500u);
  EXPECT_EQ(site.buckets[37].load(), 1u);
  EXPECT_EQ(M::siteCount(), 1u);
  // a child longer than its parent never wraps the self time
  M::record(site, 100, 500);
  EXPECT_EQ(site.selfNs.load(), 1500u);
  EXPECT_EQ(site.minNs.load(), 100u);
}

M::Site g_outer{"outer", "n.cpp", 1};
M::Site g_middle{"middle", "n.cpp", 2};
M::Site g_inner{"inner", "n.cpp", 3};

void spin(std::uint64_t ns) {
  std::uint64_t start = M::detail::nowNs();
  while (M::detail::nowNs() - start < ns) {
  }
}

TEST(MetricsTimer, NestedTimersSplitSelfAndInclusiveTime) {
  {
    M::ScopedTimer outer(g_outer);
    spin(6'000'000);
    {
      M::ScopedTimer middle(g_middle);
      spin(3'000'000);
      {
        M::ScopedTimer inner(g_inner);
        spin(1'000'000);
      }
    }
  }
  // Self times add up exactly to the outer inclusive time.
  EXPECT_EQ(g_outer.selfNs + g_middle.selfNs + g_inner.selfNs, g_outer.totalNs.load());
  EXPECT_EQ(g_middle.totalNs.load(), g_middle.selfNs + g_inner.totalNs);
  EXPECT_EQ(g_outer.totalNs.load(), g_outer.selfNs + g_middle.totalNs);
  EXPECT_GE(g_inner.selfNs.load(), 1'000'000u);
  EXPECT_GE(g_middle.selfNs.load(), 3'000'000u);
  EXPECT_GE(g_outer.selfNs.load(), 6'000'000u);
  // The accumulator of this thread is back to the whole outer call.
  EXPECT_EQ(M::detail::childNs(), g_outer.totalNs.load());
}

// The timers that skip a clock read: a child started from its parent's start
// (by tag or by a hand-off), and a parent ended where its last child ended.
// Each child's interval stays inside its parent's, so self times still add
// up to the outer inclusive time, and the skipped reads move time only
// between a parent and its child.
TEST(MetricsTimer, ReusedReadingsKeepSelfTimesAddingUp) {
  struct Case {
    const char* name;
    bool tagged, handedOff, parentEndsWithChild;
  };
  const Case cases[] = {
      {"tag", true, false, false},
      {"hand-off", false, true, false},
      {"end with child", false, false, true},
      {"all", true, false, true},
  };
  for (auto const& c : cases) {
    M::Site parent{"parent", "r.cpp", 1}, child{"child", "r.cpp", 2};
    {
      M::ScopedTimer outer(parent);
      spin(2'000'000);
      if (c.handedOff) M::handOffStart();
      {
        std::optional<M::ScopedTimer> inner;
        if (c.tagged)
          inner.emplace(child, M::fromParentStart);
        else
          inner.emplace(child);
        spin(1'000'000);
      }
      if (c.parentEndsWithChild) outer.endWithLastChild();
    }
    bool childFromStart = c.tagged || c.handedOff;
    EXPECT_EQ(parent.totalNs.load(), parent.selfNs + child.totalNs) << c.name;
    EXPECT_GE(child.totalNs.load(), childFromStart ? 3'000'000u : 1'000'000u) << c.name;
    if (childFromStart) EXPECT_LE(parent.selfNs.load(), 100'000u) << c.name;  // only the reads' own gap
    else EXPECT_GE(parent.selfNs.load(), 2'000'000u) << c.name;
    // The parent never ends before its child.
    EXPECT_GE(parent.totalNs.load(), child.totalNs.load()) << c.name;
  }
}

// Without an open parent the tag and the hand-off read the clock, and a
// hand-off is spent by the one timer that follows it.
TEST(MetricsTimer, ReuseNeedsAnOpenParentAndAHandOffServesOneTimer) {
  M::Site alone{"alone", "r.cpp", 1}, parent{"parent", "r.cpp", 2}, first{"first", "r.cpp", 3},
      second{"second", "r.cpp", 4};
  M::handOffStart();  // nothing open: no effect
  { M::ScopedTimer t(alone, M::fromParentStart); }
  EXPECT_LT(alone.totalNs.load(), 1'000'000u);
  {
    M::ScopedTimer outer(parent);
    spin(2'000'000);
    M::handOffStart();
    { M::ScopedTimer t(first); }
    spin(1'000'000);
    { M::ScopedTimer t(second); }
  }
  EXPECT_GE(first.totalNs.load(), 2'000'000u);
  EXPECT_LT(second.totalNs.load(), 1'000'000u);
  EXPECT_EQ(parent.totalNs.load(), parent.selfNs + first.totalNs + second.totalNs);
  // A hand-off that no timer took does not outlive the timer it was made in.
  M::Site later{"later", "r.cpp", 5}, laterChild{"laterChild", "r.cpp", 6};
  {
    M::ScopedTimer outer(later);
    {
      M::ScopedTimer inner(first);
      M::handOffStart();
    }
    spin(2'000'000);
    { M::ScopedTimer t(laterChild); }
  }
  EXPECT_LT(laterChild.totalNs.load(), 1'000'000u);
}

TEST(MetricsTimer, MacroNamesTheSiteAfterTheFunction) {
  auto timed = [] { VELRA_TIMED_AS("timedLambda"); };
  timed();
  timed();
  auto rows = M::snapshot();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_STREQ(rows[0].site->name, "timedLambda");
  EXPECT_EQ(rows[0].calls, 2u);
}

TEST(MetricsTimer, ConcurrentRecordingKeepsExactCounts) {
  static constinit M::Site shared{"shared", "c.cpp", 1};
  constexpr int kThreads = 8, kCalls = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kCalls; ++i) M::record(shared, 10, 0);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.count.load(), std::uint64_t(kThreads) * kCalls);
  EXPECT_EQ(shared.totalNs.load(), std::uint64_t(kThreads) * kCalls * 10);
  EXPECT_EQ(shared.buckets[9].load(), std::uint64_t(kThreads) * kCalls);
  EXPECT_EQ(M::siteCount(), 1u);  // registered exactly once
}

TEST(MetricsReport, NoCallsMeansNoFileAndFalse) {
  velra_test::TempDir dir;
  EXPECT_FALSE(M::dump(dir.file("metrics")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("metrics.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("metrics.csv")));
}

TEST(MetricsReport, ResetEmptiesCountersButKeepsSites) {
  static constinit M::Site site{"again", "r.cpp", 1};
  M::record(site, 50, 0);
  M::reset();
  EXPECT_EQ(M::siteCount(), 0u);
  EXPECT_EQ(site.minNs.load(), ~0ull);
  EXPECT_EQ(site.registered.load(), 1);
  EXPECT_TRUE(M::snapshot().empty());
  M::record(site, 60, 0);
  EXPECT_EQ(M::siteCount(), 1u);
}

TEST(MetricsReport, TextAndCsvLayout) {
  static constinit M::Site a{"aVeryLongFunctionNameThatWillNotFitInTheColumn", "/x/y/long.cpp", 77};
  static constinit M::Site b{"small", "C:\\src\\small.cpp", 5};
  M::record(a, 3'000'000, 1'000'000);  // self 2 ms
  M::record(b, 1500, 0);
  velra_test::TempDir dir;
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // must not change the report, if available
  ASSERT_TRUE(M::dump(dir.file("metrics")));
  std::setlocale(LC_NUMERIC, "C");

  auto text = lines(velra_test::readFile(dir.file("metrics.txt")));
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[0], "===== Profiling report =====");
  EXPECT_EQ(text[1], "sites: 2   total self time: 2.0015 ms");
  EXPECT_EQ(text[2], "self  = time in this function, excluding instrumented calls it made");
  EXPECT_EQ(text[3], "incl  = time in this function, including them");
  EXPECT_EQ(text[4], "p50/p95 are histogram lower bounds, accurate to 25%");
  EXPECT_EQ(text[5], "");
  EXPECT_EQ(text[6], "site                                                calls    self%      self ms "
                     "     incl ms     avg us     p50 us     p95 us");
  // Largest self time first; the label is cut to 46 characters.
  EXPECT_EQ(text[7].substr(0, 47), "aVeryLongFunctionNameThatWillNotFitInTheColumn ");
  // One call: its percentiles are its duration, not the bucket's lower bound.
  EXPECT_EQ(text[7].substr(47), "         1    99.9%        2.000        3.000     3000.0     "
                                "3000.0     3000.0");
  EXPECT_EQ(text[8], "small (small.cpp:5)                                     1     0.1%        0.002 "
                     "       0.002        1.5        1.5        1.5");

  auto csv = lines(velra_test::readFile(dir.file("metrics.csv")));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0],
            "function,file,line,calls,self_ns,inclusive_ns,avg_ns,min_ns,max_ns,p50_ns,p95_ns,"
            "self_share_pct");
  EXPECT_EQ(csv[1],
            "aVeryLongFunctionNameThatWillNotFitInTheColumn,long.cpp,77,1,2000000,3000000,3000000,"
            "3000000,3000000,3000000,3000000,99.9251");
  EXPECT_EQ(csv[2], "small,small.cpp,5,1,1500,1500,1500,1500,1500,1500,1500,0.0749438");
}

// A reported percentile lies between the fastest and the slowest call, and a
// call counted but not yet put in its bucket cannot move it to the maximum.
TEST(MetricsReport, PercentilesStayWithinTheDurationsSeen) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, int>> calls;  // duration, times
    std::uint64_t inFlight;                             // counted, not yet in a bucket
    std::uint64_t p50, p95;
  };
  const Case cases[] = {
      {"all 1000 ns", {{1000, 100}}, 0, 1000, 1000},
      {"one call", {{1500, 1}}, 0, 1500, 1500},
      {"a slow tail", {{100, 99}, {1'000'000, 1}}, 0, 100, 100},
      {"mixed", {{100, 90}, {50'000, 10}}, 0, 100, 49152},
      {"records in flight", {{100, 20}, {10'000, 1}}, 2, 100, 100},
  };
  for (auto const& c : cases) {
    M::reset();
    static constinit M::Site site{"spread", "spread.cpp", 3};
    for (auto [ns, times] : c.calls)
      for (int i = 0; i < times; ++i) M::record(site, ns, 0);
    site.count.fetch_add(c.inFlight);
    auto const rows = M::snapshot();
    auto const row = std::find_if(rows.begin(), rows.end(),
                                  [](M::SnapshotRow const& r) { return r.site == &site; });
    ASSERT_NE(row, rows.end()) << c.name;
    EXPECT_EQ(row->p50Ns, c.p50) << c.name;
    EXPECT_EQ(row->p95Ns, c.p95) << c.name;
    EXPECT_GE(row->p50Ns, row->minNs) << c.name;
    EXPECT_LE(row->p95Ns, row->maxNs) << c.name;
  }
}

TEST(MetricsReport, UnopenablePathGivesFalse) {
  static constinit M::Site site{"x", "x.cpp", 1};
  M::record(site, 10, 0);
  EXPECT_FALSE(M::dumpText("/nonexistent-velra-dir/m.txt"));
  EXPECT_FALSE(M::dumpCsv("/nonexistent-velra-dir/m.csv"));
  EXPECT_FALSE(M::dump("/nonexistent-velra-dir/m"));
  velra_test::TempDir dir;
  EXPECT_TRUE(M::dumpCsv(dir.file("only.csv")));
}

}  // namespace
