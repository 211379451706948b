/*
 * Checks the reading and writing of numbers as YAML scalar text. The parsers return false for text
 * that is not entirely a number or does not fit the target type, and otherwise store the value in
 * their second argument. What the formatters write must parse back to the same value.
 */
#include "settings/scalar_numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace Settings::detail;

TEST(ScalarNumbers, IntegersReadAsTheYamlLibraryReadsThem) {
  struct Case {
    char const* text;
    bool ok;
    std::int64_t value;
  };
  // A leading 0 means octal, so "010" is 8 and "08" is refused. Trailing white space is allowed,
  // leading is not.
  Case const cases[] = {
      {"0", true, 0},          {"42", true, 42},       {"+7", true, 7},
      {"-7", true, -7},        {"0x1F", true, 31},     {"0X1f", true, 31},
      {"-0x10", true, -16},    {"010", true, 8},       {"12 \t\n", true, 12},
      {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"", false, 0},          {" 1", false, 0},       {"08", false, 0},
      {"0x", false, 0},        {"1.5", false, 0},      {"1e3", false, 0},
      {"--1", false, 0},       {"1 2", false, 0},      {"true", false, 0},
      {"1\xef\xbc\x90", false, 0},
  };
  for (auto const& c : cases) {
    std::int64_t v = -99;
    EXPECT_EQ(parseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::int32_t small = 0;
  // The limit follows the type of the output variable: 2147483648 is one above the largest 32-bit
  // value.
  EXPECT_FALSE(parseInteger("2147483648", small));
  EXPECT_TRUE(parseInteger("-2147483648", small));
  EXPECT_EQ(small, std::numeric_limits<std::int32_t>::min());
}

TEST(ScalarNumbers, RealsReadInTheCLocaleWithYamlSpellings) {
  struct Case {
    char const* text;
    bool ok;
    float value;
  };
  float const inf = std::numeric_limits<float>::infinity();
  // Infinity needs its leading dot and, unlike digits, no trailing space. "1e99" is too large for
  // a float and is refused instead of becoming infinity.
  Case const cases[] = {
      {"0.5", true, 0.5f},   {"-2", true, -2.0f},    {"+1.25", true, 1.25f},
      {".5", true, 0.5f},    {"1e3", true, 1000.0f}, {"1.5 ", true, 1.5f},
      {".inf", true, inf},   {"+.INF", true, inf},   {"-.Inf", true, -inf},
      {" 1.5", false, 0},    {"1,5", false, 0},      {"inf", false, 0},
      {"nan", false, 0},     {".inf ", false, 0},    {"1e99", false, 0},
      {"0x1p3", false, 0},   {"", false, 0},         {"--1", false, 0},
  };
  for (auto const& c : cases) {
    float v = -99;
    EXPECT_EQ(parseFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  float v = 0;
  // Kept out of the table because NaN never compares equal to itself.
  EXPECT_TRUE(parseFloat(".NaN", v));
  EXPECT_TRUE(std::isnan(v));
}

TEST(ScalarNumbers, WrittenTextReadsBack) {
  EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(formatFloat(0.5f), "0.5");
  EXPECT_EQ(formatFloat(2.0f), "2");
  // The values need many digits or lie near the ends of the float range. The smallest denormal
  // must not be refused as an underflow.
  for (float f : {0.1f, 1e-30f, 123456.789f, -3.4e38f, std::numeric_limits<float>::denorm_min()}) {
    float back = 0;
    ASSERT_TRUE(parseFloat(formatFloat(f), back)) << formatFloat(f);
    EXPECT_EQ(back, f);
  }
}

}  // namespace
