// TextInsert: one prepared INSERT whose parameters are bound as integers or
// as text views that SQLite does not copy, for the bulk loads of the
// compilers. The views
// must stay valid until exec returns. Errors throw SQLite::Exception.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdint>
#include <string_view>

class TextInsert {
 public:
  TextInsert(SQLite::Database& db, const char* sql) : db_(db.getHandle()) {
    check(sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr));
  }
  ~TextInsert() { sqlite3_finalize(statement_); }
  TextInsert(TextInsert const&) = delete;
  TextInsert& operator=(TextInsert const&) = delete;

  // Parameters count from 1. An empty text is bound as text, never NULL
  // (SQLite binds NULL for a null pointer).
  void bind(int parameter, std::string_view text) {
    check(sqlite3_bind_text(statement_, parameter, text.data() ? text.data() : "",
                            static_cast<int>(text.size()), SQLITE_STATIC));
  }
  void bind(int parameter, std::int64_t number) {
    check(sqlite3_bind_int64(statement_, parameter, number));
  }
  void exec() {
    const int rc = sqlite3_step(statement_);
    sqlite3_reset(statement_);
    if (rc != SQLITE_DONE) check(rc);
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db_, rc);
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};
