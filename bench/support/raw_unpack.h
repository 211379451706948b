// The floors of the unpacking benchmarks: libarchive's block loop and
// libbz2's read loop writing one file, with nothing else around them.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>

#include <cstdio>
#include <string>

namespace velra_bench {

// Unpacks one file from an archive or a bzip2 stream straight to a target path, block by block.
// rawArchiveEntry() picks libarchive's filter and format from the enum, walks the headers to the
// wanted entry and stops after copying it, while rawBunzip() calls libbz2 directly.
enum class RawArchive { Gzip, Zip, TarBz2 };

// Copies the entry named `entry` (the first entry when empty).
inline void rawArchiveEntry(std::string const& path, RawArchive kind, std::string const& entry,
                            std::string const& target) {
  archive* a = archive_read_new();
  if (kind == RawArchive::Gzip) {
    archive_read_support_filter_gzip(a);
    // A plain gzip file has no member list, so the raw format presents its decompressed bytes as a
    // single entry.
    archive_read_support_format_raw(a);
  } else if (kind == RawArchive::Zip) {
    archive_read_support_format_zip(a);
  } else {
    archive_read_support_format_tar(a);
    archive_read_support_filter_bzip2(a);
  }
  archive_read_open_filename(a, path.c_str(), 10240);
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    // Moving on to the next header skips the data of an entry that was not read.
    if (!entry.empty() && entry != archive_entry_pathname(e)) continue;
    FILE* out = std::fopen(target.c_str(), "wb");
    const void* block;
    size_t size;
    la_int64_t offset;
    while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK) std::fwrite(block, 1, size, out);
    std::fclose(out);
    break;
  }
  archive_read_free(a);
}

inline void rawBunzip(std::string const& path, std::string const& target) {
  FILE* in = std::fopen(path.c_str(), "rb");
  FILE* out = std::fopen(target.c_str(), "wb");
  int error = 0;
  BZFILE* bz = BZ2_bzReadOpen(&error, in, 0, 0, nullptr, 0);
  char buffer[8192];
  do {
    const int n = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
    // Written before the status is tested, because the read that reports the end of the stream can
    // still deliver the last bytes.
    if (n > 0) std::fwrite(buffer, 1, static_cast<size_t>(n), out);
  } while (error == BZ_OK);
  BZ2_bzReadClose(&error, bz);
  std::fclose(in);
  std::fclose(out);
}

}  // namespace velra_bench
