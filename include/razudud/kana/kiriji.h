// Kana to Cyrillic after the Polivanov system ("kiriji") and back. Long vowels
// are a colon after the vowel; ъ separates н from a following vowel.
#pragma once

#include <string>

#include "razudud/kana/kana_types.h"
#include "velra_export.h"

namespace KanaProc {

VELRA_API std::u32string toKiriji(std::u32string const& text);
VELRA_API std::string toKiriji(std::string const& utf8);
// NUL-terminated; a null pointer throws std::logic_error.
VELRA_API std::u32string toKiriji(char32_t const* text);

// The stages of toKiriji, on their own.
VELRA_API std::u32string handleYouonKiriji(std::u32string const& text);
VELRA_API std::u32string addChouonPolivanov(std::u32string const& text);

// Cyrillic, upper or lower case, to hiragana, or katakana for Katakana.
VELRA_API std::u32string fromKiriji(std::u32string const& text, KanaType type);
VELRA_API std::string fromKiriji(std::string const& utf8, KanaType type);

}  // namespace KanaProc
