#include "update/model_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "update/sha256.h"

namespace Update {

namespace {

constexpr std::size_t kReadBufferBytes = 1 << 20;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The digest of a whole regular file, or empty when it cannot all be read:
// a digest of the bytes that happened to be readable must never verify.
std::string fileDigestHex(const std::string& path) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return {};
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  auto buffer = std::make_unique<unsigned char[]>(kReadBufferBytes);
  Sha256Hasher hasher;
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer.get(), kReadBufferBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (got == 0) break;
    hasher.feed(buffer.get(), static_cast<std::size_t>(got));
  }
  const auto digest = hasher.finish();
  return digestToHex(digest.data(), digest.size());
}

}  // namespace

bool verifyFileSha256(const std::string& path, const std::string& expectedHex) {
  const std::string actual = fileDigestHex(path);
  if (actual.empty() || expectedHex.size() != actual.size()) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    char c = expectedHex[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != actual[i]) return false;
  }
  return true;
}

}  // namespace Update
