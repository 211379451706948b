// LexiconNumerals, run in the library's shared Lua state: the kanji numerals
// of whole numbers and the two string helpers the module leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "support/lua_eval.h"

namespace {

std::string kanji(const std::string& number) {
  auto got = velra_test::evalExpression("require('LexiconNumerals'):numberToKanjiString(" + number + ")");
  EXPECT_EQ(got.error, "") << number;
  return got.value;
}

TEST(LexiconNumerals, WholeNumbersInKanji) {
  struct Case {
    const char* number;
    const char* kanji;
  };
  const Case cases[] = {
      {"0", "零"}, {"7", "七"}, {"10", "十"}, {"11", "十一"}, {"20", "二十"}, {"105", "百五"},
      {"1000", "千"}, {"1111", "千百十一"}, {"1234", "千二百三十四"}, {"2000", "二千"},
      {"2001", "二千一"}, {"10000", "一万"}, {"50000", "五万"}, {"3000000", "三百万"},
      {"10000000", "一千万"}, {"12345678", "千二百三十四万五千六百七十八"},
      // A group's units digit 1 is written before its unit.
      {"15000", "一万五千"}, {"10500", "一万五百"}, {"110000", "十一万"},
      {"100010000", "一億一万"},
      // An all-zero group writes no unit.
      {"100000000", "一億"}, {"200000000", "二億"}, {"1000000000000", "一兆"},
      {"100000000000", "一千億"},
      {"math.maxinteger", "九百二十二京三千三百七十二兆三百六十八億五千四百七十七万五千八百七"},
  };
  for (const Case& c : cases) EXPECT_EQ(kanji(c.number), std::string("\"") + c.kanji + "\"") << c.number;
}

TEST(LexiconNumerals, FloatsThatHoldWholeNumbers) {
  struct Case {
    const char* number;
    const char* kanji;
  };
  const Case cases[] = {
      {"1000.0", "千"}, {"2000/2", "千"}, {"1e15", "一千兆"}, {"7.0", "七"}, {"0.0", "零"},
      {"12345678.0", "千二百三十四万五千六百七十八"},
      // Past 2^53: a float that is exactly the number its digits say.
      {"1e18", "百京"}, {"1e20", "一垓"}, {"2^53", "九千七兆千九百九十二億五千四百七十四万九百九十二"},
      {"2^53 + 2", "九千七兆千九百九十二億五千四百七十四万九百九十四"},
  };
  for (const Case& c : cases) EXPECT_EQ(kanji(c.number), std::string("\"") + c.kanji + "\"") << c.number;
}

TEST(LexiconNumerals, NonNumbersAndNumbersThatAreNotWholeRaise) {
  const auto text = velra_test::evalExpression("require('LexiconNumerals'):numberToKanjiString('5')");
  EXPECT_NE(text.error.find("numberToKanjiString: num must be a number"), std::string::npos) << text.error;
  // 1000.0 and 1e20 are whole numbers and now give their numerals; beyond
  // the largest unit a whole number still raises.
  // Past 2^53 a float that is not exactly the number its digits say raises,
  // rather than give its binary value (1e23 holds 99999999999999991611392).
  for (const char* number : {"1.5", "-5", "-1000.0", "1/0", "-1/0", "0/0", "1e80", "1e23", "123e20", "2^63"}) {
    const auto got =
        velra_test::evalExpression(std::string("require('LexiconNumerals'):numberToKanjiString(") + number + ")");
    EXPECT_EQ(got.value, "") << number;
    EXPECT_NE(got.error, "") << number;
  }
  const auto inexact = velra_test::evalExpression("require('LexiconNumerals'):numberToKanjiString(1e23)");
  EXPECT_NE(inexact.error.find("the float 1e+23 is not exactly that whole number (it holds 99999999999999991611392)"),
            std::string::npos)
      << inexact.error;
}

TEST(LexiconNumerals, LeavesNumeralsAndTwoStringHelpers) {
  velra_test::expectCases({
      {"(function() local N = require('LexiconNumerals') return N == Numerals and Numerals.__index == Numerals end)()",
       "true", ""},
      {"(function() require('LexiconNumerals') return utf8.sub('日本語', 2, 3) end)()", "\"本語\"", ""},
      {"(function() require('LexiconNumerals') return utf8.sub('日本語', 3, 2) end)()", "\"\"", ""},
      {"(function() require('LexiconNumerals') return utf8.sub('日本語', -2, 2) end)()", "\"本\"", ""},
      {"(function() require('LexiconNumerals') return reverseUtf8String('日本語a') end)()", "\"a語本日\"", ""},
  });
  const auto outside = velra_test::evalExpression("utf8.sub('日本語', 5, 6)");
  EXPECT_NE(outside.error, "");
  const auto invalid = velra_test::evalExpression("reverseUtf8String('\\xff')");
  EXPECT_NE(invalid.error.find("invalid UTF-8"), std::string::npos) << invalid.error;
}

}  // namespace
