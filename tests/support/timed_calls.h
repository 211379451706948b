// How often the profiler saw operations timed on sites of one name.
#pragma once

#include <cstdint>
#include <string>

namespace velra_test {

// The calls recorded on every site named `site` (operations of several
// classes may share a name, such as "search").
std::uint64_t timedCalls(const std::string& site);

// How many sites of that name recorded a call since the last reset.
int timedSites(const std::string& site);

}  // namespace velra_test
