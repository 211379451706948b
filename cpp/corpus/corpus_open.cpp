#include "corpus/corpus_open.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// Nothing on a read-only file system can change the file while it is open.
bool onReadOnlyFileSystem(const std::string& file) {
  struct statvfs fsInfo {};
  return ::statvfs(file.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY) != 0;
}

}  // namespace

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

bool corpusWritable(const std::string& file) {
  const bool exists = ::access(file.c_str(), F_OK) == 0;
  if (exists && ::access(file.c_str(), W_OK) != 0) return false;
  return ::access(folderOf(file).c_str(), W_OK) == 0;
}

std::shared_ptr<SQLite::Database> openCorpusReadOnly(const std::string& file, int busyTimeoutMs) {
  const int kReadOnly = SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX | SQLite::OPEN_URI;
  const bool pendingLog = writeAheadLogPending(file);
  if (onReadOnlyFileSystem(file) && !pendingLog) {
    VLOG_DEBUG("Opening the corpus '{}' read-only (immutable, on a read-only file system)\n", file);
    return std::make_shared<SQLite::Database>(fileUri(file, "immutable=1"), kReadOnly, busyTimeoutMs);
  }
  // Locks as any reader takes them, so other writers' commits are seen.
  VLOG_DEBUG("Opening the corpus '{}' read-only{}\n", file, pendingLog ? " with its pending write-ahead log" : "");
  auto db = std::make_shared<SQLite::Database>(fileUri(file, "mode=ro"), kReadOnly, busyTimeoutMs);
  try {
    db->execAndGet("PRAGMA schema_version;");
    return db;
  } catch (const SQLite::Exception& e) {
    // A file left in WAL mode needs the log's index, which nobody may make
    // in this folder: SQLite reads it only as immutable, and then does not
    // see what its owner writes until the corpus is opened again.
    if (pendingLog) throw;
    VLOG_WARN("The corpus '{}' can be read here only as a file nobody changes ({}): reopen it after an update\n",
              file, e.what());
  }
  db.reset();
  return std::make_shared<SQLite::Database>(fileUri(file, "immutable=1"), kReadOnly, busyTimeoutMs);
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
