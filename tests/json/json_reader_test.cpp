/*
 * Pins down what parseJson accepts, which is wider than strict JSON in places, and what it
 * refuses. A parse gives a result that tests false on failure and otherwise leads to a JsonValue
 * tree, read through its kind, its value fields and its accessors. Several tests run a table of
 * texts through one loop that prints the text on failure; the others check the shape of the tree,
 * the locale and the limit on nesting.
 */
#include "json/json_reader.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/comma_locale.h"

namespace {

TEST(ParseJson, Numbers) {
  struct Case {
    std::string text;
    double value;
  };
  // Leading zeros, a point without digits after it, a minus directly before a point and an
  // exponent without digits are accepted: 1e reads as 1. Both 9223372036854775807 and
  // 9223372036854775808 give 2^63, the nearest double.
  Case const cases[] = {
      {"42", 42.0},
      {"-7", -7.0},
      {"1.5e3", 1500.0},
      {"007", 7.0},
      {"1.", 1.0},
      {"-.5", -0.5},
      {"1e", 1.0},
      {"1E+2", 100.0},
      {"2.5e-1", 0.25},
      {"0", 0.0},
      {"9223372036854775807", 9223372036854775807.0},
      {"-9223372036854775808", -9223372036854775808.0},
      {"9223372036854775808", 9223372036854775808.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {" \t\n\v\f\r 3 \n", 3.0},
      {"0e-400", 0.0},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},  // the smallest normal double
  };
  for (auto const& c : cases) {
    auto v = parseJson(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind, JsonType::Number) << c.text;
    // Exact comparison is meant: the parsed double must be the same one the compiler makes of the
    // literal.
    EXPECT_EQ(v->numberValue, c.value) << c.text;
  }
}

TEST(ParseJson, NumbersThatFail) {
  // Out of the double range: overflow, underflow to zero, subnormal results.
  char const* const cases[] = {"-",     "-.",      "-e5",    "1e999", "-1e999", "[1e999]",
                               "1e-400", "-1e-310", "-x",    "{\"a\":-}"};
  for (char const* text : cases) EXPECT_FALSE(parseJson(text)) << text;
}

// A host that switches to a comma-decimal locale must not change a parse.
TEST(ParseJson, NumbersIgnoreTheProcessLocale) {
  velra_test::TempDir dir;
  if (!velra_test::useCommaDecimalLocale(dir)) GTEST_SKIP() << "no comma-decimal locale available";
  auto v = parseJson("[1.5, 2.25e1, -0.125]");
  // The locale goes back before the first ASSERT, which could leave the test early and keep the
  // comma locale for later tests.
  velra_test::restoreCLocale();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->at(0).numberValue, 1.5);
  EXPECT_EQ(v->at(1).numberValue, 22.5);
  EXPECT_EQ(v->at(2).numberValue, -0.125);
}

TEST(ParseJson, Strings) {
  struct Case {
    std::string text;
    std::string value;
  };
  Case const cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u0041\u07FF\u0800\uFFFF")", "A\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d")", "\xEF\xBF\xBD"},
      {R"("\ud83dx")", "\xEF\xBF\xBDx"},
      {R"("\ude00")", "\xEF\xBF\xBD"},
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD"},
      {R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
      {R"("\q")", "q"},
      {"\"a\tb\nc\"", "a\tb\nc"},
      {"\"\xFF\xFE\x01\"", "\xFF\xFE\x01"},
      {R"("\u00zzy")", std::string("\0y", 2)},  // all four bytes are consumed
      {R"("\u4e"x")", "N"},  // the quote is one of the four bytes
  };
  for (auto const& c : cases) {
    auto v = parseJson(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind, JsonType::String) << c.text;
    EXPECT_EQ(v->stringValue, c.value) << c.text;
  }
}

TEST(ParseJson, SyntaxErrors) {
  // A number may not begin with a plus or a point, though -.5 is accepted; literals are
  // case-sensitive, and a byte order mark is refused.
  char const* const cases[] = {
      "",          " \n\t ",      "\"open",     "\"ends in backslash\\", "\"\\u12",
      "[1,2,]",    "{\"a\":1,}",  "[1 2]",      "[1",                    "[",
      "{",         "{\"a\" 1}",   "{\"a\":}",   "{a:1}",                 "{\"a\":1",
      "nul",       "True",        "NULL",       "tru",                   "+1",
      ".5",        "\xEF\xBB\xBF{}", "]",       "{\"a\":1 \"b\":2}",     "[,1]",
  };
  for (char const* text : cases) EXPECT_FALSE(parseJson(text)) << text;
}

TEST(ParseJson, LiteralsAndTrailingText) {
  struct Case {
    std::string text;
    JsonType kind;
    bool boolValue;
  };
  Case const cases[] = {
      {"true", JsonType::Bool, true},   {"false", JsonType::Bool, false},
      {"null", JsonType::Null, false},  {"truex", JsonType::Bool, true},
      {" null ", JsonType::Null, false},
  };
  for (auto const& c : cases) {
    auto v = parseJson(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind, c.kind) << c.text;
    EXPECT_EQ(v->boolValue, c.boolValue) << c.text;
  }
  // Parsing stops after the first complete value, so success does not mean that the whole text was
  // JSON.
  auto v = parseJson("[1] x");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 1u);
}

TEST(ParseJson, Containers) {
  auto empty = parseJson("[ ]");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, JsonType::Array);
  EXPECT_EQ(empty->size(), 0u);
  auto emptyObject = parseJson("{ }");
  ASSERT_TRUE(emptyObject);
  EXPECT_EQ(emptyObject->kind, JsonType::Object);
  EXPECT_EQ(emptyObject->size(), 0u);

  auto v = parseJson(R"( { "b" : [1, "two", {"x": null}], "a" : true , "a":2 } )");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->kind, JsonType::Object);
  ASSERT_EQ(v->size(), 2u);
  EXPECT_EQ(v->objectValue.begin()->first, "a");  // name order
  EXPECT_EQ(v->get("a").kind, JsonType::Number);   // the later member wins
  EXPECT_EQ(v->get("a").asInt(), 2);
  JsonValue const& b = v->get("b");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b.at(0).asInt(), 1);
  EXPECT_EQ(b.at(1).asString(), "two");
  EXPECT_TRUE(b.at(2).contains("x"));
  EXPECT_EQ(b.at(2).get("x").kind, JsonType::Null);
}

// nested(3) gives [[[]]].
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ParseJson, NestingDepthIsBounded) {
  auto deepest = parseJson(nested(kMaxJsonDepth));
  ASSERT_TRUE(deepest);
  JsonValue const* inner = &*deepest;
  // inner starts at the outermost array, depth 1, so kMaxJsonDepth - 1 steps reach the innermost
  // one.
  for (std::size_t i = 1; i < kMaxJsonDepth; ++i) inner = &inner->at(0);
  EXPECT_EQ(inner->kind, JsonType::Array);
  EXPECT_EQ(inner->size(), 0u);

  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)));
  std::string objects;
  // The loop runs kMaxJsonDepth + 1 times, so the objects go one level past the bound.
  for (std::size_t i = 0; i <= kMaxJsonDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kMaxJsonDepth + 1, '}');
  EXPECT_FALSE(parseJson(objects));
  // Far past any stack: fails instead of crashing, also unterminated.
  EXPECT_FALSE(parseJson(nested(1'000'000)));
  EXPECT_FALSE(parseJson(std::string(1'000'000, '[')));
}

// Siblings do not add up: the bound is on depth, not on the number of containers.
TEST(ParseJson, ManyShallowContainers) {
  // Each element reaches only depth 3: the outer array, its own array and the object inside.
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += i ? ",[{}]" : "[{}]";
  text += "]";
  auto v = parseJson(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 2000u);
}

}  // namespace
