#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Files {
namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// The file a path names, through any symbolic links; the path itself when
// it does not exist yet or cannot be resolved.
std::string finalTarget(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

// The process and a counter, so two writers never share a temporary file.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned long> counter{0};
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

bool writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A folder that cannot be opened or synced leaves the complete file in
// place; that is not a failure of the write.
void syncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

ReplaceResult failed(ReplaceResult result, ReplaceResult::Stage stage, int err) {
  result.stage = stage;
  result.error = errnoText(err ? err : EIO);
  if (stage != ReplaceResult::Stage::open) ::unlink(result.temporary.c_str());
  return result;
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, std::string_view content, unsigned newMode) {
  ReplaceResult result;
  const std::string target = finalTarget(path);
  result.temporary = temporaryName(target);
  const int fd = ::open(result.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(newMode & 07777));
  if (fd < 0) return failed(std::move(result), ReplaceResult::Stage::open, errno);

  struct stat old {};
  int err = 0;
  bool ok = true;
  if (::stat(target.c_str(), &old) == 0) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed for another owner: the file stays the writer's.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) ok = false, err = errno;
  }
  if (ok && !writeAll(fd, content)) ok = false, err = errno;
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) return failed(std::move(result), ReplaceResult::Stage::write, err);

  if (::rename(result.temporary.c_str(), target.c_str()) != 0)
    return failed(std::move(result), ReplaceResult::Stage::rename, errno);
  syncFolderOf(target);
  return result;
}

}  // namespace Files
