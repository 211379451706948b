/*
 * Checks the text helpers of the dictionary compilers against fixed inputs: time formatting, SQL
 * escaping, splitting, reading a whole file and the message of the open error. The cases lean
 * towards the edges, such as empty text, embedded zero bytes and null messages.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "dicts/base_dict_compiler.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

TEST(CompilerText, FormatTimeIsCtimeOfLocalTime) {
  velra_test::ScopedEnv tz("TZ", "UTC");
  // Makes the C library take up the new TZ, so the expected text does not depend on the machine's
  // zone.
  tzset();
  EXPECT_EQ(formatTime(0), "Thu Jan  1 00:00:00 1970\n");
  EXPECT_EQ(formatTime(1'600'000'000), "Sun Sep 13 12:26:40 2020\n");
}

TEST(CompilerText, QuoteEscapeDoublesQuotesAndBackslashes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"it's a\\b", "it''s a\\\\b"}, {"plain", "plain"}, {"", ""}, {"''", "''''"}, {"\\", "\\\\"}};
  for (auto const& c : cases) EXPECT_EQ(BaseDictCompiler::quoteEscape(c.in), c.out) << c.in;
}

// Leading and inner empty segments are kept but one after a final delimiter is not: " a" gives two
// segments, "a b " also two, and empty text none.
TEST(CompilerText, SplitStringKeepsInnerEmptySegments) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    char delimiter;
    V segments;
  };
  const Case cases[] = {
      {"one two  three", ' ', V{"one", "two", "", "three"}},
      {"a b ", ' ', V{"a", "b"}},
      {" a", ' ', V{"", "a"}},
      {"", ' ', V{}},
      {"a\t\tb\t", '\t', V{"a", "", "b"}},
      {"x", ',', V{"x"}},
  };
  for (auto const& c : cases) EXPECT_EQ(splitString(c.text, c.delimiter), c.segments) << c.text;
}

TEST(CompilerText, ReadFileGivesEveryByteOrThrows) {
  velra_test::TempDir dir;
  // The length is passed because a plain literal would end at its first zero byte.
  const std::string bytes("a\0b\r\n\0", 6);
  velra_test::writeFile(dir.path() / "nul.bin", bytes);
  EXPECT_EQ(readFile(dir.file("nul.bin")), bytes);

  const std::string missing = dir.file("missing.txt");
  try {
    readFile(missing);
    FAIL() << "no exception";
  } catch (corpus_file_open_error const& e) {
    EXPECT_EQ(std::string(e.what()), "could not open: '" + missing + "'");
  }
}

TEST(CompilerText, OpenErrorWithoutTextSaysSo) {
  EXPECT_STREQ(corpus_file_open_error("").what(), "Empty error");
  EXPECT_STREQ(corpus_file_open_error(nullptr).what(), "Empty error");
  EXPECT_STREQ(corpus_file_open_error("abc", 0).what(), "Empty error");
  EXPECT_STREQ(corpus_file_open_error("abcdef", 3).what(), "abc");
}

}  // namespace
