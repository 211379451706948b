#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "tinylog/tinylog.h"

namespace KanaProc::untimed {

std::u32string const& decodeScratch(std::string_view utf8) {
  thread_local std::u32string text;
  text.clear();
  UnicodeConvert::detail::appendUtf8AsUtf32(utf8, text);
  return text;
}

void appendKana(std::u32string_view text, bool katakana, ToKana append, std::u32string& out) {
  if (text.empty())
    VLOG_DEBUG("Input is empty");
  else
    append(text, katakana, out);
}

void appendKanaUtf8(std::string_view utf8, bool katakana, ToKana append, std::string& out) {
  thread_local std::u32string kana;
  kana.clear();
  appendKana(decodeScratch(utf8), katakana, append, kana);
  UnicodeConvert::detail::appendUtf32AsUtf8(kana, out);
}

}  // namespace KanaProc::untimed
