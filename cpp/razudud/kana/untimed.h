// The converters' untimed forms, for calls from inside another operation:
// a host's or a script's call records on the sites it called, and the
// stages and single-character tests it runs through open none.
#pragma once

#include <string>
#include <string_view>

namespace KanaProc::untimed {

// The first and last letters of the Hepburn romanisation of one code
// point; both 0 when it is empty (っ, ッ).
struct Ends {
  char32_t first = 0;
  char32_t last = 0;
};
Ends romajiEnds(char32_t c);

// isEndsWithA and its siblings: whether the romanisation ends in `vowel`.
inline bool endsWith(char32_t c, char32_t vowel) { return romajiEnds(c).last == vowel; }

// The conversions appended to `out`; their working strings are per thread.
void appendRomaji(std::u32string_view text, std::u32string& out);
void appendSokuon(std::u32string_view text, std::u32string& out);
void appendKiriji(std::u32string_view text, std::u32string& out);
void appendFromRomaji(std::u32string_view text, bool katakana, std::u32string& out);
void appendFromKiriji(std::u32string_view text, bool katakana, std::u32string& out);
void appendIrregularChouon(std::u32string_view text, std::u32string& out);
void appendChouonHiragana(std::u32string_view text, std::u32string& out);
void appendChouonKatakanaMarks(std::u32string_view text, std::u32string& out);
// addSokuonToHiragana, or addSokuonToKatakana for katakana.
void appendSokuonMarks(std::u32string_view text, bool katakana, std::u32string& out);

// UTF-8 to code points in a per-thread buffer, valid until the thread's
// next call; ill-formed input gives an empty text.
std::u32string_view decodeScratch(std::string_view utf8);

// The conversions into kana: an empty text logs "Input is empty" and gives
// nothing; otherwise `append` converts it into `out`.
using ToKana = void (*)(std::u32string_view text, bool katakana, std::u32string& out);
void appendKana(std::u32string_view text, bool katakana, ToKana append, std::u32string& out);
// The same from UTF-8 to UTF-8, through per-thread buffers.
void appendKanaUtf8(std::string_view utf8, bool katakana, ToKana append, std::string& out);

}  // namespace KanaProc::untimed
