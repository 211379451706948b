// UtfChars and Vowels in the library's shared Lua state.
#include <gtest/gtest.h>

#include "support/lua_eval.h"

namespace {

using velra_test::expectCases;

// Counts are in code points, not bytes: the two characters of 'べる' take six bytes. A left-out
// count means 1, and a count equal to the length returns the whole string. Utf8to32 ends its array
// with a zero, so '' gives {0}, whereas toString32 adds none and gives {}. The four bytes 240,
// 159, 152, 128 form one code point, 128512.
TEST(UtfChars, CutsByCodePoints) {
  expectCases({
      {"require('UtfChars').getPostfix('食べる')", "\"る\"", ""},
      {"require('UtfChars').getPostfix('食べる', 2)", "\"べる\"", ""},
      {"require('UtfChars').getPostfix('食べる', 3)", "\"食べる\"", ""},
      {"require('UtfChars').getPostfix('abc', 0)", "\"\"", ""},
      {"require('UtfChars').getPrefix('食べる')", "\"食\"", ""},
      {"require('UtfChars').getPrefix('食べる', 2)", "\"食べ\"", ""},
      {"require('UtfChars').getPrefix('食べる', 3)", "\"食べる\"", ""},
      {"require('UtfChars').toString32('あい')", "{12354,12356}", ""},
      {"require('UtfChars').toString32('')", "{}", ""},
      {"require('UtfChars').fromString32({12354, 12356})", "\"あい\"", ""},
      {"require('UtfChars').fromString32({})", "\"\"", ""},
      {"require('UtfChars').Utf8to32('A')", "{65,0}", ""},
      {"require('UtfChars').Utf8to32('あ')", "{12354,0}", ""},
      {"require('UtfChars').Utf8to32('')", "{0}", ""},
      {"require('UtfChars').Utf8to32('\\240\\159\\152\\128')", "{128512,0}", ""},
  });
}

// A string with too few characters raises instead of returning a shorter piece, and '' already
// fails with the default count of 1.
TEST(UtfChars, ShortStringsAndBadBytesRaise) {
  struct Case {
    const char* expression;
    const char* error;  // a substring of the message
  } cases[] = {
      {"require('UtfChars').getPostfix('')", "fewer than 1 characters"},
      {"require('UtfChars').getPostfix('い', 2)", "fewer than 2 characters"},
      {"require('UtfChars').getPrefix('い', 2)", "fewer than 2 characters"},
      {"require('UtfChars').Utf8to32('a\\255b')", "invalid UTF-8 character sequence"},
      {"require('UtfChars').Utf8to32(12)", "Utf8to32 expects a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    velra_test::LuaOutcome got = velra_test::evalExpression(c.expression);
    // An expression that raises nothing fails here too, because the expected text is not found in
    // an empty error.
    EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
  }
}

// The replacement may be longer than the vowel it replaces: 'kaku' with 'ou' gives 'kakou'. Only
// lower-case vowels are found, so 'KAKU' gives nil like a word without vowels.
TEST(Vowels, ReplacesTheLastVowel) {
  expectCases({
      {"require('Vowels') == Vowels", "true", ""},
      {"Vowels.replaceLastVowelRomaji('kaku', 'e')", "\"kake\"", ""},
      {"Vowels.replaceLastVowelRomaji('kaku', 'ou')", "\"kakou\"", ""},
      {"Vowels.replaceLastVowelRomaji('xyz', 'e')", "nil", ""},
      {"Vowels.replaceLastVowelRomaji('KAKU', 'e')", "nil", ""},
      {"Vowels.replaceLastVowel('かく', 'e')", "\"かけ\"", ""},
      {"Vowels.replaceLastVowel('のむ', 'a')", "\"のま\"", ""},
      {"Vowels.replaceLastVowel('ん', 'a')", "nil", ""},
  });
}

TEST(Vowels, NeedsTheRomanizationTypesGlobal) {
  // Clearing package.loaded makes require run the module again; otherwise it would return the
  // loaded table and never notice the absent global.
  velra_test::LuaOutcome got = velra_test::evalLua(
      "RomanizationTypes = nil; package.loaded.Vowels = nil; Vowels = nil\n"
      "return pcall(require, 'Vowels')");
  EXPECT_EQ(got.value.substr(0, 5), "false");
}

}  // namespace
