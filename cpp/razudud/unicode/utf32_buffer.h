// The last step of every code-point-wise conversion: a working buffer back
// to UTF-8. The buffer holds only valid code points, so no flag is asked for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "razudud/unicode/unicode_convert.h"

namespace UnicodeConvert {

namespace detail {
// The strict conversions appended to `out`, which keeps its earlier contents
// and gains nothing when the input is ill-formed (the result is false).
bool appendUtf8AsUtf32(std::string_view utf8, std::u32string& out);
bool appendUtf32AsUtf8(std::u32string_view text, std::string& out);
// The code points of `utf8` written at `dst` (room for one per byte); their
// number, or -1 when the input is ill-formed.
std::ptrdiff_t decodeUtf8(std::string_view utf8, char32_t* dst);
}  // namespace detail

// A working string that a thread keeps between calls, emptied for the next
// one. Memory that a long text made it take is given back at the next call
// that needs little, so one large conversion does not keep its buffers for
// the life of the thread.
template <class S>
S& freshScratch(S& s, std::size_t need) {
  constexpr std::size_t kKept = std::size_t{1} << 14;
  if (s.capacity() > kKept && need <= kKept) S().swap(s);
  s.clear();
  return s;
}

inline std::string utf32BufferToUtf8(std::u32string const& buffer) {
  if (buffer.empty()) return std::string();
  return detail::utf32ToUtf8(buffer);
}

}  // namespace UnicodeConvert
