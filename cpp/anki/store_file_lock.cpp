#include "anki/store_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace Anki {

namespace {

// A file of its own: a descriptor on the database file itself, once
// closed, would drop SQLite's POSIX locks of this whole process on it.
std::string lockPath(std::string const& storePath) { return storePath + "-lock"; }

int lockRetrying(int fd, int operation) {
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rc;
}

}  // namespace

StoreFileLock::StoreFileLock(std::string const& storePath) {
  fd_ = open(lockPath(storePath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  if (lockRetrying(fd_, LOCK_EX | LOCK_NB) == 0) {
    alone_ = true;
    return;
  }
  // Held by another store; exclusively only while that one opens.
  lockRetrying(fd_, LOCK_SH);
}

StoreFileLock::~StoreFileLock() {
  if (fd_ >= 0) close(fd_);
}

void StoreFileLock::share() {
  if (!alone_) return;
  lockRetrying(fd_, LOCK_SH);
  alone_ = false;
}

}  // namespace Anki
