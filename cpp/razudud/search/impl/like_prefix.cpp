#include "razudud/search/impl/like_prefix.h"

#include <optional>

namespace Search {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The smallest text above every text that starts with prefix: the last
// byte below 0xFF raised by one, the 0xFF bytes after it cut off.
std::optional<std::string> successor(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (prefix.empty()) return std::nullopt;
  prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

// The fixed prefix, cut before the letter that would exceed maxLetters and
// at a NUL, which ends a text for LIKE.
std::string_view narrowingPrefix(std::string_view pattern, std::size_t maxLetters) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' || c == '_' || c == '\0') return pattern.substr(0, i);
    if (isAsciiLetter(c) && ++letters > maxLetters) return pattern.substr(0, i);
  }
  return pattern;  // no wildcard: LIKE is an equality up to letter case
}

}  // namespace

std::vector<PrefixRange> likePrefixRanges(std::string_view pattern, std::size_t maxLetters) {
  const std::string_view prefix = narrowingPrefix(pattern, maxLetters);
  std::vector<std::string> spellings = {std::string()};
  for (char c : prefix) {
    const std::size_t count = spellings.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (isAsciiLetter(c)) spellings.push_back(spellings[i] + static_cast<char>(c ^ 0x20));
      spellings[i] += c;
    }
  }
  std::vector<PrefixRange> ranges;
  if (prefix.empty()) return ranges;
  for (std::string& low : spellings) {
    auto high = successor(low);
    if (!high) return {};  // unbounded above: no narrowing worth having
    ranges.push_back({std::move(low), std::move(*high)});
  }
  return ranges;
}

}  // namespace Search
