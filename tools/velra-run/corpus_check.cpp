#include "corpus_check.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace VelraRun {
namespace {

using Verdict = CorpusCheck::Verdict;

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr char kNoDatabase[] = "is not a usable corpus: file is not a database";

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

CorpusCheck verdict(Verdict v, std::string reason) { return CorpusCheck{v, std::move(reason)}; }

// The file's first 100 bytes as SQLite's header, and its size against the
// page count the header gives when that count is valid (a file cut short
// otherwise opens and fails only on the pages it lacks).
CorpusCheck checkHeader(std::string const& path, off_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return verdict(Verdict::Damaged, "cannot be read: " + errnoText(errno));
  unsigned char header[kHeaderSize];
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  const int err = errno;
  ::close(fd);
  if (got < 0) return verdict(Verdict::Damaged, "cannot be read: " + errnoText(err));
  if (static_cast<std::size_t>(got) < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return verdict(Verdict::NotACorpus, kNoDatabase);
  std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
    return verdict(Verdict::NotACorpus, kNoDatabase);
  const std::uint32_t pages = bigEndian32(header + 28);
  const bool countValid = pages > 0 && bigEndian32(header + 24) == bigEndian32(header + 92);
  if (countValid && static_cast<std::uint64_t>(size) < std::uint64_t{pages} * pageSize)
    return verdict(Verdict::Damaged, "is not a usable corpus: the file is cut short (" + std::to_string(size) +
                                         " of " + std::to_string(std::uint64_t{pages} * pageSize) + " bytes)");
  return {};
}

bool busy(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The schema, read-only: the pages of sqlite_schema and nothing else.
CorpusCheck checkSchema(std::string const& path, int busyTimeoutMs) {
  sqlite3* db = nullptr;
  int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
      code = sqlite3_step(statement);
      if (code == SQLITE_ROW) code = SQLITE_OK;
    }
    sqlite3_finalize(statement);
  }
  const std::string message = db ? sqlite3_errmsg(db) : "cannot open it";
  sqlite3_close(db);
  const int primary = code & 0xff;
  if (code == SQLITE_OK) return {};
  if (busy(code)) return verdict(Verdict::InUse, "is in use by another process (" + message + ")");
  if (primary == SQLITE_NOTADB) return verdict(Verdict::NotACorpus, "is not a usable corpus: " + message);
  if (primary == SQLITE_CORRUPT) return verdict(Verdict::Damaged, "is not a usable corpus: " + message);
  // What a reader that may not write beside the file meets (no index of
  // the write-ahead log can be made): the library opens such a file its own
  // read-only way, so the check leaves it to the library.
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) return {};
  return verdict(Verdict::Damaged, "is not a usable corpus: " + message);
}

}  // namespace

CorpusCheck checkCorpus(std::string const& path, int busyTimeoutMs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return verdict(Verdict::Missing, "");
    return verdict(Verdict::NotACorpus, "cannot be read: " + errnoText(errno));
  }
  if (S_ISDIR(st.st_mode)) return verdict(Verdict::NotACorpus, "is a folder, not a corpus");
  if (!S_ISREG(st.st_mode)) return verdict(Verdict::NotACorpus, "is not a regular file, not a corpus");
  // SQLite would take an empty file for a new corpus and find no word in it.
  if (st.st_size == 0) return verdict(Verdict::NotACorpus, "is an empty file, not a corpus");
  if (CorpusCheck header = checkHeader(path, st.st_size); header.verdict != Verdict::Usable) return header;
  return checkSchema(path, busyTimeoutMs);
}

}  // namespace VelraRun
