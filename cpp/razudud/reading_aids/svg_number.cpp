#include "razudud/reading_aids/svg_number.h"

#include <charconv>
#include <system_error>

namespace Razudud {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a digit before the point is not 0.
bool hasNonZeroIntegerPart(std::string_view digits) {
  for (char c : digits) {
    if (c == '.') return false;
    if (c != '0') return true;
  }
  return false;
}

}  // namespace

bool isSvgSeparator(char c) {
  switch (c) {
    case ',':
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return true;
    default:
      return false;
  }
}

void skipSvgSeparators(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isSvgSeparator(text[pos])) ++pos;
}

std::optional<float> readSvgNumber(std::string_view text, std::size_t& pos) {
  skipSvgSeparators(text, pos);
  std::size_t i = pos;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || negative)) ++i;
  const std::size_t digitsStart = i;
  bool seenPoint = false;
  std::size_t digitCount = 0;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      ++digitCount;
    } else if (text[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return std::nullopt;

  // from_chars ignores the C locale, unlike strtof, which in a comma-decimal
  // locale would stop at the point and silently misplace every stroke.
  const std::string_view digits = text.substr(digitsStart, i - digitsStart);
  float value = 0.0f;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is not a coordinate.
    if (hasNonZeroIntegerPart(digits)) return std::nullopt;
    value = 0.0f;
  } else if (ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  pos = i;
  return negative ? -value : value;
}

}  // namespace Razudud
