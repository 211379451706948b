// Random kana strings for reading drills: hiragana then katakana syllables,
// or hiragana syllables given back in romaji or in Cyrillic.
#pragma once

#include <string>

#include "velra_export.h"

namespace KanaProc {

// The longest drill a call makes, far above any real drill: a larger count
// would only exhaust memory. The generators throw std::out_of_range above it.
inline constexpr unsigned int kMaxDrillSyllables = 1000000;

// `count` syllables, the first count x hiraganaShare of them hiragana and the
// rest katakana, never the same syllable twice in a row. "" for a count of
// 0 or a share outside 0..1 (or not a number).
VELRA_API std::string generateKanaString(unsigned int count, float hiraganaShare);
// Kept for hosts that call it; returns "" whatever its arguments.
VELRA_API std::string generateKanaString(unsigned int count, float hiraganaShare, float unused);
// `count` hiragana syllables in Hepburn romaji, and in Cyrillic.
VELRA_API std::string generateRomajiString(unsigned int count);
VELRA_API std::string generateKirijiString(unsigned int count);

}  // namespace KanaProc
