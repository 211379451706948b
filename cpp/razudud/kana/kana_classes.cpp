/*
 * Answers which script or punctuation class a code point belongs to, and shifts kana between
 * hiragana and katakana. The class tests are range checks, apart from the small kana, which are
 * looked up in a joined table built on first use. The string conversions decode UTF-8, map each
 * code point by itself and encode the result.
 */
#include "razudud/kana/kana_classes.h"

#include "metrics/metrics.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/unicode/utf32_buffer.h"
#include "razudud/unicode/unicode_convert.h"

namespace KanaProc {

namespace {

using ranges::inRange;

// Both small-kana tables joined once: the union is the same on every call.
KanaTable const& smallKanaUnion() {
  // Joined on the first call because the source tables are globals of another file and may still
  // be empty during static initialization; a call made that early would keep the incomplete union
  // for good.
  static const KanaTable table = mergeKanaTables(katakanaSmallRomajiTable, hiraganaSmallRomajiTable);
  return table;
}

template <char32_t (*Map)(char32_t)>
std::string mapEachCodePoint(std::string const& utf8) {
  std::u32string text = UnicodeConvert::toUTF32(utf8);
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) out.push_back(Map(c));
  return UnicodeConvert::utf32BufferToUtf8(out);
}

}  // namespace

bool isJCommonKanji(char32_t c) {
  VELRA_TIMED();
  return inRange(c, 0x4E00, 0x9FBF);
}

bool isJRareKanji(char32_t c) {
  VELRA_TIMED();
  return inRange(c, 0x3400, 0x4DBF);
}

bool isJKanji(char32_t c) {
  VELRA_TIMED();
  return isJCommonKanji(c) || isJRareKanji(c);
}

bool isJKatakana(char32_t c) {
  VELRA_TIMED();
  return ranges::katakana(c);
}

bool isJHiragana(char32_t c) {
  VELRA_TIMED();
  return ranges::hiragana(c);
}

bool isJPunctuation(char32_t c) {
  VELRA_TIMED();
  return ranges::japanesePunctuation(c);
}

bool isLatinPunctuation(char32_t c) {
  VELRA_TIMED();
  return ranges::latinPunctuation(c);
}

bool isCyrillic(char32_t c) {
  VELRA_TIMED();
  return inRange(c, 0x0400, 0x04FF);
}

// For example q (0x71) folds to 0x51 and passes, while é (0xE9) becomes 0xC9 and fails, as do the
// macron vowels.
bool isLatin(char32_t c) {
  VELRA_TIMED();
  // Clearing 0x20 folds a..z onto A..Z; only ASCII letters land in range.
  return inRange(c & ~char32_t{0x20}, 0x41, 0x5A);
}

bool isKomoji(char32_t c) {
  VELRA_TIMED();
  return smallKanaUnion().count(std::u32string(1, c)) != 0;
}

// The two blocks run in parallel 0x60 apart: カ (0x30AB) becomes か (0x304B). The long vowel mark ー
// (0x30FC) lies past the range and stays as it is.
char32_t katakanaToHiragana(char32_t c) { return inRange(c, 0x30A1, 0x30F6) ? c - 0x60 : c; }

char32_t hiraganaToKatakana(char32_t c) { return inRange(c, 0x3041, 0x3096) ? c + 0x60 : c; }

std::string katakanaToHiragana(std::string const& utf8) {
  // The cast picks the code point overload; the bare name also means the string overload and could
  // not be a template argument.
  return mapEachCodePoint<static_cast<char32_t (*)(char32_t)>(katakanaToHiragana)>(utf8);
}

std::string hiraganaToKatakana(std::string const& utf8) {
  return mapEachCodePoint<static_cast<char32_t (*)(char32_t)>(hiraganaToKatakana)>(utf8);
}

}  // namespace KanaProc
