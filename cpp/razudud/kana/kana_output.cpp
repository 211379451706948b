#include "razudud/kana/kana_output.h"

#include <algorithm>
#include <unordered_set>

#include "metrics/metrics.h"
#include "razudud/kana/irregular_chouon_words.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/romaji.h"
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
  if (isEndsWithA(prev)) return U'あ';
  if (isEndsWithI(prev) || isEndsWithE(prev)) return U'い';
  if (isEndsWithU(prev) || isEndsWithO(prev)) return U'う';
  return 0;
}

// Turns `from` into `to` wherever the character before it, as rewritten so
// far, ends in the vowel; the rewritten `to` chains.
void rewriteAfterVowel(std::u32string& text, char32_t from, char32_t to, bool (*endsWith)(char32_t)) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == from && endsWith(text[i - 1])) text[i] = to;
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

std::u32string addSokuon(std::u32string const& text, bool (*isScript)(char32_t), char32_t tsu) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool beforeKana = i + 1 < text.size() && isScript(text[i + 1]);
    bool small = beforeKana && (isSokuonConsonant(text[i]) || doublesBefore(text[i], text[i + 1]));
    out.push_back(small ? tsu : text[i]);
  }
  return out;
}

}  // namespace

std::u32string addChouonHiragana(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size() * 2);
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
  return replaceIrregularChouon(out);
}

std::u32string addChouonKatakana(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size() * 2);
  for (char32_t c : text) {
    if (char32_t plain = vowels::plainOfMacron(c)) {
      out.push_back(plain);
      out.push_back(U'ー');
    } else {
      out.push_back(c == U':' ? U'ー' : c);
    }
  }
  return out;
}

std::u32string replaceIrregularChouon(std::u32string const& text) {
  VELRA_TIMED();
  if (text.empty()) return text;
  std::u32string candidate = text;
  rewriteAfterVowel(candidate, U'い', U'え', isEndsWithE);
  if (eeWords().count(candidate)) return candidate;
  rewriteAfterVowel(candidate, U'う', U'お', isEndsWithO);
  if (ooWords().count(candidate)) return candidate;
  return text;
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
