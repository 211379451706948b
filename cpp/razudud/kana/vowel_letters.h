// The five vowels in every script the converters write: Latin, macron
// vowels, full-size kana and Polivanov Cyrillic, as one table of data.
#pragma once

#include <array>

namespace KanaProc::vowels {

struct Vowel {
  char32_t latin;
  char32_t macron;
  char32_t upperMacron;
  char32_t hiragana;
  char32_t katakana;
  char32_t cyrillic;
};

inline constexpr Vowel kVowels[] = {
    {U'a', U'ā', U'Ā', U'あ', U'ア', U'а'},
    {U'i', U'ī', U'Ī', U'い', U'イ', U'и'},
    {U'u', U'ū', U'Ū', U'う', U'ウ', U'у'},
    {U'e', U'ē', U'Ē', U'え', U'エ', U'э'},
    {U'o', U'ō', U'Ō', U'お', U'オ', U'о'},
};

// The row whose `field` is c, or null.
template <char32_t Vowel::*field>
constexpr Vowel const* find(char32_t c) {
  for (auto const& v : kVowels)
    if (v.*field == c) return &v;
  return nullptr;
}

// The macron vowel of each lowercase letter, 0 for consonants: read once
// per character of romaji output, so kept as a direct index.
inline constexpr auto kMacronByLetter = [] {
  std::array<char32_t, 26> table{};
  for (auto const& v : kVowels) table[v.latin - U'a'] = v.macron;
  return table;
}();

// a -> ā; 0 for anything else.
constexpr char32_t macronOf(char32_t latin) {
  return latin >= U'a' && latin <= U'z' ? kMacronByLetter[latin - U'a'] : 0;
}

// ā -> a; 0 for anything else. Read for every character the long-vowel
// rules see, so the range of the macron letters is tested first.
constexpr char32_t plainOfMacron(char32_t macron) {
  if (macron < U'ā' || macron > U'ū') return 0;
  auto v = find<&Vowel::macron>(macron);
  return v ? v->latin : 0;
}

// Ā -> ā; anything else unchanged.
constexpr char32_t lowerMacron(char32_t c) {
  if (c < U'Ā' || c > U'Ū') return c;
  auto v = find<&Vowel::upperMacron>(c);
  return v ? v->macron : c;
}

// あ or ア -> a; 0 for anything else, small kana included.
constexpr char32_t latinOfFullVowel(char32_t kana) {
  auto v = find<&Vowel::hiragana>(kana);
  if (!v) v = find<&Vowel::katakana>(kana);
  return v ? v->latin : 0;
}

// a or A -> а; 0 for anything else.
constexpr char32_t cyrillicOfLatin(char32_t latin) {
  auto v = find<&Vowel::latin>(latin >= U'A' && latin <= U'Z' ? latin + (U'a' - U'A') : latin);
  return v ? v->cyrillic : 0;
}

}  // namespace KanaProc::vowels
