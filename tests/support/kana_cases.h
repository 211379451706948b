// Shared checks of the conversions into kana: tables of (text, hiragana,
// katakana) cases, and round trips over the real readings of EDICT.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "razudud/kana/kana_types.h"

namespace velra_test {

struct ScriptCase {
  const char* text;
  const char* hiragana;
  const char* katakana;
};

using ToKana = std::string (*)(std::string const&, KanaProc::KanaType);

// Converts each text into both scripts and compares.
void expectScriptCases(ToKana convert, std::span<ScriptCase const> cases);

using FromKana = std::u32string (*)(std::u32string const&);
using BackToKana = std::u32string (*)(std::u32string const&, KanaProc::KanaType);

// Every EDICT reading written in hiragana alone that `lossy` does not pass
// over comes back unchanged from `there` and `back`; reports the first that
// does not. Returns how many were tried.
std::size_t expectReadingsRoundTrip(FromKana there, BackToKana back, bool (*lossy)(std::u32string const&));

// The same, where a reading also passes when `same` holds for it and what
// came back.
using SameReading = bool (*)(std::u32string const& reading, std::u32string const& back);
std::size_t expectReadingsRoundTrip(FromKana there, BackToKana back, bool (*lossy)(std::u32string const&),
                                    SameReading same);

// What a long-vowel mark cannot tell apart: お or う after an o-kana (ō, о:),
// え or い after an e-kana (ē, э:), and ぢ, づ read back as じ, ず.
bool sameUpToLongVowels(std::u32string const& reading, std::u32string const& back);

}  // namespace velra_test
