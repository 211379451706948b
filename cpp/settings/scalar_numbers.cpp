/*
 * Converts scalar text to integers and floats and back with from_chars and to_chars, which ignore
 * the locale. Both integer overloads share one template that strips sign and base, finds where the
 * digits end and range-checks the magnitude. Floats are tried as plain decimals first, then
 * against a table of exact spellings. The out parameter is written only on success, so a caller's
 * preset value survives a failed parse.
 */
#include "settings/scalar_numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Settings::detail {
namespace {

// White space as the "C" locale classifies it.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool onlySpaceFrom(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos)
    if (!isSpace(text[pos])) return false;
  return true;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isDigitOf(char c, int base) {
  if (base == 16) return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < static_cast<char>('0' + base);
}

template <typename T>
bool parseSigned(std::string_view text, T& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // A lone "0" takes the octal branch and reads as zero. "010" gives 8, while "09" stops before
  // the 9 and fails, since 9 is neither an octal digit nor white space.
  if (i < text.size() && text[i] == '0') {
    if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else {
      base = 8;  // the leading zero is itself an octal digit
    }
  }
  std::size_t end = i;
  while (end < text.size() && isDigitOf(text[end], base)) ++end;
  if (end == i || !onlySpaceFrom(text, end)) return false;

  std::uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + end, magnitude, base);
  if (ec != std::errc() || ptr != text.data() + end) return false;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The negative range is one larger. For int32, magnitude 2147483648 is accepted only with a
  // minus and mapped straight to the minimum, because it does not fit a positive T that could be
  // negated.
  if (negative) {
    if (magnitude > kMax + 1) return false;
    out = magnitude == kMax + 1 ? std::numeric_limits<T>::min()
                                : static_cast<T>(-static_cast<T>(magnitude));
  } else {
    if (magnitude > kMax) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

struct NamedReal {
  std::string_view text;
  float value;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

const std::array<NamedReal, 12> kNamedReals = {{
    {".inf", kInf}, {".Inf", kInf}, {".INF", kInf},
    {"+.inf", kInf}, {"+.Inf", kInf}, {"+.INF", kInf},
    {"-.inf", -kInf}, {"-.Inf", -kInf}, {"-.INF", -kInf},
    {".nan", std::numeric_limits<float>::quiet_NaN()},
    {".NaN", std::numeric_limits<float>::quiet_NaN()},
    {".NAN", std::numeric_limits<float>::quiet_NaN()},
}};

// [sign] digits [. digits] [e [sign] digits], as a stream in the "C" locale
// reads it; from_chars alone would also take "inf" and "nan" words.
bool parsePlainReal(std::string_view text, float& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars accepts a minus of its own, so without this test "--5" would read as 5.
  if (i >= text.size() || !(isDecimalDigit(text[i]) || text[i] == '.'))
    return false;
  float value = 0;
  auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                   std::chars_format::general);
  if (ec != std::errc() || !onlySpaceFrom(text, static_cast<std::size_t>(ptr - text.data())))
    return false;
  out = negative ? -value : value;
  return true;
}

}  // namespace

bool parseInteger(std::string_view text, std::int64_t& out) { return parseSigned(text, out); }
bool parseInteger(std::string_view text, std::int32_t& out) { return parseSigned(text, out); }

bool parseFloat(std::string_view text, float& out) {
  // ".inf" passes the leading-dot test but has no digits, so it fails there and reaches the table.
  // The table match is exact: trailing white space is accepted after a number but not after these
  // words.
  if (parsePlainReal(text, out)) return true;
  for (auto const& s : kNamedReals) {
    if (text == s.text) {
      out = s.value;
      return true;
    }
  }
  return false;
}

std::string formatInteger(std::int64_t value) {
  std::array<char, 24> buf{};
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;  // 24 bytes hold every 64-bit value
  return std::string(buf.data(), ptr);
}

std::string formatFloat(float value) {
  // to_chars would write "nan" and "inf", which parseFloat does not accept.
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
  std::array<char, 40> buf{};
  // The float is widened to double first, so 0.1f is written as 0.10000000149011612.
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(value),
                                 std::chars_format::general, 17);
  (void)ec;  // 40 bytes hold any double at 17 digits
  return std::string(buf.data(), ptr);
}

}  // namespace Settings::detail
