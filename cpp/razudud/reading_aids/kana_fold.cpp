/*
 * Compares text with katakana and hiragana taken as equal, by folding both sides to hiragana one
 * character at a time. Equality and search share equalAt(), which checks no bounds, so both settle
 * the lengths before calling it.
 */
#include "razudud/reading_aids/kana_fold.h"

#include "razudud/kana/kana_classes.h"
#include "razudud/kana/kana_ranges.h"

namespace Razudud {

// The untimed class tests: the reading aids open no timing site.
bool isFuriganaKana(char32_t c) { return KanaProc::ranges::kana(c); }

char32_t foldKana(char32_t c) { return KanaProc::ranges::katakana(c) ? KanaProc::katakanaToHiragana(c) : c; }

namespace {

bool equalAt(std::u32string_view haystack, std::size_t pos, std::u32string_view needle) {
  for (std::size_t i = 0; i < needle.size(); ++i)
    if (foldKana(haystack[pos + i]) != foldKana(needle[i])) return false;
  return true;
}

}  // namespace

bool kanaInsensitiveEqual(std::u32string_view a, std::u32string_view b) {
  return a.size() == b.size() && equalAt(a, 0, b);
}

std::size_t findKanaInsensitive(std::u32string_view haystack, std::u32string_view needle,
                                std::size_t start) {
  if (needle.empty()) return start;
  // The size test must come first, as the unsigned subtraction would wrap for a needle longer than
  // the haystack. The second test also covers a start past the end.
  if (haystack.size() < needle.size() || haystack.size() - needle.size() < start)
    return std::u32string_view::npos;
  for (std::size_t pos = start; pos + needle.size() <= haystack.size(); ++pos)
    if (equalAt(haystack, pos, needle)) return pos;
  return std::u32string_view::npos;
}

}  // namespace Razudud
