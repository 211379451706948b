#include "razudud/search/impl/like_prefix.h"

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

}  // namespace

std::optional<PrefixRange> caseFreePrefixRange(std::string_view pattern) {
  const std::string_view prefix = pattern.substr(0, pattern.find_first_of("%_"));
  if (prefix.empty()) return std::nullopt;
  for (char c : prefix) {
    // NUL ends a text for LIKE; letters fold case.
    if (c == '\0' || isAsciiLetter(c)) return std::nullopt;
  }
  auto high = successor(std::string(prefix));
  if (!high) return std::nullopt;
  return PrefixRange{std::string(prefix), std::move(*high)};
}

}  // namespace Search
