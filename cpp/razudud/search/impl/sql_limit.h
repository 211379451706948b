// How a caller's row limit reaches SQL: bound as a 64-bit integer, with 0 and
// values beyond the signed 64-bit range (negative ones passed through) as none.
#pragma once

#include <cstdint>
#include <optional>

namespace Search {

// The LIMIT to bind, or nothing when the query should have none.
std::optional<std::int64_t> sqlLimit(std::uint64_t limit);

}  // namespace Search
