// The last step of every code-point-wise conversion: a working buffer back
// to UTF-8. The buffer holds only valid code points, so no flag is asked for.
#pragma once

#include <string>

#include "razudud/unicode/unicode_convert.h"

namespace UnicodeConvert {

inline std::string utf32BufferToUtf8(std::u32string const& buffer) {
  if (buffer.empty()) return std::string();
  return detail::utf32ToUtf8(buffer);
}

}  // namespace UnicodeConvert
