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

// The length of the well-formed UTF-8 sequence at `at` (Unicode's table of
// well-formed byte sequences), or 0 when none starts there.
std::size_t wellFormedLength(std::string_view text, std::size_t at) {
  struct Lead {
    unsigned char first, last;  // lead bytes
    std::size_t length;
    unsigned char secondLow, secondHigh;  // the second byte's narrower range
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Lead& lead : kLeads) {
    if (byte(at) < lead.first || byte(at) > lead.last) continue;
    if (at + lead.length > text.size()) return 0;
    if (byte(at + 1) < lead.secondLow || byte(at + 1) > lead.secondHigh) return 0;
    for (std::size_t i = 2; i < lead.length; ++i)
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return lead.length;
  }
  return 0;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// U+FFFD, U+FFFE and U+FFFF: SQLite's LIKE reads all three, and every
// ill-formed sequence of the text, as U+FFFD, so no one byte range holds
// the texts they match.
bool isReplacementAlike(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBD" || sequence == "\xEF\xBF\xBE" ||
         sequence == "\xEF\xBF\xBF";
}

// The fixed prefix, cut before the letter that would exceed maxLetters, at a
// NUL, which ends a text for LIKE, and before any byte that does not start a
// well-formed sequence or starts a U+FFFD-alike: LIKE compares code points,
// and those match texts that no range of their own bytes holds (a truncated
// E3 81 reads as U+00C1).
std::string_view narrowingPrefix(std::string_view pattern, std::size_t maxLetters) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '%' || c == '_' || c == '\0') return pattern.substr(0, i);
    if (static_cast<unsigned char>(c) < 0x80) {
      if (isAsciiLetter(c) && ++letters > maxLetters) return pattern.substr(0, i);
      ++i;
      continue;
    }
    const std::size_t length = wellFormedLength(pattern, i);
    if (length == 0 || isReplacementAlike(pattern.substr(i, length))) return pattern.substr(0, i);
    // SQLite reads every continuation byte after a lead byte into one code
    // point: C3 81 81 is U+3041 to it, not Á and a stray byte.
    if (i + length < pattern.size() && isContinuation(pattern[i + length]))
      return pattern.substr(0, i);
    i += length;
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
