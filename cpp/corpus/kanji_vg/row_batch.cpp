/*
 * Collects rows in a flat array of cells and writes them with a prepared INSERT. text and integer
 * fill the current row, endRow moves on, and flush uses the multi-row statement for a full batch
 * or the single-row one for a remainder. The destructor doesn't flush, so the caller has to do it
 * after the last row.
 */
#include "corpus/kanji_vg/row_batch.h"

#include <sqlite3.h>

#include <algorithm>

namespace KanjiVg {

RowBatch::RowBatch(SQLite::Database& db, std::string const& table, std::vector<std::string> const& columns,
                   std::size_t rows)
    : db_(db), columns_(columns.size()) {
  // A batch never binds more parameters than this SQLite takes.
  const auto parameters = static_cast<std::size_t>(sqlite3_limit(db.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  // With a limit of 999 parameters, 25 columns allow 999 / 25 = 39 rows even if 64 were asked for.
  // The result is at least one row.
  rows_ = std::max<std::size_t>(1, std::min(rows, parameters / std::max<std::size_t>(columns_, 1)));
  cells_.resize(columns_ * rows_);
  insert_ = "INSERT INTO " + table + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) insert_ += (i ? "," : "") + columns[i];
  insert_ += ") VALUES ";
  full_ = prepare(rows_);
  single_ = prepare(1);
}

RowBatch::~RowBatch() = default;

void RowBatch::text(std::size_t column, std::string_view value) {
  // Cells lie row after row: with 3 columns and 2 rows held, column 1 is cell 7.
  Cell& cell = cells_[held_ * columns_ + column];
  cell.kind = Cell::Kind::Text;
  cell.text.assign(value);
}

void RowBatch::integer(std::size_t column, std::int64_t value) {
  Cell& cell = cells_[held_ * columns_ + column];
  cell.kind = Cell::Kind::Integer;
  cell.number = value;
}

void RowBatch::endRow() {
  if (++held_ == rows_) flush();
}

std::unique_ptr<SQLite::Statement> RowBatch::prepare(std::size_t rows) const {
  std::string row = "(";
  for (std::size_t i = 0; i < columns_; ++i) row += i ? ",?" : "?";
  row += ")";
  std::string sql = insert_;
  for (std::size_t i = 0; i < rows; ++i) sql += (i ? "," : "") + row;
  return std::make_unique<SQLite::Statement>(db_, sql);
}

void RowBatch::bindRow(SQLite::Statement& statement, std::size_t row, int first) {
  for (std::size_t column = 0; column < columns_; ++column) {
    const Cell& cell = cells_[row * columns_ + column];
    const int index = first + static_cast<int>(column);
    // Null cells are not bound, so the bindings must have been cleared before. Text is bound
    // without a copy, straight from cells_, which is not resized after the constructor.
    if (cell.kind == Cell::Kind::Text) statement.bindNoCopy(index, cell.text);
    else if (cell.kind == Cell::Kind::Integer) statement.bind(index, cell.number);
  }
}

void RowBatch::flush() {
  if (held_ == rows_) {
    // Most group columns are NULL: clearing binds them all at once.
    SQLite::Statement& all = *full_;
    all.clearBindings();
    // SQLite counts parameters from 1, so with 3 columns row 2 starts at parameter 7.
    for (std::size_t row = 0; row < rows_; ++row) bindRow(all, row, static_cast<int>(row * columns_) + 1);
    all.exec();
    all.reset();
  } else {
    SQLite::Statement& one = *single_;
    for (std::size_t row = 0; row < held_; ++row) {
      one.clearBindings();
      bindRow(one, row, 1);
      one.exec();
      one.reset();
    }
  }
  // Resetting the kinds keeps old values out of columns the next rows leave unset, while the
  // strings keep their storage.
  for (std::size_t i = 0; i < held_ * columns_; ++i) cells_[i].kind = Cell::Kind::Null;
  held_ = 0;
}

}  // namespace KanjiVg
