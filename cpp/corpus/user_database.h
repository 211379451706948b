// Opening the user database ("userdict.db3") for the study lists and the
// lookup log: a file with content is checked before anything is written to
// it, and the start-up statements wait for other connections as every later
// statement does.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace SQLite {
class Database;
}

namespace Notes::detail {

// How long a statement waits for another connection's lock.
constexpr int kUserDatabaseBusyMs = 5000;

struct UserDatabase {
  std::shared_ptr<SQLite::Database> db;  // empty when the file could not be used
  std::string error;                     // why not, as callers report it
  bool damaged = false;                  // the file failed its check: it is not opened again
  bool lockedOut = false;                // another connection's lock outlasted the busy time
};

// Opens the file read-write, creating it when missing, checks it with
// quick_check when it has content, then runs startUp. A damaged file is
// closed without a write (no checkpoint either). Start-up that meets
// another connection's lock (SQLITE_BUSY, SQLITE_LOCKED) is tried again
// until the busy time has passed.
UserDatabase openUserDatabase(const std::string& path, const std::function<void(SQLite::Database&)>& startUp);

// What is wrong with the file at path, asked read-only; "" when it is
// absent, empty or passes the check.
std::string userDatabaseDamage(const std::string& path);

// The pause between two tries of the start-up, replaceable so that tests
// never wait; nullptr restores the real one.
using StartUpPause = void (*)(int milliseconds);
void setStartUpPause(StartUpPause pause);

}  // namespace Notes::detail
