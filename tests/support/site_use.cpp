/*
 * Sums the rows of a metrics snapshot that carry one site name.
 */
#include "support/site_use.h"

#include <cstring>

#include "metrics/metrics.h"

namespace velra_test {

SiteUse siteUse(const char* name) {
  SiteUse use;
  for (auto const& row : Velra::Metrics::snapshot()) {
    // Sites without calls are left out of the site count too.
    if (std::strcmp(row.site->name, name) != 0 || row.calls == 0) continue;
    ++use.sites;
    use.calls += row.calls;
  }
  return use;
}

}  // namespace velra_test
