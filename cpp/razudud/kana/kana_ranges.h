// Untimed forms of the code-point classes, for the inner loops of the
// converters; the exported, timed predicates are built on them.
#pragma once

namespace KanaProc::ranges {

constexpr bool inRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

constexpr bool hiragana(char32_t c) { return inRange(c, 0x3040, 0x309F); }
constexpr bool katakana(char32_t c) { return inRange(c, 0x30A0, 0x30FF); }
constexpr bool kana(char32_t c) { return inRange(c, 0x3040, 0x30FF); }
constexpr bool japanesePunctuation(char32_t c) { return inRange(c, 0x3000, 0x303F); }
constexpr bool latinPunctuation(char32_t c) {
  return inRange(c, 0x20, 0x2F) || inRange(c, 0x3A, 0x40) || inRange(c, 0x5B, 0x60) ||
         inRange(c, 0x7B, 0x7E) || inRange(c, 0x2000, 0x206F);
}
constexpr bool punctuation(char32_t c) { return japanesePunctuation(c) || latinPunctuation(c); }

// The kana block that the dense lookup tables of the converters cover.
constexpr char32_t kKanaFirst = 0x3040;
constexpr unsigned kKanaCount = 0x30FF - 0x3040 + 1;
constexpr unsigned kanaIndex(char32_t c) { return static_cast<unsigned>(c - kKanaFirst); }

}  // namespace KanaProc::ranges
