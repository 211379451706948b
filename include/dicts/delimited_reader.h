// DelimitedReader: streams the rows of tab- or comma-separated text, one
// line at a time, so a file never sits in memory. With quoting on it follows
// rapidcsv's rules; with quoting off a double quote is ordinary text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// One row's cells, valid until the reader reads the next row. Reading a
// cell that the row lacks throws std::out_of_range.
class DelimitedRow {
 public:
  std::size_t size() const { return cells.size(); }
  std::string_view text(std::size_t cell) const;
  // Decimal by std::stoul's rules, but a sign or a value above 2^32 - 1
  // throws std::out_of_range; no digits throws std::invalid_argument.
  std::uint32_t u32(std::size_t cell) const;
  // std::stoi's rules.
  int integer(std::size_t cell) const;

  std::vector<std::string_view> cells;
};

class DelimitedReader {
 public:
  // The longest line read; a longer one throws std::length_error.
  static constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

  // Throws std::runtime_error when the file cannot be opened.
  DelimitedReader(std::string const& path, char separator, bool quoting);
  ~DelimitedReader();
  DelimitedReader(DelimitedReader const&) = delete;
  DelimitedReader& operator=(DelimitedReader const&) = delete;

  // The next row; false at the end. LF ends a row, a CR before it is
  // dropped, an empty line is one empty cell, a final LF adds no row.
  bool next(DelimitedRow& row);

  // The rows of a file (its lines: quoted line breaks are not read), for
  // progress figures; throws std::runtime_error when it cannot be opened.
  static std::size_t countRows(std::string const& path);

  // Splits one line (without its LF) into cells that view it; quotes are
  // removed in place, so the line is changed.
  static void split(char* line, std::size_t size, char separator, bool quoting,
                    std::vector<std::string_view>& cells);
  // The same for a line the caller keeps, as owned texts.
  static std::vector<std::string> split(std::string_view line, char separator, bool quoting);

 private:
  bool readLine();

  FILE* file_;
  std::string path_;
  char separator_;
  bool quoting_;
  bool first_ = true;
  std::string line_;           // a line that spans two reads of the buffer
  char* current_ = nullptr;    // the line just read, in the buffer or in line_
  std::size_t currentSize_ = 0;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};
