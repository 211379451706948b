/*
 * Puts short delimited texts on disk, reads them back through DelimitedReader and compares the
 * cells with what the format rules demand. The reader fills one DelimitedRow per call to next
 * until it returns false, and the row then converts single cells to numbers on request. Further
 * tests fix which exception belongs to which failure, and a full pass over an installed lexicon
 * checks the same path on real data.
 */
#include "dicts/delimited_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/unidic_lexicon.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The same row object is refilled by each call to next, so its cells are copied into a new vector
// before the following call.
Rows readAll(std::string const& path, char separator, bool quoting) {
  DelimitedReader reader(path, separator, quoting);
  DelimitedRow row;
  Rows rows;
  while (reader.next(row)) rows.emplace_back(row.cells.begin(), row.cells.end());
  return rows;
}

TEST(DelimitedReader, RowsAndCells) {
  struct Case {
    const char* name;
    std::string text;
    char separator;
    bool quoting;
    Rows rows;
  };
  // A quote opens a quoted cell only as the first character: ab"c,d"e,f splits into three cells
  // with the quotes kept. If the closing quote never comes, the opening one stays in the text and
  // the separators after it are swallowed, so "a,b is a single cell.
  const Case cases[] = {
      {"quoted comma", "a,\"b,c\",d\n", ',', true, {{"a", "b,c", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\n", ',', true, {{"say \"hi\"", "x"}}},
      {"quote inside an unquoted cell", "ab\"c,d\"e,f\n", ',', true, {{"ab\"c", "d\"e", "f"}}},
      {"open quote runs to the line end", "\"a,b\n", ',', true, {{"\"a,b"}}},
      {"byte-order mark", "\xEF\xBB\xBFid,x\n1,y\n", ',', true, {{"id", "x"}, {"1", "y"}}},
      {"CR LF", "a,b\r\nc,d\r\n", ',', true, {{"a", "b"}, {"c", "d"}}},
      {"empty line", "a\n\nb\n", ',', true, {{"a"}, {""}, {"b"}}},
      {"last line without LF", "a\nb", ',', true, {{"a"}, {"b"}}},
      {"empty cells kept", ",a,,\n", ',', true, {{"", "a", "", ""}}},
      {"no trimming", " a , b \n", ',', true, {{" a ", " b "}}},
      {"tab, quoting off", "1\t\"q\"\t\"a\tb\n", '\t', false, {{"1", "\"q\"", "\"a", "b"}}},
      {"tab, quoting off, doubled", "\"\"\t\"\"x\"\"\n", '\t', false, {{"\"\"", "\"\"x\"\""}}},
      {"tab, quoting on", "\"a\tb\"\tc\n", '\t', true, {{"a\tb", "c"}}},
      {"comma is text in tab mode", "a,b\tc\n", '\t', false, {{"a,b", "c"}}},
      {"empty file", "", ',', true, {}},
  };
  velra_test::TempDir dir;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("t.txt");
    velra_test::writeFile(path, c.text);
    EXPECT_EQ(readAll(path, c.separator, c.quoting), c.rows);
    // countRows gets neither separator nor quoting, yet must agree with the reader: 3 for
    // "a\n\nb\n", 2 for "a\nb" with its unended last line, 0 for an empty file.
    EXPECT_EQ(DelimitedReader::countRows(path), c.rows.size());
  }
}

TEST(DelimitedReader, Conversions) {
  struct Case {
    std::string cell;
    enum { Value, Invalid, OutOfRange } u32Kind;
    std::uint32_t u32;
    enum { IntValue, IntInvalid, IntOutOfRange } intKind;
    int integer;
  };
  // Parsing stops at the first character that is no digit, so "12x" gives 12, and a leading blank
  // is skipped. u32 refuses a sign, even in "+5", which integer reads as 5. 4294967295 is the
  // largest 32-bit unsigned value and already too big for int.
  const Case cases[] = {
      {"0", Case::Value, 0, Case::IntValue, 0},
      {"4294967295", Case::Value, 4294967295u, Case::IntOutOfRange, 0},
      {"4294967296", Case::OutOfRange, 0, Case::IntOutOfRange, 0},
      {"99999999999999999999999", Case::OutOfRange, 0, Case::IntOutOfRange, 0},
      {"-1", Case::OutOfRange, 0, Case::IntValue, -1},
      {"+5", Case::OutOfRange, 0, Case::IntValue, 5},
      {"abc", Case::Invalid, 0, Case::IntInvalid, 0},
      {"", Case::Invalid, 0, Case::IntInvalid, 0},
      {"12x", Case::Value, 12, Case::IntValue, 12},
      {" 7", Case::Value, 7, Case::IntValue, 7},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.cell);
    DelimitedRow row;
    row.cells = {c.cell};
    switch (c.u32Kind) {
      case Case::Value: EXPECT_EQ(row.u32(0), c.u32); break;
      case Case::Invalid: EXPECT_THROW(row.u32(0), std::invalid_argument); break;
      case Case::OutOfRange: EXPECT_THROW(row.u32(0), std::out_of_range); break;
    }
    switch (c.intKind) {
      case Case::IntValue: EXPECT_EQ(row.integer(0), c.integer); break;
      case Case::IntInvalid: EXPECT_THROW(row.integer(0), std::invalid_argument); break;
      case Case::IntOutOfRange: EXPECT_THROW(row.integer(0), std::out_of_range); break;
    }
  }
  DelimitedRow row;
  row.cells = {"1"};
  // A cell index past the end throws the same type as a number that is too large, so a caller
  // can't tell the two apart by type.
  EXPECT_THROW(row.text(1), std::out_of_range);
  EXPECT_THROW(row.u32(3), std::out_of_range);
}

TEST(DelimitedReader, ALineOverTheBoundIsAnError) {
  velra_test::TempDir dir;
  const std::string path = dir.file("long.txt");
  {
    std::ofstream out(path, std::ios::binary);
    // One byte over the bound is the shortest line that has to fail; the row before it must still
    // be delivered.
    out << "short\n" << std::string(DelimitedReader::kMaxLineBytes + 1, 'x') << "\n";
  }
  DelimitedReader reader(path, '\t', false);
  DelimitedRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_THROW(reader.next(row), std::length_error);
  // A file that can't be opened fails in the constructor, not at the first next.
  EXPECT_THROW(DelimitedReader(dir.file("missing.txt"), ',', true), std::runtime_error);
}

// The real lexicon: a quoted cell with commas inside, 33 cells a row.
TEST(DelimitedReader, RealUniDicLexiconRowsWithQuotes) {
  if (!std::ifstream(velra_test::kUniDicLexiconPath)) GTEST_SKIP() << "unidic-mecab not installed";
  DelimitedReader reader(velra_test::kUniDicLexiconPath, ',', true);
  DelimitedRow row;
  std::size_t rows = 0, quoted = 0;
  while (reader.next(row)) {
    ++rows;
    ASSERT_EQ(row.size(), 33u) << rows;
    // With a comma as separator, a comma inside a cell proves that the cell was quoted.
    if (row.text(0).find(',') != std::string::npos) ++quoted;
    if (rows == 1) {
      EXPECT_EQ(row.text(0), "/");
      EXPECT_EQ(row.text(3), "-1092");  // the cost, as text
    }
  }
  EXPECT_EQ(rows, 879'222u);
  EXPECT_GE(quoted, 1u);
}

}  // namespace
