/*
 * Checks the conversion of an unsigned limit to an optional signed one, where an empty result
 * means no limit.
 */
#include "razudud/search/impl/sql_limit.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SqlLimit, ZeroAndValuesBeyondSigned64BitsMeanNoLimit) {
  // This value, 2^63 - 1, still passes as a limit; one more no longer fits the signed type.
  constexpr std::uint64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::uint64_t limit;
    std::optional<std::int64_t> bound;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {1, 1},
      {4294967296ull, 4294967296ll},  // not cut to its low 32 bits
      {kMaxI64, std::numeric_limits<std::int64_t>::max()},
      {kMaxI64 + 1, std::nullopt},
      {static_cast<std::uint64_t>(-1), std::nullopt},  // -1 passed through unsigned
  };
  for (const auto& c : cases) EXPECT_EQ(Search::sqlLimit(c.limit), c.bound) << c.limit;
}

}  // namespace
