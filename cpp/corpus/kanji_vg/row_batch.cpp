#include "corpus/kanji_vg/row_batch.h"

namespace KanjiVg {

RowBatch::RowBatch(SQLite::Database& db, std::string const& table, std::vector<std::string> const& columns,
                   std::size_t rows)
    : db_(db), columns_(columns.size()), rows_(rows), cells_(columns.size() * rows) {
  insert_ = "INSERT INTO " + table + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) insert_ += (i ? "," : "") + columns[i];
  insert_ += ") VALUES ";
}

RowBatch::~RowBatch() = default;

void RowBatch::text(std::size_t column, std::string_view value) {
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

SQLite::Statement& RowBatch::statement(std::unique_ptr<SQLite::Statement>& cached, std::size_t rows) {
  if (!cached) {
    std::string row = "(";
    for (std::size_t i = 0; i < columns_; ++i) row += i ? ",?" : "?";
    row += ")";
    std::string sql = insert_;
    for (std::size_t i = 0; i < rows; ++i) sql += (i ? "," : "") + row;
    cached = std::make_unique<SQLite::Statement>(db_, sql);
  }
  return *cached;
}

void RowBatch::bindRow(SQLite::Statement& statement, std::size_t row, int first) {
  for (std::size_t column = 0; column < columns_; ++column) {
    Cell& cell = cells_[row * columns_ + column];
    const int index = first + static_cast<int>(column);
    switch (cell.kind) {
      case Cell::Kind::Null: statement.bind(index); break;
      case Cell::Kind::Text: statement.bindNoCopy(index, cell.text); break;
      case Cell::Kind::Integer: statement.bind(index, cell.number); break;
    }
  }
}

void RowBatch::flush() {
  if (held_ == rows_) {
    SQLite::Statement& all = statement(full_, rows_);
    for (std::size_t row = 0; row < rows_; ++row) bindRow(all, row, static_cast<int>(row * columns_) + 1);
    all.exec();
    all.reset();
  } else {
    SQLite::Statement& one = statement(single_, 1);
    for (std::size_t row = 0; row < held_; ++row) {
      bindRow(one, row, 1);
      one.exec();
      one.reset();
    }
  }
  for (std::size_t i = 0; i < held_ * columns_; ++i) cells_[i].kind = Cell::Kind::Null;
  held_ = 0;
}

}  // namespace KanjiVg
