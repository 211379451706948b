/*
 * Decodes UTF-8 into a per-thread buffer, runs the caller's converter on it and encodes the kana
 * back to UTF-8. The converter must not call decodeScratch while it still reads its input, which
 * is a view into that buffer.
 */
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "tinylog/tinylog.h"

namespace KanaProc::untimed {

std::u32string_view decodeScratch(std::string_view utf8) {
  // Kept at its largest size: nothing is cleared before it is written.
  thread_local std::u32string text;
  if (text.size() > utf8.size() && text.capacity() > (1u << 14)) UnicodeConvert::freshScratch(text, utf8.size());
  // A code point takes at least one byte, so the byte count is room enough.
  if (text.size() < utf8.size()) text.resize(utf8.size());
  std::ptrdiff_t n = UnicodeConvert::detail::decodeUtf8(utf8, text.data());
  return std::u32string_view(text.data(), n < 0 ? 0 : static_cast<std::size_t>(n));
}

void appendKana(std::u32string_view text, bool katakana, ToKana append, std::u32string& out) {
  if (text.empty())
    VLOG_DEBUG("Input is empty");
  else
    append(text, katakana, out);
}

void appendKanaUtf8(std::string_view utf8, bool katakana, ToKana append, std::string& out) {
  thread_local std::u32string kana;
  UnicodeConvert::freshScratch(kana, utf8.size() * 2);
  appendKana(decodeScratch(utf8), katakana, append, kana);
  UnicodeConvert::detail::appendUtf32AsUtf8(kana, out);
}

}  // namespace KanaProc::untimed
