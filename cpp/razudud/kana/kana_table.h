// KanaTable and YouonTable: the constant maps of the transliterators, from one
// kana, or from a pair of kana, to romaji or Cyrillic text.
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace KanaProc
