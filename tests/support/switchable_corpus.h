// A corpus whose connection a test hands in and takes away, to show what a
// search does across a database error and after the corpus recovers.
#pragma once

#include <SQLiteCpp/Database.h>

#include <memory>
#include <string>

#include "corpus/corpus_base.h"

namespace velra_test {

class SwitchableCorpus : public Razudud::CorpusBase {
 public:
  void connect(const std::string& path) {
    db_ = std::make_shared<SQLite::Database>(path, SQLite::OPEN_READWRITE);
  }
  void disconnect() { db_.reset(); }

  bool isEmpty() const override { return false; }
  void dropAll() override {}
  void vacuum() override {}
  void dropTable(const char*) override {}
  void dropIndex() override {}
  void preloadCache() override {}
  bool mergeDatabase(const std::string&) override { return false; }
  void ensureIndexes() override {}
};

}  // namespace velra_test
