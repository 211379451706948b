// Rows of one table that go in through one multi-row INSERT, so that the
// statement's fixed cost (its cursors, the AUTOINCREMENT counter) is paid
// once a batch instead of once a row. Rows keep their order, and so their
// IDs; a value is copied into storage reused from batch to batch.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KanjiVg {

class RowBatch {
 public:
  // The columns of `table` that every row fills (NULL where a row leaves
  // one unset); `rows` to a full batch, fewer when SQLite takes fewer
  // parameters. Throws SQLite::Exception.
  RowBatch(SQLite::Database& db, std::string const& table, std::vector<std::string> const& columns,
           std::size_t rows);
  ~RowBatch();
  RowBatch(RowBatch const&) = delete;
  RowBatch& operator=(RowBatch const&) = delete;

  // The current row's value of the column (counting from 0).
  void text(std::size_t column, std::string_view value);
  void integer(std::size_t column, std::int64_t value);
  // Ends the current row; a full batch goes in. Throws SQLite::Exception.
  void endRow();
  // Stores the rows held so far. Throws SQLite::Exception.
  void flush();

 private:
  struct Cell {
    enum class Kind { Null, Text, Integer } kind = Kind::Null;
    std::string text;
    std::int64_t number = 0;
  };
  void bindRow(SQLite::Statement& statement, std::size_t row, int first);
  std::unique_ptr<SQLite::Statement> prepare(std::size_t rows) const;

  SQLite::Database& db_;
  std::string insert_;  // "INSERT INTO table(columns) VALUES "
  std::size_t columns_, rows_;
  std::vector<Cell> cells_;
  std::size_t held_ = 0;
  std::unique_ptr<SQLite::Statement> full_, single_;
};

}  // namespace KanjiVg
