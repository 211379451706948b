// How the profiler saw one timing-site name: how many sites carry it and how
// many calls they recorded since the last reset.
#pragma once

#include <cstdint>

namespace velra_test {

struct SiteUse {
  int sites = 0;
  std::uint64_t calls = 0;
};

SiteUse siteUse(const char* name);

}  // namespace velra_test
