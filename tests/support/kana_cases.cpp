#include "support/kana_cases.h"

#include <gtest/gtest.h>

#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/edict_words.h"

namespace velra_test {

void expectScriptCases(ToKana convert, std::span<ScriptCase const> cases) {
  for (auto const& c : cases) {
    EXPECT_EQ(convert(c.text, KanaProc::Hiragana), c.hiragana) << c.text;
    EXPECT_EQ(convert(c.text, KanaProc::Katakana), c.katakana) << c.text;
  }
}

std::size_t expectReadingsRoundTrip(FromKana there, BackToKana back, bool (*lossy)(std::u32string const&)) {
  std::size_t tried = 0;
  for (auto const& e : edictEntries()) {
    std::u32string const& r = e.reading;
    bool hiragana = true;
    for (char32_t c : r) hiragana = hiragana && KanaProc::isJHiragana(c);
    if (!hiragana || lossy(r)) continue;
    ++tried;
    std::u32string middle = there(r);
    std::u32string again = back(middle, KanaProc::Hiragana);
    if (again != r) {
      ADD_FAILURE() << UnicodeConvert::fromUTF32(r) << " -> " << UnicodeConvert::fromUTF32(middle) << " -> "
                    << UnicodeConvert::fromUTF32(again);
      break;
    }
  }
  return tried;
}

}  // namespace velra_test
