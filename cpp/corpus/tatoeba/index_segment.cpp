#include "corpus/tatoeba/index_segment.h"

namespace {

constexpr std::string_view kNotInWord = " ()[]{}~";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool inWord(char c) { return kNotInWord.find(c) == std::string_view::npos; }

// "(" reading ")" with a reading free of ")" and "#", or "(" "#" digits ")".
// Each alternative can only end at the first ")", so no backtracking is
// needed; the whole group is skipped when neither fits.
bool readingGroup(std::string_view s, std::size_t& at, std::string_view& reading) {
  if (at >= s.size() || s[at] != '(') return false;
  const std::size_t open = at + 1;
  std::size_t end = open;
  while (end < s.size() && s[end] != ')' && s[end] != '#') ++end;
  if (end < s.size() && s[end] == ')') {
    reading = s.substr(open, end - open);
    at = end + 1;
    return true;
  }
  if (open < s.size() && s[open] == '#') {
    end = open + 1;
    while (end < s.size() && isDigit(s[end])) ++end;
    if (end > open + 1 && end < s.size() && s[end] == ')') {
      reading = s.substr(open, end - open);
      at = end + 1;
      return true;
    }
  }
  return false;
}

bool senseGroup(std::string_view s, std::size_t& at, std::string_view& sense) {
  if (at + 4 > s.size() || s[at] != '[' || !isDigit(s[at + 1]) || !isDigit(s[at + 2]) || s[at + 3] != ']')
    return false;
  sense = s.substr(at + 1, 2);
  at += 4;
  return true;
}

bool writtenGroup(std::string_view s, std::size_t& at, std::string_view& written) {
  if (at >= s.size() || s[at] != '{') return false;
  const std::size_t close = s.find('}', at + 1);
  if (close == std::string_view::npos) return false;
  written = s.substr(at + 1, close - at - 1);
  at = close + 1;
  return true;
}

}  // namespace

IndexSegment matchIndexSegment(std::string_view s) {
  IndexSegment segment;
  // The leftmost match starts at the first character a word may hold, and
  // the greedy word runs as far as it can: every later part is optional.
  std::size_t at = 0;
  while (at < s.size() && !inWord(s[at])) ++at;
  if (at == s.size()) return segment;
  const std::size_t start = at;
  while (at < s.size() && inWord(s[at])) ++at;
  segment.matched = true;
  segment.plainForm = s.substr(start, at - start);
  readingGroup(s, at, segment.reading);
  senseGroup(s, at, segment.sense);
  writtenGroup(s, at, segment.asWritten);
  segment.goodExample = at < s.size() && s[at] == '~';
  return segment;
}
