#include "anki/store_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Anki {

namespace {

namespace fs = std::filesystem;

// SQLite's names for a database of one connection alone: nobody else can
// open the same one, so there is nothing to lock.
bool privateDatabase(std::string const& storePath) { return storePath.empty() || storePath == ":memory:"; }

// The file itself, whichever link or relative name it was given by: two
// stores on one file must meet at one lock. A link to a file not made yet
// is followed too, as SQLite follows it when it creates the file.
std::string resolvedPath(std::string const& storePath) {
  std::error_code ec;
  fs::path path = fs::absolute(storePath, ec);
  if (ec) return storePath;
  for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal().string() : resolved.string();
}

// A file of its own: a descriptor on the database file itself, once
// closed, would drop SQLite's POSIX locks of this whole process on it.
std::string lockPath(std::string const& storePath) { return resolvedPath(storePath) + "-lock"; }

int lockRetrying(int fd, int operation) {
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rc;
}

}  // namespace

StoreFileLock::StoreFileLock(std::string const& storePath) {
  if (privateDatabase(storePath)) {
    alone_ = true;
    return;
  }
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
  if (fd_ >= 0) lockRetrying(fd_, LOCK_SH);
  alone_ = false;
}

}  // namespace Anki
