#include "dicts/unpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "corpus/step_notes.h"
#include "corpus/unpack_limit.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

constexpr std::size_t kBlockSize = 10240;
constexpr int kBz2BufferSize = 8192;

std::atomic<std::uint64_t> gLimitForTesting{0};

// A step's reason for an unpack that failed: what, and the library's or the
// system's words for it when there are any.
void noteUnpackFailure(std::string const& what, const char* detail) {
  DictManagement::noteStepFailure(detail && *detail ? what + ": " + detail : what);
}

std::string systemError() { return std::strerror(errno ? errno : EIO); }

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// archive_read_free also closes.
Reader openReader(std::string const& path, void (*setup)(archive*)) {
  Reader reader(archive_read_new(), &archive_read_free);
  setup(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
    VLOG_DEBUG("Error opening the archive: {} [{}:{}]\n", path,
               archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "",
               archive_errno(reader.get()));
    noteUnpackFailure("cannot open the archive " + path, archive_error_string(reader.get()));
    return Reader(nullptr, &archive_read_free);
  }
  return reader;
}

enum class WriteResult { Ok, Limit, Failed };

// A target written whole or reported: every write complete, within the
// bound, and closed cleanly.
class Target {
 public:
  explicit Target(std::string const& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {}
  ~Target() {
    if (file_) std::fclose(file_);
  }
  bool opened() const { return file_ != nullptr; }

  // A failed write is logged by the caller, in its own words.
  WriteResult write(const void* data, std::size_t size) { return writeAt(written_, data, size); }

  // A block at its offset in the file: a sparse entry's holes lie between
  // its blocks, and read as zeros. Blocks come in order.
  WriteResult writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (offset < written_) {
      VLOG_DEBUG("A block for {} goes back to offset {}\n", path_, offset);
      return WriteResult::Failed;
    }
    if (offset + size > UnpackLimit::current()) {
      VLOG_DEBUG("Extraction into {} stopped at the limit of {} bytes\n", path_, UnpackLimit::current());
      noteUnpackFailure("the unpacked file passes the limit of " + std::to_string(UnpackLimit::current()) + " bytes",
                        nullptr);
      return WriteResult::Limit;
    }
    // libarchive hands an empty block as a null pointer, which fwrite must not see.
    if (size == 0) return extendTo(offset);
    if ((offset > written_ && ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) ||
        std::fwrite(data, 1, size, file_) != size) {
      VLOG_DEBUG("Error writing to file\n");
      noteUnpackFailure("cannot write " + path_, systemError().c_str());
      return WriteResult::Failed;
    }
    written_ = offset + size;
    return WriteResult::Ok;
  }

  // The file's length made `size` when it is shorter: a hole at the end.
  WriteResult extendTo(std::uint64_t size) {
    if (size <= written_) return WriteResult::Ok;
    if (size > UnpackLimit::current()) {
      VLOG_DEBUG("Extraction into {} stopped at the limit of {} bytes\n", path_, UnpackLimit::current());
      return WriteResult::Limit;
    }
    if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), static_cast<off_t>(size)) != 0 ||
        ::fseeko(file_, static_cast<off_t>(size), SEEK_SET) != 0) {
      VLOG_DEBUG("Error writing to file\n");
      noteUnpackFailure("cannot write " + path_, systemError().c_str());
      return WriteResult::Failed;
    }
    written_ = size;
    return WriteResult::Ok;
  }

  bool close() {
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) == 0) return true;
    VLOG_DEBUG("Error writing to file {}\n", path_);
    noteUnpackFailure("cannot write " + path_, systemError().c_str());
    return false;
  }

 private:
  std::string path_;
  FILE* file_;
  std::uint64_t written_ = 0;
};

// Copies the current entry; true only when its data ended cleanly.
bool copyEntry(archive* reader, std::string const& archivePath, std::string const& target) {
  Target out(target);
  if (!out.opened()) {
    VLOG_DEBUG("Could not open the destination file: {}\n", target);
    noteUnpackFailure("cannot write " + target, systemError().c_str());
    return false;
  }
  bool ok = true;
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      // A sparse entry may end in a hole: its end is where the data ends.
      if (offset > 0 && out.extendTo(static_cast<std::uint64_t>(offset)) != WriteResult::Ok) ok = false;
      break;
    }
    if (r != ARCHIVE_OK) {
      // A damaged or cut-short stream: the shortened file must not be parsed.
      VLOG_DEBUG("Error reading the archive {}: {}\n", archivePath,
                 archive_error_string(reader) ? archive_error_string(reader) : "");
      noteUnpackFailure("cannot read the archive " + archivePath, archive_error_string(reader));
      ok = false;
      break;
    }
    if (offset < 0 || out.writeAt(static_cast<std::uint64_t>(offset), block, size) != WriteResult::Ok) {
      ok = false;
      break;
    }
  }
  return out.close() && ok;
}

bool extractEntry(std::string const& path, void (*setup)(archive*), std::string const& entry,
                  std::string const& target) {
  Reader reader = openReader(path, setup);
  if (!reader) return false;
  archive_entry* header = nullptr;
  while (archive_read_next_header(reader.get(), &header) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(header);
    if (!name || entry != name) {
      archive_read_data_skip(reader.get());
      continue;
    }
    // A link or folder of that name has no data of its own here.
    if (archive_entry_filetype(header) != AE_IFREG) {
      VLOG_DEBUG("Entry {} of {} is not a regular file\n", entry, path);
      return false;
    }
    return copyEntry(reader.get(), path, target);
  }
  return false;
}

bool gzipFiltered(archive* a) {
  for (int i = 0; i < archive_filter_count(a); ++i)
    if (archive_filter_code(a, i) == ARCHIVE_FILTER_GZIP) return true;
  return false;
}

void setupGz(archive* a) {
  archive_read_support_filter_gzip(a);
  archive_read_support_format_raw(a);
}
void setupZip(archive* a) { archive_read_support_format_zip(a); }
void setupTarBz2(archive* a) {
  archive_read_support_format_tar(a);
  archive_read_support_filter_bzip2(a);
}

// The compressed file and the libbz2 handle of its current stream, with the
// bytes the last stream read past its end.
struct Bz2Input {
  FILE* file = nullptr;
  BZFILE* bz = nullptr;
  char leftover[BZ_MAX_UNUSED];
  int leftoverSize = 0;

  ~Bz2Input() {
    closeStream();
    if (file) std::fclose(file);
  }
  void closeStream() {
    int error = 0;
    if (bz) BZ2_bzReadClose(&error, bz);
    bz = nullptr;
  }
  void keepUnused() {
    int error = 0;
    void* unused = nullptr;
    BZ2_bzReadGetUnused(&error, bz, &unused, &leftoverSize);
    if (error != BZ_OK) leftoverSize = 0;
    if (leftoverSize > 0) std::memmove(leftover, unused, static_cast<std::size_t>(leftoverSize));
    closeStream();
  }
  // True when the next bytes are a stream header "BZh1" to "BZh9".
  bool nextStreamFollows() {
    if (leftoverSize < 4)
      leftoverSize += static_cast<int>(
          std::fread(leftover + leftoverSize, 1, static_cast<std::size_t>(4 - leftoverSize), file));
    return leftoverSize >= 4 && std::memcmp(leftover, "BZh", 3) == 0 && leftover[3] >= '1' &&
           leftover[3] <= '9';
  }
};

}  // namespace

namespace UnpackLimit {

std::uint64_t current() {
  const std::uint64_t forTesting = gLimitForTesting.load(std::memory_order_relaxed);
  return forTesting ? forTesting : kMaxExtractedBytes;
}

void setForTesting(std::uint64_t bytes) { gLimitForTesting.store(bytes, std::memory_order_relaxed); }

}  // namespace UnpackLimit

bool Unpacker::extract(std::string const& target) {
  if (format == GZ) return extractGz(target);
  if (format == BZ2) return extractBz2(target);
  VLOG_DEBUG("Unknown archive format\n");
  return false;
}

bool Unpacker::extract(std::string const& entry, std::string const& target) {
  if (format == ZIP) return extractZip(entry, target);
  if (format == TAR_BZ2) return extractTarBz2(entry, target);
  VLOG_DEBUG("Unknown archive format\n");
  return false;
}

std::vector<std::string> Unpacker::listFiles() {
  if (format == ZIP) return listFilesZip();
  if (format != TAR_BZ2) VLOG_DEBUG("Unknown archive format\n");
  return {};
}

std::vector<std::string> Unpacker::listFilesZip() {
  std::vector<std::string> names;
  Reader reader(archive_read_new(), &archive_read_free);
  setupZip(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
    VLOG_DEBUG("Could not open file: {}\n", path);
    return names;
  }
  archive_entry* header = nullptr;
  while (archive_read_next_header(reader.get(), &header) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(header);
    names.emplace_back(name ? name : "");
    archive_read_data_skip(reader.get());
  }
  return names;
}

bool Unpacker::extractGz(std::string const& target) {
  VELRA_TIMED();
  VLOG_DEBUG("Extracting GZ file: {}\n", path);
  Reader reader = openReader(path, setupGz);
  if (!reader) return false;
  archive_entry* header = nullptr;
  if (archive_read_next_header(reader.get(), &header) != ARCHIVE_OK) return false;
  // The raw format reads any file; only a gzip stream is this format's.
  if (!gzipFiltered(reader.get())) {
    VLOG_DEBUG("Not a gzip file: {}\n", path);
    noteUnpackFailure("the source is not a gzip file", nullptr);
    return false;
  }
  return copyEntry(reader.get(), path, target);
}

bool Unpacker::extractZip(std::string const& entry, std::string const& target) {
  VELRA_TIMED();
  return extractEntry(path, setupZip, entry, target);
}

bool Unpacker::extractTarBz2(std::string const& entry, std::string const& target) {
  VELRA_TIMED();
  return extractEntry(path, setupTarBz2, entry, target);
}

bool Unpacker::extractBz2(std::string const& target) {
  VELRA_TIMED();
  VLOG_DEBUG("Extracting BZ2 file: {}\n", path);
  Bz2Input input;
  input.file = std::fopen(path.c_str(), "rb");
  if (!input.file) {
    VLOG_DEBUG("Cannot open input file: {}\n", path);
    return false;
  }
  Target out(target);
  if (!out.opened()) {
    VLOG_DEBUG("Cannot open output file: {}\n", target);
    return false;
  }
  char buffer[kBz2BufferSize] = {};
  // Every stream of the file, as bzip2 -d reads them: parallel compressors
  // write several. Bytes after a stream that begin no stream are ignored.
  for (bool first = true; first || input.nextStreamFollows(); first = false) {
    int error = BZ_OK;
    input.bz = BZ2_bzReadOpen(&error, input.file, 0, 0, input.leftoverSize ? input.leftover : nullptr,
                              input.leftoverSize);
    if (error != BZ_OK) {
      VLOG_DEBUG("Error opening bz2 file: {}\n", error);
      noteUnpackFailure("cannot read the bzip2 source", nullptr);
      return false;
    }
    do {
      const int n = BZ2_bzRead(&error, input.bz, buffer, kBz2BufferSize);
      if (error != BZ_OK && error != BZ_STREAM_END) {
        VLOG_DEBUG("Error reading bz2 file: {}\n", error);
        noteUnpackFailure("cannot read the bzip2 source",
                          error == BZ_DATA_ERROR_MAGIC ? "not a bzip2 stream" : "damaged or cut short");
        return false;
      }
      if (n > 0 && out.write(buffer, static_cast<std::size_t>(n)) != WriteResult::Ok) return false;
    } while (error != BZ_STREAM_END);
    input.keepUnused();
  }
  return out.close();
}
