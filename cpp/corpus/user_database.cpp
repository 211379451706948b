#include "corpus/user_database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tinylog/tinylog.h"

namespace Notes::detail {

namespace {

void sleepFor(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::atomic<StartUpPause> g_pause{&sleepFor};

bool hasContent(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool lockedOut(const SQLite::Exception& e) {
  const int code = e.getErrorCode() & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// "" when quick_check finds nothing wrong; its first finding otherwise. An
// error while checking (not a database, a page that cannot be read) is a
// finding too; a lock held elsewhere is thrown to the caller.
std::string checkFindings(SQLite::Database& db) {
  try {
    SQLite::Statement check(db, "PRAGMA quick_check;");
    std::string first;
    while (check.executeStep()) {
      const std::string line = check.getColumn(0).getString();
      if (line == "ok") return "";
      if (first.empty()) first = line;
    }
    return first.empty() ? std::string("quick_check gave no answer") : first;
  } catch (const SQLite::Exception& e) {
    if (lockedOut(e)) throw;
    return e.what();
  }
}

std::string damagedText(const std::string& path, const std::string& finding) {
  return "the user database " + path + " is damaged (" + finding + "); it is left as it is";
}

}  // namespace

void setStartUpPause(StartUpPause pause) { g_pause.store(pause ? pause : &sleepFor); }

UserDatabase openUserDatabase(const std::string& path, const std::function<void(SQLite::Database&)>& startUp) {
  UserDatabase opened;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUserDatabaseBusyMs);
  for (int pause = 5;; pause = std::min(pause * 2, 200)) {
    try {
      auto db = std::make_shared<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                   kUserDatabaseBusyMs);
      if (hasContent(path)) {
        const std::string finding = checkFindings(*db);
        if (!finding.empty()) {
          // Closing the last connection would otherwise move the log into the file.
          sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
          opened.error = damagedText(path, finding);
          opened.damaged = true;
          return opened;
        }
      }
      startUp(*db);
      opened.db = std::move(db);
      opened.error.clear();
      opened.lockedOut = false;
      return opened;
    } catch (const SQLite::Exception& e) {
      opened.error = "the user database " + path + " could not be opened: " + e.what();
      opened.lockedOut = lockedOut(e);
      // Some lock conflicts (a journal mode to change, a stale snapshot) are
      // answered at once, without SQLite's own wait.
      if (!opened.lockedOut || std::chrono::steady_clock::now() >= deadline) return opened;
    }
    g_pause.load()(pause);
  }
}

std::string userDatabaseDamage(const std::string& path) {
  if (!hasContent(path)) return "";
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY, kUserDatabaseBusyMs);
    const std::string finding = checkFindings(db);
    return finding.empty() ? std::string() : damagedText(path, finding);
  } catch (const SQLite::Exception& e) {
    if (lockedOut(e)) return "";
    return damagedText(path, e.what());
  }
}

}  // namespace Notes::detail
