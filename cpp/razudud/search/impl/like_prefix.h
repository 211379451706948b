// Index ranges for LIKE patterns. SQLite's LIKE folds ASCII case and so
// skips ordinary indexes; a fixed prefix without ASCII letters matches
// byte for byte, so a range on it finds the same rows through the index.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Search {

struct PrefixRange {
  std::string low;   // inclusive
  std::string high;  // exclusive
};

// The range of texts that begin with the pattern's fixed prefix (the part
// before its first "%" or "_"), when that prefix is not empty and holds no
// ASCII letter; nothing otherwise.
std::optional<PrefixRange> caseFreePrefixRange(std::string_view pattern);

}  // namespace Search
