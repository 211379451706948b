// The wall clock of the lookup log, replaceable so that tests fix "now".
#pragma once

#include <cstdint>

namespace Notes::detail {

using LookupClock = std::int64_t (*)();

// Seconds since the Unix epoch; nullptr restores the system clock.
void setLookupLogClock(LookupClock clock);

}  // namespace Notes::detail
