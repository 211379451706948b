/*
 * Runs the shared load of one packed, tab-separated file: it unpacks the file, walks the rows and
 * hands each to the caller's insertRow together with one prepared statement. Rows inserted before
 * a false result are not undone here; that is left to the caller's transaction.
 */
#include "corpus/tatoeba/tatoeba_reader.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdio>

#include "corpus/progress_log.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/dict_mgmt.h"
#include "tinylog/tinylog.h"

namespace TatoebaReader {

namespace {

constexpr std::size_t kCancelPollRows = 512;

bool unpack(std::string const& file, FileLayout const& layout, std::string const& target) {
  Unpacker unpacker{file, layout.format};
  return layout.entry ? unpacker.extract(layout.entry, target) : unpacker.extract(target);
}

}  // namespace

bool read(SQLite::Database& db, std::string const& file, FileLayout const& layout, RowInserter const& insertRow) {
  VLOG_DEBUG("Opening {} file {} for parsing\n", layout.kind, file);
  const std::string target = file + ".unpacked";
  if (!unpack(file, layout, target)) {
    VLOG_DEBUG("Could not extract file {}\n", file);
    std::remove(target.c_str());
    return false;
  }
  if (layout.announceRows) VLOG_DEBUG("Parsing {} file {}\n", layout.kind, target);
  const auto start = std::chrono::steady_clock::now();
  const std::size_t rows = DelimitedReader::countRows(target);
  DelimitedReader reader(target, '\t', false);
  DelimitedRow row;
  // The first row is fetched before the loop so that its width can be logged. A file without rows
  // skips the loop and still returns true.
  bool more = reader.next(row);
  if (layout.announceRows) VLOG_DEBUG("Rows: {0}, Cols: {1}\n", rows, more ? row.size() : 0);
  try {
    TextInsert insert(db, layout.insert.c_str());
    ProgressLog progress;
    for (std::size_t i = 0; more; ++i, more = reader.next(row)) {
      // Polls at i = 0, 512, 1024 and so on, so an update already cancelled stops before its first
      // insert.
      if (i % kCancelPollRows == 0 && DictManagement::isUpdateCancelled()) return false;
      insertRow(row, insert);
      progress.log(i + 1, rows);
    }
  } catch (SQLite::Exception const& e) {
    // A cut-off table must not be committed and merged over good data.
    VLOG_DEBUG("{}: {} at {} {}:{}", "SQL Exception", e.what(), layout.name, __FILE__, __LINE__);
    std::remove(target.c_str());
    return false;
  }
  std::remove(target.c_str());
  VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
  return true;
}

}  // namespace TatoebaReader
