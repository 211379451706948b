/*
 * Checks a cache of fixed capacity that drops the entry unused for longest, where a put and a
 * successful get both count as use.
 */
#include "razudud/search/impl/lru_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LruCache, MissChangesNothingAndHitGivesACopy) {
  LruCache<std::string, std::vector<std::uint32_t>> cache(2);
  EXPECT_FALSE(cache.get("ねこ"));
  cache.put("ねこ", {1467640});
  auto hit = cache.get("ねこ");
  ASSERT_TRUE(hit);
  // Changes only the returned copy, so the next get must still give the one stored number.
  hit->push_back(7);
  EXPECT_EQ(*cache.get("ねこ"), std::vector<std::uint32_t>{1467640});
  EXPECT_EQ(cache.size(), 1u);
}

TEST(LruCache, PutOfACachedKeyReplacesAndRefreshesWithoutGrowing) {
  LruCache<int, std::string> cache(2);
  cache.put(1, "a");
  cache.put(2, "b");
  cache.put(1, "A");  // 1 is now the most recent
  EXPECT_EQ(cache.size(), 2u);
  cache.put(3, "c");  // evicts 2
  EXPECT_FALSE(cache.get(2));
  EXPECT_EQ(cache.get(1), "A");
  EXPECT_EQ(cache.get(3), "c");
}

TEST(LruCache, AFullCacheEvictsExactlyTheLeastRecentlyUsed) {
  LruCache<int, int> cache(3);
  for (int k = 1; k <= 3; ++k) cache.put(k, k * 10);
  EXPECT_EQ(cache.get(1), 10);  // a hit counts as a use: 2 is now the oldest
  // From oldest to newest the keys are now 2, 3, 1, so a fourth key in three slots pushes out 2.
  cache.put(4, 40);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_FALSE(cache.get(2));
  for (int k : {1, 3, 4}) EXPECT_TRUE(cache.get(k)) << k;
}

TEST(LruCache, ZeroCapacityStoresNothing) {
  LruCache<int, int> cache(0);
  cache.put(1, 1);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.get(1));
}

}  // namespace
