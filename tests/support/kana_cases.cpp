/*
 * Runs the conversions over fixed cases and over the EDICT readings, recording mismatches as gtest
 * failures instead of throwing. Both round-trip checks end in one loop: the three-argument form
 * hands it a null tolerance, and sameUpToLongVowels has the right shape to be passed as that
 * tolerance.
 */
#include "support/kana_cases.h"

#include <gtest/gtest.h>

#include "razudud/kana/kana_classes.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/edict_words.h"

namespace velra_test {

void expectScriptCases(ToKana convert, std::span<ScriptCase const> cases) {
  for (auto const& c : cases) {
    EXPECT_EQ(convert(c.text, KanaProc::Hiragana), c.hiragana) << c.text;
    EXPECT_EQ(convert(c.text, KanaProc::Katakana), c.katakana) << c.text;
  }
}

bool sameUpToLongVowels(std::u32string const& reading, std::u32string const& back) {
  if (reading.size() != back.size()) return false;
  for (std::size_t i = 0; i < reading.size(); ++i) {
    char32_t a = reading[i], b = back[i];
    if (a == b) continue;
    auto is = [&](char32_t x, char32_t y) { return (a == x && b == y) || (a == y && b == x); };
    // The kana before comes from the original reading: for とお read back as とう, position 1 differs,
    // the kana before it is と, and the お/う pair passes.
    char32_t before = i > 0 ? reading[i - 1] : 0;
    bool ambiguous = is(U'ぢ', U'じ') || is(U'づ', U'ず') || (is(U'お', U'う') && KanaProc::isEndsWithO(before)) ||
                     (is(U'え', U'い') && KanaProc::isEndsWithE(before));
    if (!ambiguous) return false;
  }
  return true;
}

std::size_t expectReadingsRoundTrip(FromKana there, BackToKana back, bool (*lossy)(std::u32string const&)) {
  return expectReadingsRoundTrip(there, back, lossy, nullptr);
}

std::size_t expectReadingsRoundTrip(FromKana there, BackToKana back, bool (*lossy)(std::u32string const&),
                                    SameReading same) {
  std::size_t tried = 0;
  for (auto const& e : edictEntries()) {
    std::u32string const& r = e.reading;
    bool hiragana = true;
    for (char32_t c : r) hiragana = hiragana && KanaProc::isJHiragana(c);
    if (!hiragana || lossy(r)) continue;
    ++tried;
    std::u32string middle = there(r);
    std::u32string again = back(middle, KanaProc::Hiragana);
    // The tolerance is asked only after an exact comparison fails, and a null one accepts nothing,
    // so the strict form needs an identical text.
    if (again != r && !(same && same(r, again))) {
      ADD_FAILURE() << UnicodeConvert::fromUTF32(r) << " -> " << UnicodeConvert::fromUTF32(middle) << " -> "
                    << UnicodeConvert::fromUTF32(again);
      break;
    }
  }
  return tried;
}

}  // namespace velra_test
