#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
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
  switch (c) {
    case U'Ā': return U'ā';
    case U'Ē': return U'ē';
    case U'Ī': return U'ī';
    case U'Ō': return U'ō';
    case U'Ū': return U'ū';
    default: return c;
  }
}

// Left to right, each romaji of a syllable or pair table found at a position
// is replaced by its kana. No romaji of one table is a prefix of another, so
// the first length that matches is the only one.
std::u32string replaceByValue(std::u32string const& text, RomajiMap const& byRomaji) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    bool letter = text[i] >= U'a' && text[i] <= U'z';
    for (std::size_t len = kShortestPair; letter && len <= kLongestRomaji && i + len <= text.size(); ++len) {
      auto it = byRomaji.find(std::u32string_view(text).substr(i, len));
      if (it == byRomaji.end()) continue;
      out += it->second;
      i += len;
      matched = true;
      break;
    }
    if (!matched) out.push_back(text[i++]);
  }
  return out;
}

// n' before a vowel or y is the syllabic n; the apostrophe goes with it.
std::u32string takeApostropheN(std::u32string const& text, char32_t n) {
  static constexpr std::u32string_view kAfter = U"aeiouy";
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'n' && i + 2 < text.size() && text[i + 1] == U'\'' &&
        kAfter.find(text[i + 2]) != kAfter.npos) {
      out.push_back(n);
      ++i;  // the apostrophe
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::u32string fromRomaji(std::u32string const& text, KanaType type) {
  VELRA_TIMED();
  if (text.empty()) {
    VLOG_DEBUG("Input is empty");
    return std::u32string();
  }
  bool katakana = type == Katakana;
  RomajiToKana const& maps = romajiToKana(katakana);
  auto chouon = katakana ? addChouonKatakana : addChouonHiragana;

  std::u32string s;
  s.reserve(text.size());
  for (char32_t c : text) s.push_back(foldCase(c));
  s = chouon(s);
  s = takeApostropheN(s, katakana ? U'ン' : U'ん');
  s = replaceByValue(s, maps.youon);
  s = replaceByValue(s, maps.syllables);
  for (char32_t& c : s) {
    auto it = maps.vowels.find(std::u32string_view(&c, 1));
    if (it != maps.vowels.end()) c = it->second[0];
  }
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
