#include "corpus/corpus_open.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tinylog/tinylog.h"

namespace Razudud {

namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A log with content holds transactions the main file lacks; an empty or
// absent one holds none.
bool writeAheadLogPending(const std::string& file) {
  struct stat st {};
  return ::stat((file + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The file as an SQLite URI: absolute, every byte but the unreserved ones
// and "/" percent-encoded, so "?", "#" and "%" in a name stay the name.
std::string fileUri(const std::string& file, const char* query) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  if (ec) absolute = file;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : absolute.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri + "?" + query;
}

}  // namespace

bool corpusWritable(const std::string& file) {
  const bool exists = ::access(file.c_str(), F_OK) == 0;
  if (exists && ::access(file.c_str(), W_OK) != 0) return false;
  return ::access(folderOf(file).c_str(), W_OK) == 0;
}

std::shared_ptr<SQLite::Database> openCorpusReadOnly(const std::string& file, int busyTimeoutMs) {
  const int kReadOnly = SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX;
  if (writeAheadLogPending(file)) {
    VLOG_DEBUG("Opening the corpus '{}' read-only with its pending write-ahead log\n", file);
    return std::make_shared<SQLite::Database>(file, kReadOnly, busyTimeoutMs);
  }
  VLOG_DEBUG("Opening the corpus '{}' read-only (immutable)\n", file);
  return std::make_shared<SQLite::Database>(fileUri(file, "immutable=1"), kReadOnly | SQLite::OPEN_URI,
                                            busyTimeoutMs);
}

bool checkpointCorpus(const std::string& file) {
  if (::access(file.c_str(), F_OK) != 0 || !corpusWritable(file)) return false;
  try {
    // No busy wait: a connection of another thread or process keeps its log.
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX);
    if (db.execAndGet("PRAGMA main.wal_checkpoint(TRUNCATE);").getInt() != 0) {
      VLOG_DEBUG("Corpus checkpoint: a reader keeps the write-ahead log of '{}'\n", file);
      return false;
    }
    const std::string mode = db.execAndGet("PRAGMA main.journal_mode=DELETE;").getString();
    if (mode != "delete") {
      VLOG_DEBUG("Corpus checkpoint: '{}' stays in {} mode\n", file, mode);
      return false;
    }
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Corpus checkpoint: '{}' keeps its write-ahead log ({})\n", file, e.what());
    return false;
  }
  return true;
}

bool openedReadOnly(SQLite::Database& db) { return sqlite3_db_readonly(db.getHandle(), "main") == 1; }

bool refusedAsReadOnly(SQLite::Database& db, std::string_view step) {
  if (!openedReadOnly(db)) return false;
  const char* file = sqlite3_db_filename(db.getHandle(), "main");
  VLOG_WARN("The corpus '{}' is read-only: {} is not possible\n", file ? file : "", step);
  return true;
}

}  // namespace Razudud
