// The choices the kana converters take: the romanisation system of kana to
// romaji, and the script that the conversions into kana write.
#pragma once

namespace KanaProc {

// Only Hepburn is implemented; the others are refused with std::invalid_argument.
enum RomanizationType : int { Hepburn = 0, Kunrei = 1, Nihon = 2, Waapuro = 3 };

// Output script of fromRomaji and fromKiriji: 1 is katakana, any other value hiragana.
enum KanaType : int { Hiragana = 0, Katakana = 1 };

}  // namespace KanaProc
