#include <stdexcept>

#include "metrics/metrics.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

constexpr char32_t kSmallTsuHiragana = U'っ';
constexpr char32_t kSmallTsuKatakana = U'ッ';
constexpr char32_t kLongMark = U'ー';

// The joined tables of both scripts laid out over the kana block, so that a
// run is converted with array reads. Built once; the unions are the same for
// every run.
class RomajiIndex {
 public:
  enum Kind : std::uint8_t { kNone, kSyllable, kVowel, kSmall };
  struct Single {
    Kind kind = kNone;
    std::u32string text;
  };

  RomajiIndex() {
    fill(mergeKanaTables(katakanaSmallRomajiTable, hiraganaSmallRomajiTable), kSmall);
    fill(mergeKanaTables(katakanaVowelRomajiTable, hiraganaVowelRomajiTable), kVowel);
    fill(mergeKanaTables(katakanaRomajiTable, hiraganaRomajiTable), kSyllable);
    youonTexts_.emplace_back();
    for (auto const& [key, text] : mergeYouonTables(katakanaYouonRomajiTable, hiraganaYouonRomajiTable)) {
      youonTexts_.push_back(text);
      youon_[ranges::kanaIndex(key.first)][ranges::kanaIndex(key.second)] =
          static_cast<std::uint8_t>(youonTexts_.size() - 1);
    }
  }

  // The syllable table comes first, then the vowels, then the small kana.
  Single const& single(char32_t c) const { return singles_[ranges::kanaIndex(c)]; }

  // The romaji of the pair, or null when it is no key.
  std::u32string const* youon(char32_t first, char32_t second) const {
    if (!ranges::kana(first) || !ranges::kana(second)) return nullptr;
    std::uint8_t slot = youon_[ranges::kanaIndex(first)][ranges::kanaIndex(second)];
    return slot ? &youonTexts_[slot] : nullptr;
  }

 private:
  // Filled from the lowest priority up, so a higher table overwrites.
  void fill(KanaTable const& table, Kind kind) {
    for (auto const& [key, text] : table) singles_[ranges::kanaIndex(key[0])] = Single{kind, text};
  }

  Single singles_[ranges::kKanaCount];
  std::uint8_t youon_[ranges::kKanaCount][ranges::kKanaCount] = {};
  std::vector<std::u32string> youonTexts_;
};

RomajiIndex const& romajiIndex() {
  static const RomajiIndex index;
  return index;
}

char32_t vowelLetterOfFullVowel(char32_t c) {
  switch (c) {
    case U'あ': case U'ア': return U'a';
    case U'い': case U'イ': return U'i';
    case U'う': case U'ウ': return U'u';
    case U'え': case U'エ': return U'e';
    case U'お': case U'オ': return U'o';
    default: return 0;
  }
}

char32_t macronOf(char32_t c) {
  switch (c) {
    case U'a': return U'ā';
    case U'i': return U'ī';
    case U'u': return U'ū';
    case U'e': return U'ē';
    case U'o': return U'ō';
    default: return 0;
  }
}

void appendYouon(std::u32string_view run, RomajiIndex const& index, std::u32string& out) {
  std::size_t start = out.size();
  char32_t prev = 0;
  bool havePrev = false;
  for (char32_t c : run) {
    std::u32string const* pair = havePrev ? index.youon(prev, c) : nullptr;
    if (pair && out.size() > start) {
      out.pop_back();
      out += *pair;
    } else {
      out.push_back(c);
    }
    prev = c;
    havePrev = true;
  }
}

// Single kana by table, with ん before a full-size vowel written n'.
void appendSingleKana(std::u32string_view y, RomajiIndex const& index, std::u32string& out) {
  for (std::size_t p = 0; p < y.size(); ++p) {
    char32_t c = y[p];
    if (!ranges::kana(c)) {
      out.push_back(c);  // letters and punctuation are keys of no table
      continue;
    }
    if (c == U'ん' || c == U'ン') {
      out.push_back(U'n');
      char32_t vowel = p + 1 < y.size() ? vowelLetterOfFullVowel(y[p + 1]) : 0;
      if (vowel) {
        out.push_back(U'\'');
        out.push_back(vowel);
        ++p;
      }
      continue;
    }
    RomajiIndex::Single const& s = index.single(c);
    if (s.kind == RomajiIndex::kNone)
      out.push_back(c);
    else
      out += s.text;
  }
}

// The first letter a small tsu doubles: that of the Hepburn romanisation of
// the character after it, or none.
char32_t sokuonLetter(char32_t next) {
  char32_t first = next;  // a non-kana romanises to itself
  if (ranges::kana(next)) {
    std::u32string r = toRomaji(std::u32string(1, next), Hepburn);
    if (r.empty()) return 0;
    first = r[0];
  }
  if (ranges::punctuation(first)) return 0;
  return first == U'c' ? U't' : first;
}

void appendSokuon(std::u32string_view text, std::u32string& out) {
  VELRA_TIMED_AS("addSokuonToRomajiKiriji");
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c != kSmallTsuHiragana && c != kSmallTsuKatakana) {
      out.push_back(c);
      continue;
    }
    if (i + 1 == text.size()) break;  // a small tsu that ends the text is dropped
    if (char32_t letter = sokuonLetter(text[i + 1])) out.push_back(letter);
  }
}

void appendChouonHepburn(std::u32string_view text, std::u32string& out) {
  std::size_t start = out.size();
  char32_t p = 0;
  for (char32_t c : text) {
    char32_t v = c;
    if (macronOf(c) && c == p)
      v = macronOf(c);
    else if (p == U'o' && (c == U'u' || c == kLongMark))
      v = U'ō';
    else if (c == kLongMark && macronOf(p))
      v = macronOf(p);
    if (out.size() == start || v == c)
      out.push_back(v);
    else
      out.back() = v;
    p = c;
  }
}

// One run of kana through the four stages, appended to `out`.
void appendRunRomaji(std::u32string_view run, RomajiIndex const& index, std::u32string& y,
                     std::u32string& work, std::u32string& out) {
  work.clear();
  appendYouon(run, index, work);
  y.clear();
  appendSingleKana(work, index, y);
  work.clear();
  appendSokuon(y, work);
  appendChouonHepburn(work, out);
}

bool endsWithVowel(char32_t c, char32_t vowel) {
  std::u32string r = toRomaji(std::u32string(1, c), Hepburn);
  return !r.empty() && r.back() == vowel;
}

}  // namespace

std::u32string toRomaji(std::u32string const& text, RomanizationType type) {
  VELRA_TIMED();
  if (type != Hepburn) throw std::invalid_argument("Only Hepburn romanization is supported");
  RomajiIndex const& index = romajiIndex();
  std::u32string result;
  result.reserve(text.size());
  std::u32string y, work;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!ranges::kana(text[i])) {
      result.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && ranges::kana(text[end])) ++end;
    appendRunRomaji(std::u32string_view(text).substr(i, end - i), index, y, work, result);
    i = end;
  }
  return result;
}

std::string toRomaji(std::string const& utf8, RomanizationType type) {
  VELRA_TIMED();
  std::u32string romaji = toRomaji(UnicodeConvert::toUTF32(utf8), type);
  std::string out = romaji.empty() ? std::string() : UnicodeConvert::detail::utf32ToUtf8(romaji);
  VLOG_DEBUG("Transliterate to romaji:\n'{}'\n'{}'\n", utf8, out);
  return out;
}

std::u32string toRomaji(char32_t const* text, RomanizationType type) {
  VELRA_TIMED();
  return toRomaji(std::u32string(text), type);
}

std::u32string handleYouonRomaji(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size());
  appendYouon(text, romajiIndex(), out);
  return out;
}

std::u32string addSokuonToRomajiKiriji(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  appendSokuon(text, out);
  return out;
}

std::u32string addChouonHepburn(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size());
  appendChouonHepburn(text, out);
  return out;
}

bool isEndsWithA(char32_t c) {
  VELRA_TIMED();
  return endsWithVowel(c, U'a');
}

bool isEndsWithI(char32_t c) {
  VELRA_TIMED();
  return endsWithVowel(c, U'i');
}

bool isEndsWithU(char32_t c) {
  VELRA_TIMED();
  return endsWithVowel(c, U'u');
}

bool isEndsWithE(char32_t c) {
  VELRA_TIMED();
  return endsWithVowel(c, U'e');
}

bool isEndsWithO(char32_t c) {
  VELRA_TIMED();
  return endsWithVowel(c, U'o');
}

}  // namespace KanaProc
