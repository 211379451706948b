// UnicodeConvert: strict conversions between UTF-8, UTF-16 and UTF-32.
// Any ill-formed input makes the whole result empty; nothing is replaced or skipped.
#pragma once

#include <string>
#include <string_view>

#include "velra_export.h"

namespace UnicodeConvert {

namespace detail {
// Each sets *ok (when given) to true on entry and to false at the first
// error, and then returns an empty result.
VELRA_API std::u32string utf8ToUtf32(std::string_view utf8, bool* ok = nullptr);
VELRA_API std::string utf32ToUtf8(std::u32string const& text, bool* ok = nullptr);
VELRA_API std::u32string utf16ToUtf32(std::u16string_view units, bool* ok = nullptr);
VELRA_API std::u16string utf32ToUtf16(std::u32string const& text, bool* ok = nullptr);
}  // namespace detail

// Timed plain forms: the converted text, or an empty one when the input is
// ill-formed.
VELRA_API std::u32string toUTF32(std::string const& utf8);
VELRA_API std::string fromUTF32(std::u32string const& text);
// Returns UTF-8, the same bytes as fromUTF32: callers rely on that.
VELRA_API std::string toUTF16(std::u32string const& text);

}  // namespace UnicodeConvert
