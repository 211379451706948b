// The eight constant tables from kana to Cyrillic after the Polivanov system
// ("kiriji"): syllables, vowels with や ゆ よ を ん, small kana, and pairs.
#pragma once

#include "razudud/kana/kana_table.h"

namespace KanaProc {

extern const KanaTable katakanaKirijiTable;        // 62: 61 consonant-vowel syllables and ヴ
extern const KanaTable hiraganaKirijiTable;        // 62, with ゔ
extern const KanaTable katakanaVowelKirijiTable;   // アイウエオ ヤユヨ ヲ ン
extern const KanaTable hiraganaVowelKirijiTable;   // あいうえお やゆよ を ん
extern const KanaTable katakanaSmallKirijiTable;   // ァィゥェォ ャュョ
extern const KanaTable hiraganaSmallKirijiTable;   // ぁぃぅぇぉ ゃゅょ
extern const YouonTable katakanaYouonKirijiTable;  // 46 pairs, with the ヴ rows
extern const YouonTable hiraganaYouonKirijiTable;  // 47 pairs, with the ゔ rows and ざぁ

// Cyrillic to the kana of one script; a shared value gives the regular
// syllable (お, じ, じゃ), and ва, дза give わ, ざ.
KanaToText const& kirijiToKana(bool katakana);

}  // namespace KanaProc
