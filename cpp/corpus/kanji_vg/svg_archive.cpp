/*
 * Reads the wanted SVGs of a zip into memory in one pass and serves them by entry name. The name
 * helpers turn a kanji id into that entry name, so loading and looking up must both go through
 * svgEntryName.
 */
#include "corpus/kanji_vg/svg_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "tinylog/tinylog.h"

namespace KanjiVg {

// Takes what follows the first underscore: "kvg:kanji_04e00" gives "04e00". An id without one is
// returned whole.
std::string kanjiCode(std::string const& kanjiId) {
  const auto at = kanjiId.find('_');
  return at == std::string::npos ? kanjiId : kanjiId.substr(at + 1);
}

std::string svgEntryName(std::string const& kanjiId) { return "kanji/" + kanjiCode(kanjiId) + ".svg"; }

// Replaces what was loaded before. False means a size limit was passed, and then nothing is kept;
// an archive that can't be opened gives true with no entries, so the later lookups fail instead.
bool SvgArchive::load(std::string const& path, std::set<std::string> const& wanted) {
  entries_.clear();
  const std::unique_ptr<archive, int (*)(archive*)> owner(archive_read_new(), archive_read_free);
  archive* reader = owner.get();
  archive_read_support_format_zip(reader);
  if (archive_read_open_filename(reader, path.c_str(), 1 << 16) != ARCHIVE_OK) {
    VLOG_DEBUG("Could not open the archive {}: {}\n", path, archive_error_string(reader));
    return true;
  }
  // Hashed views of the names: every entry of the zip is looked up.
  const std::unordered_set<std::string_view> names(wanted.begin(), wanted.end());
  entries_.reserve(wanted.size());
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    if (!name || archive_entry_filetype(entry) != AE_IFREG || !names.count(name)) continue;
    std::string bytes;
    // The size the zip states is only a first guess at the room needed.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
      bytes.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(archive_entry_size(entry)), kMaxEntryBytes)));
    char buffer[1 << 16];
    la_ssize_t got;
    while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      // Checked against the bytes really unpacked, since the stated size may be absent or wrong.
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
    // emplace keeps the first entry if a name occurs twice, though the bytes of both count towards
    // the total.
    entries_.emplace(name, std::move(bytes));
  }
  return true;
}

// The pointer is valid until the next load or clear.
const std::string* SvgArchive::find(std::string const& name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace KanjiVg
