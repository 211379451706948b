#include "corpus/kanji_vg/svg_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "tinylog/tinylog.h"

namespace KanjiVg {

std::string kanjiCode(std::string const& kanjiId) {
  const auto at = kanjiId.find('_');
  return at == std::string::npos ? kanjiId : kanjiId.substr(at + 1);
}

std::string svgEntryName(std::string const& kanjiId) { return "kanji/" + kanjiCode(kanjiId) + ".svg"; }

bool SvgArchive::load(std::string const& path, std::set<std::string> const& wanted) {
  entries_.clear();
  const std::unique_ptr<archive, int (*)(archive*)> owner(archive_read_new(), archive_read_free);
  archive* reader = owner.get();
  archive_read_support_format_zip(reader);
  if (archive_read_open_filename(reader, path.c_str(), 1 << 16) != ARCHIVE_OK) {
    VLOG_DEBUG("Could not open the archive {}: {}\n", path, archive_error_string(reader));
    return true;
  }
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    if (!name || archive_entry_filetype(entry) != AE_IFREG || !wanted.count(name)) continue;
    std::string bytes;
    char buffer[1 << 16];
    la_ssize_t got;
    while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (bytes.size() > kMaxEntryBytes) {
        VLOG_DEBUG("The SVG {} of {} is larger than {} bytes\n", name, path, kMaxEntryBytes);
        entries_.clear();
        return false;
      }
    }
    if (got < 0) continue;  // damaged: not kept
    total += bytes.size();
    if (total > kMaxTotalBytes) {
      VLOG_DEBUG("The SVGs of {} are larger than {} bytes together\n", path, kMaxTotalBytes);
      entries_.clear();
      return false;
    }
    entries_.emplace(name, std::move(bytes));
  }
  return true;
}

const std::string* SvgArchive::find(std::string const& name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace KanjiVg
