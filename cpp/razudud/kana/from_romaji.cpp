#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/kana/value_scan.h"
#include "razudud/kana/vowel_letters.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

// Every romaji of the tables is two to four lowercase letters ("n'ya" holds
// an apostrophe), apart from the single vowels and n.
constexpr std::size_t kShortestPair = 2;
constexpr std::size_t kLongestRomaji = 4;

char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  return vowels::lowerMacron(c);
}

bool isLowerLatin(char32_t c) { return c >= U'a' && c <= U'z'; }

}  // namespace

std::u32string fromRomaji(std::u32string const& text, KanaType type) {
  VELRA_TIMED();
  if (text.empty()) {
    VLOG_DEBUG("Input is empty");
    return std::u32string();
  }
  bool katakana = type == Katakana;
  KanaToText const& maps = romajiToKana(katakana);
  auto chouon = katakana ? addChouonKatakana : addChouonHiragana;

  std::u32string s;
  s.reserve(text.size());
  for (char32_t c : text) s.push_back(foldCase(c));
  s = chouon(s);
  s = joinSyllabicN(s, U'n', U'\'', U"aeiouy", katakana ? U'ン' : U'ん');
  s = replaceByValue(s, maps.youon, kShortestPair, kLongestRomaji, isLowerLatin);
  s = replaceByValue(s, maps.syllables, kShortestPair, kLongestRomaji, isLowerLatin);
  replaceSingles(s, maps.vowels);
  s = chouon(s);
  s = katakana ? addSokuonToKatakana(s) : addSokuonToHiragana(s);
  return replaceIrregularChouon(s);
}

std::string fromRomaji(std::string const& utf8, KanaType type) {
  VELRA_TIMED();
  std::u32string kana = fromRomaji(UnicodeConvert::toUTF32(utf8), type);
  std::string out = kana.empty() ? std::string() : UnicodeConvert::detail::utf32ToUtf8(kana);
  VLOG_DEBUG("Transliterate from romaji to '{}':\n'{}'\n'{}'\n",
             static_cast<int>(type) != 0 ? "katakana" : "hiragana", utf8, out);
  return out;
}

}  // namespace KanaProc
