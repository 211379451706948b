// The draw behind the random kana strings, and the syllable lists it draws
// from: 76 hiragana entries (with ん and a vowel) and 71 katakana.
#pragma once

#include <string>
#include <vector>

namespace KanaProc {

extern const std::vector<std::u32string> hiraganaSyllables;
extern const std::vector<std::u32string> katakanaSyllables;

// The syllables of one drill, in order, pointing into the lists; empty (and
// the debug line "Invalid arguments") for a count of 0 or a share outside
// 0..1 or not a number.
std::vector<std::u32string const*> drawSyllables(unsigned int count, float hiraganaShare);
std::u32string generateKanaString32(unsigned int count, float hiraganaShare);

}  // namespace KanaProc
