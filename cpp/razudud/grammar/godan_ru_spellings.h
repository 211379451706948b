// The common godan verbs in る whose writing hides the vowel before る, so
// that neither their spelling nor the ichidan module tells their class.
#pragma once

#include <string_view>

namespace Grammar::detail {

// A kana spelling of the table, or a word ending in one of its one-kanji
// spellings (帰る, 持ち帰る, 裏切る, 気に入る).
bool isHiddenVowelGodan(std::string_view word);

}  // namespace Grammar::detail
