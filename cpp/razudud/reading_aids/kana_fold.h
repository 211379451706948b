// Kana-insensitive comparison for furigana: katakana fold to hiragana, so a
// written お matches the オ of a katakana reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Razudud {

// The whole hiragana and katakana blocks, marks included.
bool isFuriganaKana(char32_t c);

char32_t foldKana(char32_t c);

bool kanaInsensitiveEqual(std::u32string_view a, std::u32string_view b);

// First kana-insensitive occurrence of needle at or after start, or npos.
// An empty needle is found at start.
std::size_t findKanaInsensitive(std::u32string_view haystack, std::u32string_view needle,
                                std::size_t start);

}  // namespace Razudud
