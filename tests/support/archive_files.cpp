/*
 * Compresses a string into a gzip file through libarchive's raw format, which holds one body
 * without archive structure. Failures surface as std::runtime_error, while smart pointers release
 * the writer and the entry on either path.
 */
#include "support/archive_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace velra_test {

namespace {

using Writer = std::unique_ptr<archive, int (*)(archive*)>;

// ARCHIVE_WARN is itself negative, so warnings pass along with ARCHIVE_OK and only ARCHIVE_FAILED
// and ARCHIVE_FATAL throw.
void check(int status, archive* a) {
  if (status < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "archive");
}

void addEntry(archive* a, std::string const& name, std::string const& content) {
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  check(archive_write_header(a, entry.get()), a);
  if (!content.empty() && archive_write_data(a, content.data(), content.size()) < 0)
    throw std::runtime_error("archive data");
}

}  // namespace

void writeGzip(std::string const& path, std::string const& text) {
  Writer a(archive_write_new(), archive_write_free);
  check(archive_write_add_filter_gzip(a.get()), a.get());
  check(archive_write_set_format_raw(a.get()), a.get());
  check(archive_write_open_filename(a.get(), path.c_str()), a.get());
  addEntry(a.get(), "data", text);
  // Closing writes out what is still buffered and can fail; left to the deleter, that status would
  // be lost.
  check(archive_write_close(a.get()), a.get());
}

}  // namespace velra_test
