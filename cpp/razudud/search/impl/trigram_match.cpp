#include "razudud/search/impl/trigram_match.h"

#include <cstddef>
#include <vector>

namespace Search {

namespace {

constexpr std::size_t kTrigram = 3;
// Characters of the text that go into the query at most: the index only
// narrows, so the start of a long text narrows enough, and the index's work
// grows with every phrase character.
constexpr std::size_t kMatchCharacters = 64;

// The length of the UTF-8 sequence starting with this byte; 0 for a byte
// that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return lead ? 1 : 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Overlong forms, surrogates and code points past U+10FFFF narrow the
// second byte's range.
bool validSecondByte(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second < 0xA0;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second < 0x90;
  return true;
}

// The characters of the text, each as its byte sequence; nothing when the
// text is not valid UTF-8.
std::optional<std::vector<std::string_view>> characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
    if (length == 0 || at + length > text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length > 1 && !validSecondByte(lead, static_cast<unsigned char>(text[at + 1])))
      return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return std::nullopt;
    }
    chars.push_back(text.substr(at, length));
    at += length;
  }
  return chars;
}

bool isWildcard(std::string_view c) { return c == "%" || c == "_"; }

// An FTS5 string: in double quotes, a double quote inside doubled.
std::string phrase(const std::vector<std::string_view>& run) {
  std::string quoted = "\"";
  for (std::string_view c : run) quoted += c == "\"" ? "\"\"" : std::string(c);
  return quoted + "\"";
}

}  // namespace

std::optional<std::string> trigramMatch(std::string_view text) {
  const auto chars = characters(text);
  if (!chars) return std::nullopt;
  std::string match;
  std::vector<std::string_view> run;
  std::size_t budget = kMatchCharacters;
  const auto endRun = [&] {
    if (run.size() > budget) run.resize(budget);  // a part of a run still has to be in the row
    if (run.size() >= kTrigram) {
      match += (match.empty() ? "" : " AND ") + phrase(run);
      budget -= run.size();
    }
    run.clear();
  };
  for (std::string_view c : *chars) {
    if (isWildcard(c)) {
      endRun();
    } else {
      run.push_back(c);
    }
  }
  endRun();
  if (match.empty()) return std::nullopt;
  return match;
}

}  // namespace Search
