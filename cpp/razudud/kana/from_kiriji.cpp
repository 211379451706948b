#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/kiriji_tables.h"
#include "razudud/kana/value_scan.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

// Pair and syllable values are two or three letters (кя, дзя, нъя).
constexpr std::size_t kShortestValue = 2;
constexpr std::size_t kLongestValue = 3;

char32_t foldCase(char32_t c) {
  if (c >= U'А' && c <= U'Я') return c + (U'а' - U'А');
  return c == U'Ё' ? U'ё' : c;
}

bool isLowerCyrillic(char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ё'; }

}  // namespace

std::u32string fromKiriji(std::u32string const& text, KanaType type) {
  VELRA_TIMED();
  if (text.empty()) {
    VLOG_DEBUG("Input is empty");
    return std::u32string();
  }
  bool katakana = type == Katakana;
  KanaToText const& maps = kirijiToKana(katakana);

  std::u32string s;
  s.reserve(text.size());
  for (char32_t c : text) s.push_back(foldCase(c));
  s = joinSyllabicN(s, U'н', U'ъ', U"аиуэо", katakana ? U'ン' : U'ん');
  s = replaceByValue(s, maps.youon, kShortestValue, kLongestValue, isLowerCyrillic);
  s = replaceByValue(s, maps.syllables, kShortestValue, kLongestValue, isLowerCyrillic);
  replaceSingles(s, maps.vowels);
  if (katakana) return addChouonKatakana(addSokuonToKatakana(s));
  return addChouonHiragana(addSokuonToHiragana(s));
}

std::string fromKiriji(std::string const& utf8, KanaType type) {
  VELRA_TIMED();
  std::string out = UnicodeConvert::detail::utf32ToUtf8(fromKiriji(UnicodeConvert::toUTF32(utf8), type));
  VLOG_DEBUG("Transliterate from kiriji to '{}':\n'{}'\n'{}'\n", type == Katakana ? "katakana" : "hiragana",
             utf8, out);
  return out;
}

}  // namespace KanaProc
