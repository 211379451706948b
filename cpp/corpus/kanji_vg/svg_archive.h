// The SVG files of one KanjiVG archive that a compile needs, read in one
// pass: every kanji's entry is then a lookup, not a walk of the zip.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace KanjiVg {

// Entries above this size are not kept (the largest real SVG is ~20 KB).
inline constexpr std::uint64_t kMaxEntryBytes = 16u << 20;

class SvgArchive {
 public:
  // Keeps the regular entries of the zip at path whose names (compared byte
  // for byte, never used as paths) are wanted. An unreadable archive keeps
  // nothing.
  void load(std::string const& path, std::set<std::string> const& wanted);
  // The entry's bytes; null when it was not kept.
  const std::string* find(std::string const& name) const;
  void clear() { entries_.clear(); }

 private:
  std::unordered_map<std::string, std::string> entries_;
};

// "kanji/{code}.svg", the code being the text after the id's first "_"
// (the whole id without one).
std::string svgEntryName(std::string const& kanjiId);
std::string kanjiCode(std::string const& kanjiId);

}  // namespace KanjiVg
