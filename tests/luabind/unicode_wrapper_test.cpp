// The Unicode table in the shared state: UTF-8 and UTF-16 input, code points
// back to UTF-8, and the errors of each.
#include <gtest/gtest.h>

#include "support/lua_eval.h"

namespace {

TEST(UnicodeWrapper, ConvertsAndRejectsAsDocumented) {
  const char* notAText =
      "test:1: Unicode.toUTF32 expects a UTF-8 string or an array of UTF-16 code units";
  const char* badUtf16 = "test:1: Unicode.toUTF32 received invalid UTF-16 data";
  const char* notAnArray = "test:1: Unicode.fromUTF32 expects an array of code points";
  const velra_test::LuaCase cases[] = {
      // UTF-8 text, whole, zero bytes included.
      {"Unicode.toUTF32('aあ😀')", "{97,12354,128512}", ""},
      {"Unicode.toUTF32('a\\0b')", "{97,0,98}", ""},
      {"Unicode.toUTF32('')", "{}", ""},
      {"Unicode.toUTF32('a\\xff')", "{}", ""},           // malformed UTF-8
      {"Unicode.toUTF32('\\xc0\\xaf')", "{}", ""},       // overlong
      {"Unicode.toUTF32('\\xed\\xa0\\x80')", "{}", ""},  // encoded surrogate
      {"Unicode.toUTF32(65)", "", notAText},             // a number is no string here
      {"Unicode.toUTF32()", "", notAText},
      // UTF-16 code units.
      {"Unicode.toUTF32({0x61, 0x3042})", "{97,12354}", ""},
      {"Unicode.toUTF32({0xD83D, 0xDE00})", "{128512}", ""},
      {"Unicode.toUTF32({})", "{}", ""},
      {"Unicode.toUTF32({0x10041})", "{65}", ""},  // the low 16 bits are the unit
      {"Unicode.toUTF32({0xD83D})", "", badUtf16},
      {"Unicode.toUTF32({0xDE00, 0xD83D})", "", badUtf16},
      {"Unicode.toUTF32({65, 'x'})", "",
       "test:1: bad argument #-1 to 'toUTF32' (number expected, got string)"},
      {"Unicode.toUTF32({1.5})", "",
       "test:1: bad argument #-1 to 'toUTF32' (number has no integer representation)"},
      // Code points to UTF-8.
      {"Unicode.fromUTF32({97, 12354, 128512})", R"("aあ😀")", ""},
      {"Unicode.fromUTF32({})", R"("")", ""},
      {"Unicode.fromUTF32({97, 0, 98})", R"("a\0b")", ""},
      {"Unicode.fromUTF32({97 + 2^32 // 1})", R"("a")", ""},  // low 32 bits
      {"Unicode.fromUTF32({97, 0xD800})", R"("")", ""},       // a surrogate empties all
      {"Unicode.fromUTF32({0x110000})", R"("")", ""},
      {"Unicode.fromUTF32({-1})", R"("")", ""},
      {"Unicode.fromUTF32('abc')", "", notAnArray},
      {"Unicode.fromUTF32({97, {}})", "",
       "test:1: bad argument #-1 to 'fromUTF32' (number expected, got table)"},
  };
  velra_test::expectCases(cases);
}

// Items are read with metamethods, up to the raw length: a hole inside the
// array part is filled by __index.
TEST(UnicodeWrapper, ReadsItemsThroughMetamethods) {
  velra_test::LuaOutcome got = velra_test::evalLua(
      "local fill = {__index = function() return 0x62 end}\n"
      "return Unicode.fromUTF32(setmetatable({0x61, nil, 0x63}, fill)),\n"
      "       Unicode.toUTF32(setmetatable({0x61, nil, 0x63}, fill)),\n"
      "       Unicode.fromUTF32(setmetatable({}, fill))");
  EXPECT_EQ(got.value, R"("abc", {97,98,99}, "")") << got.error;
}

TEST(UnicodeWrapper, TableHasItsTwoMembers) {
  velra_test::LuaOutcome got = velra_test::evalLua(
      "local names = {}\n"
      "for k, v in pairs(Unicode) do names[#names + 1] = k .. ':' .. type(v) end\n"
      "table.sort(names)\n"
      "return names");
  EXPECT_EQ(got.value, R"({"fromUTF32:function","toUTF32:function"})") << got.error;
}

}  // namespace
