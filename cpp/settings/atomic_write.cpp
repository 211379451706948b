#include "settings/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "tinylog/tinylog.h"

namespace Settings::detail {
namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// The temporary name carries the process and a counter, so two writers
// (threads or processes) never share one temporary file.
std::string temporaryName(std::string const& path) {
  static std::atomic<unsigned long> counter{0};
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

bool writeAll(int fd, std::string const& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable; a folder that cannot be opened or synced
// leaves the (already complete) file in place, so failures are not errors.
void syncParentFolder(std::string const& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Where the file really lives: a settings path that is a symbolic link is
// written beside its target, so the rename replaces the target and leaves
// the link a link. A path that does not resolve is written as given.
std::string resolvedTarget(std::string const& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  std::filesystem::path const target = std::filesystem::canonical(path, ec);
  return ec ? path : target.string();
}

// The new file is private while it is written; it then takes the mode (and,
// where the process may give it, the owner) of the file it replaces. A first
// file stays private: it holds the application key and the Anki settings.
void takeOverAttributes(int fd, std::string const& replaced) {
  struct stat old{};
  if (::stat(replaced.c_str(), &old) != 0) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not allowed for another owner: the file stays the writer's.
  }
  ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

std::string emitDocument(YAML::Node const& document, bool& ok) {
  YAML::Emitter out;
  out << document;
  ok = out.good();
  std::string text(out.c_str(), out.size());
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
}

bool writeConfigAtomically(std::string const& path, YAML::Node const& document) {
  try {
    bool emitted = false;
    std::string const text = emitDocument(document, emitted);  // before opening: emitting may throw
    if (!emitted) {
      VLOG_DEBUG("Failed while writing {}.\n", path + ".tmp");
      return false;
    }
    return writeTextAtomically(path, text);
  } catch (std::exception const& e) {
    VLOG_DEBUG("An error occurred while saving settings: {}\n", e.what());
    return false;
  }
}

bool writeTextAtomically(std::string const& path, std::string const& text) {
  std::string tmp;
  try {
    if (path.empty()) {
      VLOG_DEBUG("Failed to open {} for writing.\n", path + ".tmp");
      return false;
    }
    std::string const target = resolvedTarget(path);
    tmp = temporaryName(target);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      VLOG_DEBUG("Failed to open {} for writing.\n", tmp);
      return false;
    }
    takeOverAttributes(fd, target);
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written) {
      VLOG_DEBUG("Failed while writing {}.\n", tmp);
      ::unlink(tmp.c_str());
      return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      std::string const reason = errnoText(errno);
      VLOG_DEBUG("Failed to replace {}: {}\n", path, reason);
      ::unlink(tmp.c_str());
      return false;
    }
    syncParentFolder(target);
    return true;
  } catch (std::exception const& e) {
    VLOG_DEBUG("An error occurred while saving settings: {}\n", e.what());
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return false;
  }
}

}  // namespace Settings::detail
