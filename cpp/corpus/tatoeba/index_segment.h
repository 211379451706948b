// One segment of a Tanaka-corpus index line, word(reading)[sense]{written}~,
// matched by a linear scan with the groups and first-match-anywhere rule of
// the expression
//   ([^ ()\[\]{}~]+)(\(([^)#]*|#[0-9]+)\))?(\[([0-9]{2})\])?(\{([^}]*)\})?(~)?
// under std::regex_search, which recurses once per character and cannot
// take a long segment.
#pragma once

#include <string_view>

struct IndexSegment {
  bool matched = false;
  std::string_view plainForm;  // group 1
  std::string_view reading;    // group 3
  std::string_view sense;      // group 5
  std::string_view asWritten;  // group 7
  bool goodExample = false;    // group 8 took part
};

IndexSegment matchIndexSegment(std::string_view segment);
