// The SVG files of one KanjiVG archive that a compile needs, read in one
// pass: every kanji's entry is then a lookup, not a walk of the zip.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace KanjiVg {

// Bounds on what one load holds: the largest real SVG is ~8 KB and all
// 11,663 of them together ~53 MB.
inline constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxTotalBytes = std::uint64_t{256} << 20;

class SvgArchive {
 public:
  // Keeps the regular entries of the zip at path whose names (compared byte
  // for byte, never used as paths) are wanted. An unreadable archive keeps
  // nothing. False, keeping nothing, when a wanted entry is larger than
  // kMaxEntryBytes or all of them together than kMaxTotalBytes.
  bool load(std::string const& path, std::set<std::string> const& wanted);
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
