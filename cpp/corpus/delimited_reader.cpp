/*
 * Reads a delimited text file line by line and cuts each line into cells without copying where it
 * can. readLine finds a line in the read buffer, or gathers it in line_ when it crosses the
 * buffer's end; next then trims it and split fills the row with views. Those views point into
 * memory that the following next() reuses, so text needed longer must be copied. Lines are cut
 * before quotes are looked at, so a quoted cell cannot contain a line feed.
 */
#include "dicts/delimited_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// rapidcsv's unquoting, in place: outer quotes dropped, "" read as ".
std::string_view unquote(char* cell, std::size_t size) {
  if (size < 2 || cell[0] != '"' || cell[size - 1] != '"') return {cell, size};
  std::size_t out = 0;
  for (std::size_t i = 1; i + 1 < size; ++i) {
    // The write position never passes the read position, so the cell can be rewritten in place.
    // "a""b" with its outer quotes becomes a"b: the second quote of the pair is skipped.
    cell[out++] = cell[i];
    if (cell[i] == '"' && i + 2 < size && cell[i + 1] == '"') ++i;
  }
  return {cell, out};
}

FILE* openFile(std::string const& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return file;
}

}  // namespace

std::string_view DelimitedRow::text(std::size_t cell) const {
  if (cell >= cells.size())
    throw std::out_of_range("row has " + std::to_string(cells.size()) + " cells, cell " +
                            std::to_string(cell) + " asked");
  return cells[cell];
}

// 4294967295 passes and 4294967296 throws. A cell without digits throws too, while text after the
// digits is ignored.
std::uint32_t DelimitedRow::u32(std::size_t cell) const {
  const std::string value(text(cell));
  // stoul would accept a sign and wrap "-1" to 4294967295.
  if (value.find_first_of("+-") != std::string::npos &&
      value.find_first_of("+-") < value.find_first_of("0123456789"))
    throw std::out_of_range("not an unsigned 32-bit number: " + value);
  const unsigned long long number = std::stoull(value);
  if (number > std::numeric_limits<std::uint32_t>::max())
    throw std::out_of_range("above 32 bits: " + value);
  return static_cast<std::uint32_t>(number);
}

int DelimitedRow::integer(std::size_t cell) const { return std::stoi(std::string(text(cell))); }

DelimitedReader::DelimitedReader(std::string const& path, char separator, bool quoting)
    : file_(openFile(path)), path_(path), separator_(separator), quoting_(quoting),
      buffer_(kBufferBytes) {}

DelimitedReader::~DelimitedReader() { std::fclose(file_); }

bool DelimitedReader::readLine() {
  line_.clear();
  // any separates the end of the file from a last line without a line feed, which is still
  // returned.
  bool any = false, spilled = false;
  for (;;) {
    if (begin_ == end_) {
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      begin_ = 0;
      if (end_ == 0) {
        if (std::ferror(file_)) throw std::runtime_error("reading " + path_ + " failed");
        current_ = line_.data();
        currentSize_ = line_.size();
        return any;
      }
    }
    any = true;
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    const std::size_t take = lf ? static_cast<const char*>(lf) - start : end_ - begin_;
    // Checked before the append, so a file without line feeds cannot fill the memory.
    if (line_.size() + take > kMaxLineBytes)
      throw std::length_error("a line of " + path_ + " is longer than 16 MiB");
    begin_ += take;
    if (lf && !spilled) {
      // The whole line is in the buffer: read it there.
      ++begin_;
      // begin_ is already past the line feed, so the line starts take + 1 bytes back.
      current_ = buffer_.data() + (begin_ - take - 1);
      currentSize_ = take;
      return true;
    }
    line_.append(start, take);
    spilled = true;
    if (lf) {
      ++begin_;
      current_ = line_.data();
      currentSize_ = line_.size();
      return true;
    }
  }
}

bool DelimitedReader::next(DelimitedRow& row) {
  if (!readLine()) return false;
  char* line = current_;
  std::size_t size = currentSize_;
  // Only the first line can carry the mark; left in, it would become part of the first cell.
  if (first_ && std::string_view(line, size).starts_with(kByteOrderMark)) {
    line += kByteOrderMark.size();
    size -= kByteOrderMark.size();
  }
  first_ = false;
  if (size > 0 && line[size - 1] == '\r') --size;
  split(line, size, separator_, quoting_, row.cells);
  return true;
}

// An empty line gives one empty cell, and "a," gives two, the second empty. The line must be
// writable, since unquoting changes it.
void DelimitedReader::split(char* line, std::size_t size, char separator, bool quoting,
                            std::vector<std::string_view>& cells) {
  cells.clear();
  std::size_t from = 0;
  for (;;) {
    std::size_t end;
    if (quoting && from < size && line[from] == '"') {
      // A cell that begins with a quote: each quote toggles, and only an
      // unquoted separator ends it.
      bool quoted = false;
      for (end = from; end < size; ++end) {
        // A doubled quote toggles twice and so leaves the state as it was. In "a,b",c the first
        // comma is inside quotes and the second ends the cell.
        if (line[end] == '"') quoted = !quoted;
        else if (line[end] == separator && !quoted) break;
      }
      cells.push_back(unquote(line + from, end - from));
    } else {
      // Elsewhere a quote is text, as rapidcsv reads it.
      const void* at = std::memchr(line + from, separator, size - from);
      end = at ? static_cast<std::size_t>(static_cast<const char*>(at) - line) : size;
      cells.emplace_back(line + from, end - from);
    }
    if (end >= size) break;
    from = end + 1;
  }
}

std::vector<std::string> DelimitedReader::split(std::string_view line, char separator, bool quoting) {
  // Unquoting writes into the text, so it works on a copy; the cells become strings before that
  // copy goes.
  std::string copy(line);
  std::vector<std::string_view> views;
  split(copy.data(), copy.size(), separator, quoting, views);
  return std::vector<std::string>(views.begin(), views.end());
}

std::size_t DelimitedReader::countRows(std::string const& path) {
  FILE* file = openFile(path);
  std::vector<char> buffer(kBufferBytes);
  std::size_t rows = 0;
  // Starting with a line feed makes an empty file count as 0 rows, while "a\nb" counts one line
  // feed plus the unfinished last line, 2. Blank and header lines count as well.
  char last = '\n';
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    for (const char* p = buffer.data(); (p = static_cast<const char*>(
                                             std::memchr(p, '\n', buffer.data() + n - p)));
         ++p)
      ++rows;
    last = buffer[n - 1];
  }
  std::fclose(file);
  return rows + (last != '\n' ? 1 : 0);
}
