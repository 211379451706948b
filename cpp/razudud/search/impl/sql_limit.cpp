/*
 * Compares the limit while it is still unsigned, so the cast to signed cannot change its value.
 */
#include "razudud/search/impl/sql_limit.h"

#include <limits>

namespace Search {

std::optional<std::int64_t> sqlLimit(std::uint64_t limit) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (limit == 0 || limit > kMax) return std::nullopt;
  return static_cast<std::int64_t>(limit);
}

}  // namespace Search
