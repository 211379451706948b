// The marks that romaji and Cyrillic leave in kana output, turned into kana:
// long vowels (colons, macron vowels), irregular long-vowel words, and a
// consonant letter before a kana, which becomes a small tsu.
#pragma once

#include <string>

#include "velra_export.h"

namespace KanaProc {

// ā ī ū ē ō become a vowel and a colon; a colon after a kana becomes あ, い or
// う by the vowel of that kana; the whole text is then checked against the
// irregular word lists.
VELRA_API std::u32string addChouonHiragana(std::u32string const& text);
// ā ī ū ē ō become the vowel and ー; every colon becomes ー.
VELRA_API std::u32string addChouonKatakana(std::u32string const& text);
// The listed word when the whole text, with い after an e-kana read as え and
// う after an o-kana read as お, is one; else the text unchanged.
VELRA_API std::u32string replaceIrregularChouon(std::u32string const& text);
// A listed consonant letter before a kana of the script becomes っ or ッ; c,
// f, j, v, ц and ф do only before the kana of their own sound (cち, fふ).
VELRA_API std::u32string addSokuonToHiragana(std::u32string const& text);
VELRA_API std::u32string addSokuonToKatakana(std::u32string const& text);
VELRA_API bool isSokuonConsonant(char32_t c);

}  // namespace KanaProc
