// The last step of every code-point-wise conversion: a working buffer back
// to UTF-8. The buffer holds only valid code points, so no flag is asked for.
#pragma once

#include <string>
#include <string_view>

#include "razudud/unicode/unicode_convert.h"

namespace UnicodeConvert {

namespace detail {
// The strict conversions appended to `out`, which keeps its earlier contents
// and gains nothing when the input is ill-formed (the result is false).
bool appendUtf8AsUtf32(std::string_view utf8, std::u32string& out);
bool appendUtf32AsUtf8(std::u32string_view text, std::string& out);
}  // namespace detail

inline std::string utf32BufferToUtf8(std::u32string const& buffer) {
  if (buffer.empty()) return std::string();
  return detail::utf32ToUtf8(buffer);
}

}  // namespace UnicodeConvert
