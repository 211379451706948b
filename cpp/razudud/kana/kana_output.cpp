#include "razudud/kana/kana_output.h"

#include <algorithm>
#include <unordered_set>

#include "metrics/metrics.h"
#include "razudud/kana/irregular_chouon_words.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "razudud/kana/vowel_letters.h"

namespace KanaProc {

namespace {

using WordSet = std::unordered_set<std::u32string>;

WordSet const& eeWords() {
  static const WordSet words(irregularEeWords.begin(), irregularEeWords.end());
  return words;
}

WordSet const& ooWords() {
  static const WordSet words(irregularOoWords.begin(), irregularOoWords.end());
  return words;
}

// The hiragana that lengthens the vowel of `prev`, or 0 when it has none.
char32_t lengtheningKana(char32_t prev) {
  char32_t vowel = untimed::romajiEnds(prev).last;
  if (vowel == U'a') return U'あ';
  if (vowel == U'i' || vowel == U'e') return U'い';
  if (vowel == U'u' || vowel == U'o') return U'う';
  return 0;
}

// Turns `from` into `to` wherever the character before it, as rewritten so
// far, ends in the vowel; the rewritten `to` chains.
void rewriteAfterVowel(std::u32string& text, char32_t from, char32_t to, char32_t vowel) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == from && untimed::endsWith(text[i - 1], vowel)) text[i] = to;
}

// Consonant letters that no kana row starts with in the tables (cha is ち,
// fu is ふ, ji is じ, va is ヴァ, цу is つ): they are a small tsu only doubled,
// that is before the kana that spells the same sound. Elsewhere "fa" or "ca"
// would lose its letter.
struct DoubledOnly {
  char32_t letter;
  std::u32string_view kana;
};
constexpr DoubledOnly kDoubledOnly[] = {
    {U'c', U"ちチ"},     {U'C', U"ちチ"},     {U'f', U"ふフ"},     {U'F', U"ふフ"},
    {U'j', U"じジぢヂ"}, {U'J', U"じジぢヂ"}, {U'v', U"ゔヴ"},     {U'V', U"ゔヴ"},
    {U'ц', U"つツ"},     {U'Ц', U"つツ"},     {U'ф', U"ふフ"},     {U'Ф', U"ふフ"},
};

bool doublesBefore(char32_t letter, char32_t kana) {
  for (auto const& d : kDoubledOnly)
    if (d.letter == letter) return d.kana.find(kana) != d.kana.npos;
  return false;
}

void appendSmallTsu(std::u32string_view text, bool (*isScript)(char32_t), char32_t tsu, std::u32string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool beforeKana = i + 1 < text.size() && isScript(text[i + 1]);
    bool small = beforeKana && (isSokuonConsonant(text[i]) || doublesBefore(text[i], text[i + 1]));
    out.push_back(small ? tsu : text[i]);
  }
}

std::u32string addSokuon(std::u32string const& text, bool (*isScript)(char32_t), char32_t tsu) {
  std::u32string out;
  out.reserve(text.size());
  appendSmallTsu(text, isScript, tsu, out);
  return out;
}

void appendChouonKatakana(std::u32string_view text, std::u32string& out) {
  for (char32_t c : text) {
    if (char32_t plain = vowels::plainOfMacron(c)) {
      out.push_back(plain);
      out.push_back(U'ー');
    } else {
      out.push_back(c == U':' ? U'ー' : c);
    }
  }
}

// The colons and macron vowels of addChouonHiragana, before the word lists.
void appendHiraganaLongVowels(std::u32string_view text, std::u32string& out) {
  bool havePrev = false;
  char32_t prev = 0;
  for (char32_t c : text) {
    if (char32_t plain = vowels::plainOfMacron(c)) {
      out.push_back(plain);
      out.push_back(U':');
    } else if (c == U':' && havePrev) {
      char32_t kana = lengtheningKana(prev);
      out.push_back(kana ? kana : c);
    } else {
      out.push_back(c);
    }
    prev = c;
    havePrev = true;
  }
}

}  // namespace

namespace untimed {

void appendIrregularChouon(std::u32string_view text, std::u32string& out) {
  thread_local std::u32string candidate;
  UnicodeConvert::freshScratch(candidate, text.size()).assign(text);
  bool listed = false;
  if (!candidate.empty()) {
    rewriteAfterVowel(candidate, U'い', U'え', U'e');
    listed = eeWords().count(candidate) != 0;
    if (!listed) {
      rewriteAfterVowel(candidate, U'う', U'お', U'o');
      listed = ooWords().count(candidate) != 0;
    }
  }
  if (listed)
    out.append(candidate);
  else
    out.append(text);
}

void appendChouonHiragana(std::u32string_view text, std::u32string& out) {
  thread_local std::u32string marked;
  UnicodeConvert::freshScratch(marked, text.size() * 2);
  appendHiraganaLongVowels(text, marked);
  appendIrregularChouon(marked, out);
}

void appendChouonKatakanaMarks(std::u32string_view text, std::u32string& out) { appendChouonKatakana(text, out); }

void appendSokuonMarks(std::u32string_view text, bool katakana, std::u32string& out) {
  if (katakana)
    appendSmallTsu(text, ranges::katakana, U'ッ', out);
  else
    appendSmallTsu(text, ranges::hiragana, U'っ', out);
}

}  // namespace untimed

std::u32string addChouonHiragana(std::u32string const& text) {
  std::u32string marked;
  marked.reserve(text.size() * 2);
  appendHiraganaLongVowels(text, marked);
  return replaceIrregularChouon(marked);
}

std::u32string addChouonKatakana(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size() * 2);
  appendChouonKatakana(text, out);
  return out;
}

std::u32string replaceIrregularChouon(std::u32string const& text) {
  VELRA_TIMED();
  std::u32string out;
  untimed::appendIrregularChouon(text, out);
  return out;
}

std::u32string addSokuonToHiragana(std::u32string const& text) {
  return addSokuon(text, ranges::hiragana, U'っ');
}

std::u32string addSokuonToKatakana(std::u32string const& text) {
  return addSokuon(text, ranges::katakana, U'ッ');
}

bool isSokuonConsonant(char32_t c) {
  return std::find(std::begin(sokuonConsonants), std::end(sokuonConsonants), c) !=
         std::end(sokuonConsonants);
}

}  // namespace KanaProc
