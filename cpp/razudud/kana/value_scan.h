// The scans that read romaji or Cyrillic back into kana: values of a reverse
// table matched left to right, and the syllabic n written with a separator.
#pragma once

#include <string>
#include <string_view>

#include "razudud/kana/kana_table.h"

namespace KanaProc {

// Left to right, each value of the table found at a position (shortest to
// longest characters long, starting with a character that `mayStart`
// accepts) is appended as its kana. No value of one table is a prefix of
// another, so the first length that matches is the only one.
void appendByValue(std::u32string_view text, ReverseTable const& table, std::size_t shortest, std::size_t longest,
                   bool (*mayStart)(char32_t), std::u32string& out);

// n, a separator and one of `followers` in a row: the n and the separator
// become `kana` (n' before a vowel, нъ before a vowel).
void appendJoinedSyllabicN(std::u32string_view text, char32_t n, char32_t separator, std::u32string_view followers,
                           char32_t kana, std::u32string& out);

// Every single character that is a value of the table becomes its kana.
void replaceSingles(std::u32string& text, ReverseTable const& table);

}  // namespace KanaProc
