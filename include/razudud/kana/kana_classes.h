// Japanese character classes of single code points, and conversion between
// hiragana and katakana. All classes are fixed ranges except isKomoji.
#pragma once

#include <string>

#include "velra_export.h"

namespace KanaProc {

VELRA_API bool isJCommonKanji(char32_t c);      // U+4E00..U+9FBF
VELRA_API bool isJRareKanji(char32_t c);        // U+3400..U+4DBF
VELRA_API bool isJKanji(char32_t c);            // either of the two above
VELRA_API bool isJKatakana(char32_t c);         // U+30A0..U+30FF
VELRA_API bool isJHiragana(char32_t c);         // U+3040..U+309F
VELRA_API bool isJPunctuation(char32_t c);      // U+3000..U+303F
VELRA_API bool isLatinPunctuation(char32_t c);  // ASCII punctuation and space, U+2000..U+206F
VELRA_API bool isCyrillic(char32_t c);          // U+0400..U+04FF
VELRA_API bool isLatin(char32_t c);             // A..Z, a..z
// Small vowel and small y-kana of either script (a key of the small-kana
// romaji tables); not っ, ッ, ゎ, ヵ, ヶ.
VELRA_API bool isKomoji(char32_t c);

// ァ..ヶ and ぁ..ゖ move by 0x60; every other code point comes back unchanged.
VELRA_API char32_t katakanaToHiragana(char32_t c);
VELRA_API char32_t hiraganaToKatakana(char32_t c);
// The same over UTF-8 text; ill-formed UTF-8 gives an empty string.
VELRA_API std::string katakanaToHiragana(std::string const& utf8);
VELRA_API std::string hiraganaToKatakana(std::string const& utf8);

}  // namespace KanaProc
