// KanaTable and YouonTable: the constant maps of the transliterators, from one
// kana, or from a pair of kana, to romaji or Cyrillic text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace KanaProc {

struct YouonKeyHash {
  std::size_t operator()(std::pair<char32_t, char32_t> const& key) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(key.first) ^
                                    (static_cast<std::uint64_t>(key.second) << 1));
  }
};

using KanaTable = std::unordered_map<std::u32string, std::u32string>;
using YouonTable = std::unordered_map<std::pair<char32_t, char32_t>, std::u32string, YouonKeyHash>;

// A copy of `first` plus every entry of `second` whose key `first` lacks.
KanaTable mergeKanaTables(KanaTable const& first, KanaTable const& second);
YouonTable mergeYouonTables(YouonTable const& first, YouonTable const& second);

// One row of a constant list that fills a table.
struct KanaEntry {
  char32_t kana;
  const char32_t* text;
};
struct YouonEntry {
  char32_t first;
  char32_t second;
  const char32_t* text;
};

template <std::size_t N>
KanaTable makeKanaTable(KanaEntry const (&entries)[N]) {
  KanaTable table;
  for (auto const& e : entries) table.emplace(std::u32string(1, e.kana), e.text);
  return table;
}

template <std::size_t N>
YouonTable makeYouonTable(YouonEntry const (&entries)[N]) {
  YouonTable table;
  for (auto const& e : entries) table.emplace(std::make_pair(e.first, e.second), e.text);
  return table;
}

// Reverse lookups, from romaji or Cyrillic text to the kana of one script,
// searched with views into the text being converted.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u32string_view s) const { return std::hash<std::u32string_view>()(s); }
};
using ReverseTable = std::unordered_map<std::u32string, std::u32string, TextHash, std::equal_to<>>;

struct KanaToText {
  ReverseTable syllables;  // "ka" -> "か"
  ReverseTable youon;      // "kya" -> "きゃ"
  ReverseTable vowels;     // "a" -> "あ", "n" -> "ん"
};

// Where two kana share a value the first listed is the answer. A pair whose
// value a syllable also has is left to the syllable.
template <std::size_t A, std::size_t B, std::size_t C>
KanaToText makeKanaToText(KanaEntry const (&syllables)[A], YouonEntry const (&pairs)[B],
                          KanaEntry const (&vowels)[C]) {
  KanaToText maps;
  for (auto const& e : syllables) maps.syllables.emplace(e.text, std::u32string(1, e.kana));
  for (auto const& e : pairs)
    if (maps.syllables.find(std::u32string_view(e.text)) == maps.syllables.end())
      maps.youon.emplace(e.text, std::u32string{e.first, e.second});
  for (auto const& e : vowels) maps.vowels.emplace(e.text, std::u32string(1, e.kana));
  return maps;
}

}  // namespace KanaProc
