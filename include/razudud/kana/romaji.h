// Kana to Hepburn romaji and back. Each maximal run of kana passes through
// contracted sounds, single kana with the syllabic-n rule, small tsu and long
// vowels; every other character is copied unchanged.
#pragma once

#include <string>
#include <string_view>

#include "razudud/kana/kana_types.h"
#include "velra_export.h"

namespace KanaProc {

// Throw std::invalid_argument for any system other than Hepburn.
VELRA_API std::u32string toRomaji(std::u32string const& text, RomanizationType type);
VELRA_API std::string toRomaji(std::string const& utf8, RomanizationType type);
// NUL-terminated; a null pointer throws std::logic_error.
VELRA_API std::u32string toRomaji(char32_t const* text, RomanizationType type);

// The stages of toRomaji, on their own.
VELRA_API std::u32string handleYouonRomaji(std::u32string const& text);
VELRA_API std::u32string addSokuonToRomajiKiriji(std::u32string_view text);
VELRA_API std::u32string addChouonHepburn(std::u32string const& text);

// Whether the Hepburn romanisation of the one code point ends in that vowel.
VELRA_API bool isEndsWithA(char32_t c);
VELRA_API bool isEndsWithI(char32_t c);
VELRA_API bool isEndsWithU(char32_t c);
VELRA_API bool isEndsWithE(char32_t c);
VELRA_API bool isEndsWithO(char32_t c);

// Hepburn romaji to hiragana, or katakana for Katakana; letters that spell
// nothing stay as lowercase letters.
VELRA_API std::u32string fromRomaji(std::u32string const& text, KanaType type);
VELRA_API std::string fromRomaji(std::string const& utf8, KanaType type);

}  // namespace KanaProc
