/*
 * Turns Cyrillic text into the kana of one script through a fixed chain of rewrites: fold the
 * case, mark off a syllabic n, look up pairs, then syllables, then single letters, and last add
 * small tsu and long vowels. The entry points for UTF-32 and UTF-8 pass that chain as a function
 * to the shared appendKana routines.
 */
#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/kiriji_tables.h"
#include "razudud/kana/text_forms.h"
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "razudud/kana/value_scan.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

// Pair and syllable values are two or three letters (кя, дзя, нъя).
constexpr std::size_t kShortestValue = 2;
constexpr std::size_t kLongestValue = 3;

// Ё lies outside the block А..Я and needs its own case; other characters pass unchanged. The table
// values are lowercase, so an unfolded К would find nothing.
char32_t foldCase(char32_t c) {
  if (c >= U'А' && c <= U'Я') return c + (U'а' - U'А');
  return c == U'Ё' ? U'ё' : c;
}

bool isLowerCyrillic(char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ё'; }

}  // namespace

namespace untimed {

void appendFromKiriji(std::u32string_view text, bool katakana, std::u32string& out) {
  KanaToText const& maps = kirijiToKana(katakana);
  // Two working strings, each step reading one and writing the other.
  thread_local std::u32string a, b;
  UnicodeConvert::freshScratch(b, text.size() * 2);
  UnicodeConvert::freshScratch(a, text.size() * 2);
  for (char32_t c : text) a.push_back(foldCase(c));
  b.clear();
  // The vowel list leaves out я, ю and ё because the pair table holds нъя, нъю and нъё whole.
  appendJoinedSyllabicN(a, U'н', U'ъ', U"аиуэо", katakana ? U'ン' : U'ん', b);
  a.clear();
  appendByValue(b, maps.youon, kShortestValue, kLongestValue, isLowerCyrillic, a);
  b.clear();
  appendByValue(a, maps.syllables, kShortestValue, kLongestValue, isLowerCyrillic, b);
  // Must run before the small tsu step: н is also a sokuon consonant, so a single н still standing
  // before な would become っ instead of ん.
  replaceSingles(b, maps.vowels);
  a.clear();
  // Needs the kana already in place, as a consonant changes only before one: кка is кか by now and
  // becomes っか.
  appendSokuonMarks(b, katakana, a);
  if (katakana)
    appendChouonKatakanaMarks(a, out);
  else
    appendChouonHiragana(a, out);
}

}  // namespace untimed

std::u32string fromKiriji(std::u32string const& text, KanaType type) {
  VELRA_TIMED();
  std::u32string out;
  untimed::appendKana(text, type == Katakana, untimed::appendFromKiriji, out);
  return out;
}

void utf8::fromKiriji(std::string_view utf8, KanaType type, std::string& out) {
  VELRA_TIMED_AS("fromKiriji");
  // The caller's string may already hold text; the offset keeps that out of the log line.
  std::size_t start = out.size();
  untimed::appendKanaUtf8(utf8, type == Katakana, untimed::appendFromKiriji, out);
  VLOG_DEBUG("Transliterate from kiriji to '{}':\n'{}'\n'{}'\n", type == Katakana ? "katakana" : "hiragana",
             utf8, std::string_view(out).substr(start));
}

std::string fromKiriji(std::string const& utf8, KanaType type) {
  std::string out;
  utf8::fromKiriji(utf8, type, out);
  return out;
}

}  // namespace KanaProc
