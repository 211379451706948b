#include "razudud/search/impl/like_prefix.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Search::likePrefixRanges;

namespace {

// Random patterns against SQLite's own LIKE: the rows that LIKE finds within
// the ranges are exactly the rows it finds in the whole table.
TEST(LikePrefix, RangesKeepEveryRowThatSqliteLikeFinds) {
  // Well-formed texts, with the code points SQLite's LIKE reads alike
  // (U+FFFD..U+FFFF) and those an ill-formed pattern byte reads as.
  const std::vector<std::string> rowAlphabet = {
      "a", "A", "b", "Z", "z", " ", "%", "_", "あ", "ア", "ぁ", "\xC3\x81" /* Á */,
      "\xC3\xBF" /* ÿ */, "\xC4\x80" /* Ā */, "\xC2\x81", "\xF4\x8F\xBF\xBF" /* U+10FFFF */,
      "\xEF\xBF\xBD", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
  std::vector<std::string> patternAlphabet = rowAlphabet;
  for (const char* extra : {"%", "%", "_", "\xE3\x81" /* あ cut short */, "\x81", "\xC0\xAF",
                            "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE3"})
    patternAlphabet.push_back(extra);

  std::mt19937 random(20261227);
  auto draw = [&](const std::vector<std::string>& alphabet, std::size_t maxLength) {
    std::string text;
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, maxLength)(random);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
    return text;
  };

  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE t (x TEXT); CREATE INDEX t_x ON t (x);");
  {
    SQLite::Statement insert(db, "INSERT INTO t (x) VALUES (?)");
    auto add = [&](const std::string& text) {
      insert.bind(1, text);
      insert.exec();
      insert.reset();
    };
    for (const auto& a : rowAlphabet)
      for (const auto& b : rowAlphabet) add(a + b);
    for (int i = 0; i < 3000; ++i) add(draw(rowAlphabet, 5));
  }
  auto rowids = [&](const std::string& pattern, const std::vector<Search::PrefixRange>& ranges) {
    std::string sql = "SELECT rowid FROM t WHERE x LIKE ?";
    for (std::size_t i = 0; i < ranges.size(); ++i)
      sql += std::string(i == 0 ? " AND (" : " OR ") + "(x >= ? AND x < ?)";
    if (!ranges.empty()) sql += ")";
    SQLite::Statement query(db, sql + " ORDER BY rowid");
    int parameter = 1;
    query.bind(parameter++, pattern);
    for (const auto& r : ranges) {
      query.bind(parameter++, r.low);
      query.bind(parameter++, r.high);
    }
    std::vector<std::int64_t> ids;
    while (query.executeStep()) ids.push_back(query.getColumn(0).getInt64());
    return ids;
  };

  std::size_t narrowed = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string pattern = draw(patternAlphabet, 4);
    if (i % 2 == 0) pattern += "%";
    const auto ranges = likePrefixRanges(pattern);
    if (!ranges.empty()) ++narrowed;
    EXPECT_EQ(rowids(pattern, ranges), rowids(pattern, {})) << testing::PrintToString(pattern);
  }
  EXPECT_GT(narrowed, 1000u);  // most patterns still get ranges
  // Patterns that once lost rows: U+FFFD, あ cut to two bytes, Á and a stray byte.
  EXPECT_TRUE(likePrefixRanges("\xEF\xBF\xBD%").empty());
  EXPECT_TRUE(likePrefixRanges("\xE3\x81%").empty());
  EXPECT_TRUE(likePrefixRanges("\xC3\x81\x81%").empty());  // read as one code point, U+3041
  EXPECT_EQ(likePrefixRanges("た\xE3\x81%").size(), 1u);
  EXPECT_EQ(likePrefixRanges("to%").size(), 4u);
  EXPECT_TRUE(likePrefixRanges("ab%", 0).empty());
}

TEST(LikePrefix, TheUpperBoundIsJustAboveEveryTextWithThePrefix) {
  auto ranges = likePrefixRanges("たべ%");  // べ is E3 81 B9
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].high, "た\xE3\x81\xBA");
  for (std::string inside : {"たべ", "たべる", "たべもの"}) {
    EXPECT_TRUE(inside >= ranges[0].low && inside < ranges[0].high) << inside;
  }
  for (std::string outside : {"たぶ", "た", "たぼ"}) {
    EXPECT_FALSE(outside >= ranges[0].low && outside < ranges[0].high) << outside;
  }
}

TEST(LikePrefix, TrailingFFBytesCarry) {
  auto ranges = likePrefixRanges("\x01\xFF%");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].high, "\x02");
  EXPECT_TRUE(likePrefixRanges("\xFF\xFF%").empty());
}

}  // namespace
