// Razudud::CorpusBase: the corpus handle that searches borrow and that
// dictionary management maintains. One SQLite connection, shared out to
// searches while they prepare statements.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "velra_export.h"

namespace SQLite {
class Database;
}

namespace Razudud {

class VELRA_API CorpusBase {
 public:
  CorpusBase() = default;
  virtual ~CorpusBase();
  CorpusBase(const CorpusBase&) = delete;
  CorpusBase& operator=(const CorpusBase&) = delete;

  // Whether GLOSS holds no row; asked once per access point, then cached.
  virtual bool isEmpty() const = 0;
  // Drops every table but sqlite_sequence.
  virtual void dropAll() = 0;
  // Compacts the file and checkpoints the write-ahead log.
  virtual void vacuum() = 0;
  // Deletes all rows of one table and its autoincrement counter; keeps the table.
  virtual void dropTable(const char* name) = 0;
  // Drops every index.
  virtual void dropIndex() = 0;
  // Reads every row of every table once to warm the page cache.
  virtual void preloadCache() = 0;
  // Replaces each table of this corpus by the same table of the file at path,
  // all in one transaction: true when every table was copied, and on false
  // none was replaced.
  virtual bool mergeDatabase(const std::string& path) = 0;
  // Brings the schema to the current version and creates missing indexes.
  virtual void ensureIndexes() = 0;

  // The connection; empty when opening failed, which callers treat as a
  // database error.
  std::shared_ptr<SQLite::Database> database() const { return db_; }

  // Raised by every maintenance step (dropAll, dropTable, mergeDatabase,
  // vacuum, dropIndex, ensureIndexes) when it ends: searches that see it
  // move drop what they cached from the corpus.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // Raised with the generation of every access point of the process, on
  // whichever corpus: answers remembered about the main corpus go stale
  // when it moves, though the step ran on another connection.
  static std::uint64_t processGeneration() { return processGeneration_.load(std::memory_order_acquire); }

 protected:
  // Raises the generation when the maintenance step that holds it ends,
  // however it ends: a failed step may have changed part of the corpus.
  class Maintenance {
   public:
    explicit Maintenance(CorpusBase& corpus) : corpus_(corpus) {}
    ~Maintenance() {
      corpus_.generation_.fetch_add(1, std::memory_order_acq_rel);
      processGeneration_.fetch_add(1, std::memory_order_acq_rel);
    }
    Maintenance(const Maintenance&) = delete;
    Maintenance& operator=(const Maintenance&) = delete;

   private:
    CorpusBase& corpus_;
  };

  mutable std::atomic<bool> cachedEmpty{true};
  // Per access point: a second corpus must ask its own database.
  mutable std::atomic<bool> emptinessChecked{false};
  std::shared_ptr<SQLite::Database> db_;

 private:
  std::atomic<std::uint64_t> generation_{0};
  static std::atomic<std::uint64_t> processGeneration_;
};

}  // namespace Razudud
