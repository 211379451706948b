// The eight constant tables from kana to Hepburn romaji: syllables, vowels and
// ん, small kana, and contracted sounds, in hiragana and katakana.
#pragma once

#include "razudud/kana/kana_table.h"

namespace KanaProc {

extern const KanaTable hiraganaRomajiTable;        // 66: 65 consonant-vowel syllables and ゔ
extern const KanaTable katakanaRomajiTable;        // 66, with ヴ
extern const KanaTable hiraganaVowelRomajiTable;   // あいうえお ん
extern const KanaTable katakanaVowelRomajiTable;   // アイウエオ ン
extern const KanaTable hiraganaSmallRomajiTable;   // ぁぃぅぇぉ ゃゅょ
extern const KanaTable katakanaSmallRomajiTable;   // ァィゥェォ ャュョ
extern const YouonTable hiraganaYouonRomajiTable;  // 52 pairs, with the ゔ rows
extern const YouonTable katakanaYouonRomajiTable;  // 57 pairs, with the ヴ rows

// Romaji to the kana of one script. Where two keys share a romaji the
// regular syllable is the answer (じ, not ぢ; しゃ, not しぁ).
KanaToText const& romajiToKana(bool katakana);

}  // namespace KanaProc
