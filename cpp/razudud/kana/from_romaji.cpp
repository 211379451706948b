#include "metrics/metrics.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

// The longest romaji of any table ("n'ya").
constexpr std::size_t kMaxRomajiLength = 4;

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

// Left to right, each romaji of the table found at a position is replaced by
// its kana. No romaji of one table is a prefix of another, so the first
// length that matches is the only one.
std::u32string replaceByValue(std::u32string const& text, KanaTable const& byRomaji) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    for (std::size_t len = 1; len <= kMaxRomajiLength && i + len <= text.size(); ++len) {
      auto it = byRomaji.find(text.substr(i, len));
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
std::u32string takeApostropheN(std::u32string text, char32_t n) {
  static constexpr std::u32string_view kAfter = U"aeiouy";
  for (std::size_t l = 0; l + 2 < text.size(); ++l) {
    if (text[l] == U'n' && text[l + 1] == U'\'' && kAfter.find(text[l + 2]) != kAfter.npos)
      text.replace(l, 2, 1, n);
  }
  return text;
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
  s = takeApostropheN(std::move(s), katakana ? U'ン' : U'ん');
  s = replaceByValue(s, maps.youon);
  s = replaceByValue(s, maps.syllables);
  for (char32_t& c : s) {
    auto it = maps.vowels.find(std::u32string(1, c));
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
