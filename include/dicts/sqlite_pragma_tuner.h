// SqlitePragmaTuner: one connection in a fast, unsafe bulk-load setting for
// the tuner's lifetime, its earlier settings put back when it ends.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "tinylog/tinylog.h"

// Runs "PRAGMA name=value"; the two come from a fixed list or from what the
// connection itself reported. Throws SQLite::Exception when refused.
inline void applyPragma(SQLite::Database& db, const std::string& name, const std::string& value) {
  db.exec("PRAGMA " + name + "=" + value);
}

class SqlitePragmaTuner {
 public:
  explicit SqlitePragmaTuner(SQLite::Database& db) : db_(db) {
    for (const auto& [name, value] : kBulkLoad) saved_[name] = fetch(name);
    for (const auto& [name, value] : kBulkLoad) {
      try {
        applyPragma(db_, name, value);
      } catch (const SQLite::Exception& error) {
        VLOG_DEBUG("Failed to set PRAGMA {}: {}\n", name, error.what());
      }
    }
  }

  // Restores in reverse list order: locking_mode must be normal again before
  // journal_mode goes back to wal, or the connection keeps its exclusive lock.
  ~SqlitePragmaTuner() {
    for (auto pair = kBulkLoad.rbegin(); pair != kBulkLoad.rend(); ++pair) {
      const auto saved = saved_.find(pair->first);
      if (saved == saved_.end() || saved->second.empty()) continue;
      try {
        applyPragma(db_, saved->first, saved->second);
      } catch (const SQLite::Exception& error) {
        VLOG_DEBUG("Failed to restore PRAGMA {}: {}\n", saved->first, error.what());
      } catch (...) {
      }
    }
  }

  SqlitePragmaTuner(const SqlitePragmaTuner&) = delete;
  SqlitePragmaTuner& operator=(const SqlitePragmaTuner&) = delete;

  // The pragma's current value as text; "" for NULL, no row or an error.
  std::string fetch(const std::string& name) const {
    try {
      SQLite::Statement query(db_, "PRAGMA " + name);
      if (!query.executeStep()) return {};
      const SQLite::Column value = query.getColumn(0);
      return value.isNull() ? std::string() : value.getString();
    } catch (const SQLite::Exception& error) {
      VLOG_DEBUG("Failed to read PRAGMA {}: {}\n", name, error.what());
      return {};
    }
  }

 private:
  static constexpr std::array<std::pair<const char*, const char*>, 6> kBulkLoad{{
      {"journal_mode", "MEMORY"},
      {"synchronous", "OFF"},
      {"temp_store", "MEMORY"},
      {"locking_mode", "EXCLUSIVE"},
      {"cache_size", "-32768"},
      {"wal_autocheckpoint", "0"},
  }};

  SQLite::Database& db_;
  std::unordered_map<std::string, std::string> saved_;
};
