// The insert floor of the compiler benchmarks: rows into one corpus table by
// one prepared statement in one transaction, over the sqlite3 C API on a
// connection with a corpus connection's journal settings, so only the work
// differs.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "corpus/corpus_tables.h"

namespace velra_bench {

class RawTableLoad {
 public:
  // Opens `path` and creates `table` there.
  RawTableLoad(const std::string& path, Table table) {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, createTableSql(table, false).c_str(), nullptr, nullptr, nullptr);
  }
  ~RawTableLoad() { sqlite3_close(db_); }
  RawTableLoad(const RawTableLoad&) = delete;
  RawTableLoad& operator=(const RawTableLoad&) = delete;

  // BEGIN, and the insert prepared.
  void begin(const char* insertSql) {
    sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, insertSql, -1, &insert_, nullptr);
  }
  void bind(int parameter, int value) { sqlite3_bind_int(insert_, parameter, value); }
  // Not copied: the text must stay until insert().
  void bind(int parameter, std::string_view text) {
    sqlite3_bind_text(insert_, parameter, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void insert() {
    sqlite3_step(insert_);
    sqlite3_reset(insert_);
  }
  // The insert finalized, and COMMIT.
  void commit() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace velra_bench
