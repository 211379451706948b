#include "update/scratch.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace Scratch {

namespace {

constexpr std::string_view kRootName = "VelraDesk";
// Linux's PID_MAX_LIMIT on 64-bit: no process id can lie above it.
constexpr std::uint64_t kPidLimit = 4194304;

// Shared by job folders and files, so no two names repeat in a process.
std::atomic<std::uint64_t> gCounter{0};
std::atomic<bool> gMadeMine{false};
std::atomic<bool> gFallbackLogged{false};

// The folder mine() made last; releaseMine() removes exactly that one.
std::mutex gMineMutex;
fs::path gMinePath;
// The lock file of that folder, held with flock for the process's life: the
// sweep of another process (in another PID namespace too, where the pid in
// the name means nothing) sees the folder is in use. Guarded by gMineMutex.
constexpr char kLockName[] = ".lock";
int gLockFd = -1;

thread_local Job* tCurrentJob = nullptr;

// What stands at a path that should be a private folder of this user.
enum class Access { Missing, Private, Refused };

// lstat, not stat: a link is refused even when it points at a folder of ours.
Access inspect(fs::path const& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? Access::Missing : Access::Refused;
  if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return Access::Private;
  return Access::Refused;
}

// Creates `p` with mode 0700 unless something is there already; Missing
// means it could not be made.
Access makePrivate(fs::path const& p) {
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return Access::Missing;
  return inspect(p);
}

fs::path userRoot(fs::path const& tmp) {
  return tmp / fmt::format("{}-{}", kRootName, static_cast<unsigned long>(::geteuid()));
}

void logFallback(fs::path const& refused, fs::path const& used) {
  if (gFallbackLogged.exchange(true)) return;
  VLOG_INFO("Scratch: {} is a link or belongs to another user; using {}\n", refused.string(),
            used.string());
}

fs::path temporaryFolder() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return {};
  return tmp;
}

// Makes the process folder under `rootFolder`; Missing when it could not.
// Another process may remove the shared root once it is empty, between our
// two steps: the root is then made again.
Access makeProcessFolder(fs::path const& rootFolder, fs::path& folder) {
  constexpr int kTries = 16;
  Access a = Access::Missing;
  for (int i = 0; i < kTries && a == Access::Missing; ++i) {
    a = makePrivate(rootFolder);
    if (a == Access::Refused) return a;
    if (a == Access::Missing) continue;
    folder = rootFolder / std::to_string(::getpid());
    a = makePrivate(folder);
  }
  return a;
}

std::uint64_t readPidMax() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  std::string text;
  std::uint64_t value = 0;
  if (!(in >> text)) return kPidLimit;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return kPidLimit;
  return value;
}

std::uint64_t pidMax() {
  static const std::uint64_t value = readPidMax();
  return value;
}

// True when `name` is the decimal id of this process or of one that runs.
// Runs of digits outside the range of process ids are leftovers: kill() on
// them would address a process group (0) or a truncated id.
bool namesRunningProcess(std::string const& name, std::uint64_t self) {
  if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return false;
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  if (ec != std::errc() || end != name.data() + name.size()) return false;
  if (id == self) return true;
  if (id == 0 || id > pidMax()) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

// The size of a regular file, or of the regular files below a folder.
// Linked folders are never walked into.
std::uint64_t measure(fs::path const& p) {
  std::error_code ec;
  if (fs::is_regular_file(fs::status(p, ec))) {
    std::uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
  }
  if (fs::is_symlink(fs::symlink_status(p, ec))) return 0;
  std::uint64_t total = 0;
  fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::uintmax_t n = it->file_size(fileEc);
    if (!fileEc) total += n;
  }
  return total;
}

// True when the entry is gone afterwards.
bool removeEntry(fs::path const& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) return false;
  std::error_code statEc;
  fs::file_status st = fs::symlink_status(p, statEc);
  return statEc || st.type() == fs::file_type::not_found;
}

void logSweep(SweepResult const& r) {
  if (r.removed == 0 && r.stillInUse == 0) return;
  std::string suffix;
  if (r.stillInUse != 0) suffix = fmt::format("; {} still in use, left for next time", r.stillInUse);
  VLOG_INFO("Scratch: removed {} leftover folder(s), {:.1f} MB, from processes no longer running{}\n",
            r.removed, static_cast<double>(r.bytes) / 1048576.0, suffix);
}

bool sameFile(int fd, fs::path const& p) {
  struct stat held {}, there {};
  return ::fstat(fd, &held) == 0 && ::lstat(p.c_str(), &there) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// Holds the lock file of `folder`; taken again when the file is not the one
// held (the folder was removed and made anew). The caller holds gMineMutex.
void holdLock(fs::path const& folder) {
  fs::path const lock = folder / kLockName;
  if (gLockFd >= 0 && sameFile(gLockFd, lock)) return;
  if (gLockFd >= 0) ::close(gLockFd);
  gLockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (gLockFd < 0) return;
  if (::flock(gLockFd, LOCK_EX | LOCK_NB) != 0) {
    VLOG_DEBUG("Scratch: could not lock {} ({})\n", lock.string(),
               std::error_code(errno, std::generic_category()).message());
    ::close(gLockFd);
    gLockFd = -1;
  }
}

// What the lock file of a sweep entry says about its owner. The lock taken
// for Gone stays held (in `fd`) while the entry is removed.
enum class Owner { Alive, Gone, NoLock };

Owner ownerByLock(fs::path const& entry, int& fd) {
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Owner::NoLock;
  fd = ::open((entry / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Owner::NoLock;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Owner::Gone;
  ::close(fd);
  fd = -1;
  return Owner::Alive;
}

fs::path makeJobFolder(std::string_view name) {
  fs::path folder = mine();
  if (folder.empty()) return {};
  fs::path p = folder / fmt::format("{}-{}", name, gCounter.fetch_add(1));
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return {};
  return p;
}

}  // namespace

fs::path root() {
  fs::path tmp = temporaryFolder();
  if (tmp.empty()) return {};
  fs::path shared = tmp / kRootName;
  if (inspect(shared) != Access::Refused) return shared;
  fs::path own = userRoot(tmp);
  if (inspect(own) == Access::Refused) return {};
  logFallback(shared, own);
  return own;
}

fs::path mine() {
  fs::path rootFolder = root();
  if (rootFolder.empty()) return {};
  fs::path folder;
  Access a = makeProcessFolder(rootFolder, folder);
  if (a == Access::Refused) {
    // Someone else holds our name under the shared root: go per-user.
    fs::path own = userRoot(rootFolder.parent_path());
    if (own == rootFolder) return {};
    logFallback(folder.empty() ? rootFolder : folder, own);
    a = makeProcessFolder(own, folder);
  }
  if (a != Access::Private) return {};
  {
    std::lock_guard lock(gMineMutex);
    gMinePath = folder;
    holdLock(folder);
  }
  gMadeMine.exchange(true);
  return folder;
}

void releaseMine() {
  if (!gMadeMine.load()) return;
  std::lock_guard lock(gMineMutex);
  if (gMinePath.empty()) return;
  std::error_code ec;
  fs::remove_all(gMinePath, ec);
  if (gLockFd >= 0) ::close(gLockFd);
  gLockFd = -1;
}

SweepResult sweep(fs::path const& folder) {
  SweepResult result;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(fs::status(folder, ec)) || ec) return result;
  const std::uint64_t self = static_cast<std::uint64_t>(::getpid());
  std::string const selfName = std::to_string(self);
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    fs::path const& entry = it->path();
    if (entry.filename() == selfName) continue;
    int lockFd = -1;
    Owner const owner = ownerByLock(entry, lockFd);
    if (owner == Owner::Alive) continue;
    if (owner == Owner::NoLock && namesRunningProcess(entry.filename().string(), self)) continue;
    std::uint64_t size = measure(entry);
    if (removeEntry(entry)) {
      ++result.removed;
      result.bytes += size;
    } else {
      ++result.stillInUse;
    }
    if (lockFd >= 0) ::close(lockFd);
  }
  logSweep(result);
  return result;
}

SweepResult sweep() { return sweep(root()); }

Job::Job(std::string_view name)
    : path(makeJobFolder(name)), previous(tCurrentJob), outer_(tCurrentJob) {
  tCurrentJob = this;
}

Job::~Job() {
  if (tCurrentJob == this) {
    tCurrentJob = outer_;
  } else {
    for (Job* inner = tCurrentJob; inner; inner = inner->outer_) {
      if (inner->outer_ == this) {
        inner->outer_ = outer_;
        break;
      }
    }
  }
  if (path.empty()) return;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) VLOG_DEBUG("Scratch: could not remove {} yet ({})\n", path.string(), ec.message());
}

std::string newFile(std::string_view stem) {
  fs::path folder = (tCurrentJob && !tCurrentJob->path.empty()) ? tCurrentJob->path : mine();
  if (folder.empty()) return {};
  fs::path file = folder / fmt::format("{}-{}.tmp", stem, gCounter.fetch_add(1));
  // O_EXCL|O_NOFOLLOW: never open a file or link that someone placed there.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  ::close(fd);
  return file.string();
}

}  // namespace Scratch
