/*
 * Splits off blanks, one sign and a run of digits by hand, then lets std::from_chars convert that
 * run and judge its range.
 */
#include "anki/leading_number.h"

#include <charconv>
#include <string>
#include <system_error>

namespace Anki {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::int64_t> leadingInteger(std::string_view text, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  // The index moves past either sign, but only a minus is remembered: " -12abc" becomes "-12".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t end = i;
  while (end < text.size() && isDigit(text[end])) ++end;
  // A lone sign or "+ 5" ends here with outOfRange still false, as blanks after the sign are not
  // skipped.
  if (end == i) return std::nullopt;
  // from_chars reads the minus sign itself, not the plus.
  std::string number = (negative ? "-" : "") + std::string(text.substr(i, end - i));
  std::int64_t value = 0;
  auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)stop;
  if (ec == std::errc::result_out_of_range) {
    if (outOfRange) *outOfRange = true;
    return std::nullopt;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace Anki
