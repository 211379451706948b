// Index ranges for LIKE patterns. SQLite's LIKE folds ASCII case and so
// skips ordinary indexes; the texts a pattern with a fixed prefix can match
// lie in a few ranges of the column's index, one per spelling of the
// prefix's letters, so a query limited to those ranges finds the same rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Search {

struct PrefixRange {
  std::string low;   // inclusive
  std::string high;  // exclusive
};

// Disjoint ranges holding every well-formed text that LIKE pattern can
// match: the fixed prefix (before the first "%" or "_"), cut before its
// (maxLetters+1)-th ASCII letter and before any ill-formed UTF-8 or
// U+FFFD..U+FFFF, in each upper/lower spelling of its letters. Empty when
// the cut prefix is empty: then no range narrows the search.
std::vector<PrefixRange> likePrefixRanges(std::string_view pattern, std::size_t maxLetters = 3);

}  // namespace Search
