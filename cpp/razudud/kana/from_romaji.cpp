/*
 * Turns romaji into the kana of one script by a chain of rewrites over two per-thread strings, in
 * which Latin letters give way to kana step by step. Long vowels are handled on both sides of the
 * table lookups, and the irregular spellings are checked on the finished text. The public forms
 * differ only in encoding and in whether they append or return.
 */
#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/kana/text_forms.h"
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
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

namespace untimed {

void appendFromRomaji(std::u32string_view text, bool katakana, std::u32string& out) {
  KanaToText const& maps = romajiToKana(katakana);
  auto chouon = katakana ? appendChouonKatakanaMarks : appendChouonHiragana;
  // Two working strings, each step reading one and writing the other.
  thread_local std::u32string a, b;
  UnicodeConvert::freshScratch(b, text.size() * 2);
  UnicodeConvert::freshScratch(a, text.size() * 2);
  for (char32_t c : text) a.push_back(foldCase(c));
  b.clear();
  // Splits macron vowels before the lookups, which accept only a to z: for hiragana kō becomes ko:
  // here, for katakana koー.
  chouon(a, b);
  a.clear();
  // The letter list includes y because the apostrophe of n'ya is no letter to isLowerLatin, so the
  // pair lookup cannot be left to match it.
  appendJoinedSyllabicN(b, U'n', U'\'', U"aeiouy", katakana ? U'ン' : U'ん', a);
  b.clear();
  appendByValue(a, maps.youon, kShortestPair, kLongestRomaji, isLowerLatin, b);
  a.clear();
  appendByValue(b, maps.syllables, kShortestPair, kLongestRomaji, isLowerLatin, a);
  replaceSingles(a, maps.vowels);
  b.clear();
  // The colon left by the first pass now follows a kana whose vowel decides the lengthening: こ:
  // becomes こう. Katakana has its ー already.
  chouon(a, b);
  a.clear();
  // Runs after the single letters, so that a leftover n is ん by now and not taken for a doubled
  // consonant. Both tち and cち become っち.
  appendSokuonMarks(b, katakana, a);
  // The word lists match the whole text, and the check inside the hiragana chouon step ran before
  // any small tsu was written, so words containing っ can match only here.
  appendIrregularChouon(a, out);
}

}  // namespace untimed

std::u32string fromRomaji(std::u32string const& text, KanaType type) {
  VELRA_TIMED();
  std::u32string out;
  untimed::appendKana(text, type == Katakana, untimed::appendFromRomaji, out);
  return out;
}

void utf8::fromRomaji(std::string_view utf8, KanaType type, std::string& out) {
  VELRA_TIMED_AS("fromRomaji");
  std::size_t start = out.size();
  untimed::appendKanaUtf8(utf8, type == Katakana, untimed::appendFromRomaji, out);
  VLOG_DEBUG("Transliterate from romaji to '{}':\n'{}'\n'{}'\n",
             static_cast<int>(type) != 0 ? "katakana" : "hiragana", utf8, std::string_view(out).substr(start));
}

std::string fromRomaji(std::string const& utf8, KanaType type) {
  std::string out;
  utf8::fromRomaji(utf8, type, out);
  return out;
}

}  // namespace KanaProc
