/*
 * Takes a fresh metrics snapshot on each call and matches rows by site name, so several sites with
 * one name are combined.
 */
#include "support/timed_calls.h"

#include "metrics/metrics.h"

namespace velra_test {

std::uint64_t timedCalls(const std::string& site) {
  std::uint64_t calls = 0;
  for (const auto& row : Velra::Metrics::snapshot())
    if (row.site->name == site) calls += row.calls;
  return calls;
}

int timedSites(const std::string& site) {
  int sites = 0;
  // Sites without recorded calls do not count.
  for (const auto& row : Velra::Metrics::snapshot())
    if (row.site->name == site && row.calls > 0) ++sites;
  return sites;
}

}  // namespace velra_test
