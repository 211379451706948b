/*
 * Probes whether another connection holds the corpus file and supplies the small file steps of an
 * install. The probe writes to the file, since it asks SQLite to leave write-ahead mode and then
 * takes and releases an exclusive lock. The waits and renames go through one shared pair of
 * replaceable functions.
 */
#include "corpus/corpus_install.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <unistd.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace DictManagement::detail {

namespace {

// 1250 ms becomes 1 s and 250000000 ns. nanosleep puts the unslept rest back into left, so a
// signal does not lengthen the wait.
void sleepResumed(std::chrono::milliseconds wait) {
  timespec left{static_cast<time_t>(wait.count() / 1000), static_cast<long>(wait.count() % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void plainRename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
  std::filesystem::rename(from, to, ec);
}

}  // namespace

std::string corpusInUse(const std::string& corpus) {
  std::error_code ec;
  if (!std::filesystem::exists(corpus, ec)) return {};
  try {
    SQLite::Database db(corpus, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA busy_timeout=0;");
    SQLite::Statement mode(db, "PRAGMA journal_mode=DELETE;");
    const std::string answer = mode.executeStep() ? mode.getColumn(0).getString() : std::string();
    mode.reset();
    // Still in write-ahead mode: another connection keeps the log open.
    if (answer != "delete") return std::strerror(EBUSY);
    // Needs every other reader and writer to be out, and changes no data.
    db.exec("BEGIN EXCLUSIVE;");
    db.exec("COMMIT;");
    return {};
  } catch (const SQLite::Exception& e) {
    // Extended codes carry the primary code in their low byte: 517 & 0xff is 5, SQLITE_BUSY.
    const int code = e.getErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return e.what();
    return {};
  }
}

std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

bool syncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A bare file name has no parent path, so the current folder is synced.
void syncFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

CorpusInstallSeams& corpusInstallSeams() {
  static CorpusInstallSeams seams{sleepResumed, plainRename};
  return seams;
}

}  // namespace DictManagement::detail
