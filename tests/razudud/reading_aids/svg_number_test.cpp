#include "razudud/reading_aids/svg_number.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

using Razudud::readSvgNumber;

TEST(SvgNumber, ReadsTheGrammarOfPathNumbers) {
  struct Case {
    std::string text;
    float value;
    std::size_t end;  // position after the number
  };
  const Case cases[] = {
      {"35", 35.0f, 2},
      {"16.5", 16.5f, 4},
      {"-0.88", -0.88f, 5},
      {"+2", 2.0f, 2},
      {".5", 0.5f, 2},
      {"5.", 5.0f, 2},
      {"-.25", -0.25f, 4},
      {"007.50", 7.5f, 6},
      {" ,\t\n\v\f\r12", 12.0f, 9},    // every separator is skipped first
      {"1.5.5", 1.5f, 3},              // a second point starts the next number
      {"1-1", 1.0f, 1},                // so does a sign
      {"1e2", 1.0f, 1},                // no exponent: "e" is left for the command reader
      {"4.25,", 4.25f, 4},
  };
  for (auto const& c : cases) {
    std::size_t pos = 0;
    auto value = readSvgNumber(c.text, pos);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(SvgNumber, RejectsTextWithoutDigits) {
  const std::string texts[] = {"", ",", "-", "+", ".", "-.", "+-1", "e5", "M1", std::string("\0" "1", 2)};
  for (auto const& text : texts) {
    std::size_t pos = 0;
    EXPECT_FALSE(readSvgNumber(text, pos).has_value()) << text;
  }
}

TEST(SvgNumber, OutOfRangeMagnitudes) {
  std::size_t pos = 0;
  // Below the smallest float: zero, as any decimal conversion gives.
  const std::string tiny = "0." + std::string(60, '0') + "1";
  auto small = readSvgNumber(tiny, pos);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(*small, 0.0f);
  EXPECT_EQ(pos, tiny.size());
  // Beyond the largest float: not a coordinate, so not a number.
  pos = 0;
  EXPECT_FALSE(readSvgNumber("1" + std::string(40, '0'), pos).has_value());
  pos = 0;
  EXPECT_FALSE(readSvgNumber("-" + std::string(45, '9') + ".5", pos).has_value());
}

TEST(SvgNumber, ContinuesFromTheGivenPosition) {
  const std::string text = "c0.25,1.75,0.25,4.25-0.88,6.8";
  std::size_t pos = 1;
  const float expected[] = {0.25f, 1.75f, 0.25f, 4.25f, -0.88f, 6.8f};
  for (float e : expected) {
    auto value = readSvgNumber(text, pos);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, e);
  }
  EXPECT_EQ(pos, text.size());
  EXPECT_FALSE(readSvgNumber(text, pos).has_value());
}

}  // namespace
