/*
 * Checks JsonValue apart from parser and writer: number conversion, accessors that answer with
 * defaults on the wrong kind, changes that work only on the matching kind, and copy and move. A
 * value carries its kind beside separate public fields for the sorts of content, so the tests can
 * also look at fields the kind does not select. Failed lookups return references to a shared null,
 * which lets a chain run on through missing members.
 */
#include "json/json_value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(JsonValue, AsIntTruncatesAndSaturates) {
  struct Case {
    double number;
    std::int64_t expected;
  };
  // Converting a double outside the int64 range is undefined in C++, so the bounds have to be
  // tested before the cast. 9007199254740993 is 2^53 + 1, which no double holds; the literal
  // itself already rounds to 9007199254740992. Only NaN gives the fallback 17.
  Case const cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {0.0, 0},
      {9007199254740993.0, 9007199254740992},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},                 // 2^63
      {1e300, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-9223372036854775808.0, kMin},
      {-1e300, kMin},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), 17},
  };
  for (auto const& c : cases) EXPECT_EQ(JsonValue(c.number).asInt(17), c.expected) << c.number;
}

TEST(JsonValue, AccessorsOfTheWrongKindGiveDefaults) {
  JsonValue text(std::string("x"));
  EXPECT_EQ(text.asInt(5), 5);
  EXPECT_EQ(text.asDouble(1.5), 1.5);
  EXPECT_TRUE(text.asBool(true));
  EXPECT_EQ(text.size(), 0u);
  EXPECT_EQ(text.at(0).kind, JsonType::Null);
  EXPECT_FALSE(text.contains("x"));
  EXPECT_EQ(text.get("x").kind, JsonType::Null);

  JsonValue number(3);
  // Only addresses are compared, so it does not matter that the temporary is gone afterwards.
  EXPECT_EQ(&number.asString(), &JsonValue().asString());  // the one shared empty string
  EXPECT_EQ(number.asString(), "");
  EXPECT_EQ(JsonValue(true).asInt(-1), -1);
  // A Bool that is false returns its own value, not the fallback.
  EXPECT_FALSE(JsonValue(false).asBool(true));

  // A chain of lookups through missing members ends at the shared null.
  JsonValue object(JsonType::Object);
  JsonValue const& missing = object.get("a").get("b").at(3);
  EXPECT_EQ(missing.kind, JsonType::Null);
  EXPECT_EQ(&missing, &object.get("z"));
}

TEST(JsonValue, ConstructorsSetOnlyTheirField) {
  JsonValue big(std::int64_t{9223372036854775807});
  EXPECT_EQ(big.kind, JsonType::Number);
  EXPECT_EQ(big.numberValue, 9223372036854775807.0);
  // Without an overload for char pointers, the built-in pointer-to-bool conversion would win over
  // the one to std::string.
  JsonValue literal("text");  // not the bool constructor
  EXPECT_EQ(literal.kind, JsonType::String);
  EXPECT_EQ(literal.asString(), "text");
  EXPECT_EQ(JsonValue(static_cast<char const*>(nullptr)).asString(), "");
  EXPECT_EQ(JsonValue(JsonType::Array).kind, JsonType::Array);
  JsonValue flag(true);
  EXPECT_EQ(flag.numberValue, 0.0);
  EXPECT_TRUE(flag.stringValue.empty());
}

// push acts only on arrays and set only on objects; on another kind the call leaves the size as it
// was.
TEST(JsonValue, PushAndSetOnlyOnTheirKind) {
  JsonValue array(JsonType::Array);
  array.push(JsonValue(1));
  array.push(JsonValue("two"));
  EXPECT_EQ(array.size(), 2u);
  EXPECT_EQ(array.at(1).asString(), "two");
  array.set("a", JsonValue(1));
  EXPECT_EQ(array.size(), 2u);

  JsonValue object(JsonType::Object);
  object.set("b", JsonValue(1));
  object.set("a", JsonValue(2));
  object.set("b", JsonValue(3));
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object.objectValue.begin()->first, "a");
  EXPECT_EQ(object.get("b").asInt(), 3);
  object.push(JsonValue(4));
  EXPECT_EQ(object.size(), 2u);

  JsonValue number(1.5);
  number.push(JsonValue(1));
  number.set("a", JsonValue(1));
  EXPECT_EQ(number.size(), 0u);
}

// Builds [{"name":"kanji"},7].
JsonValue sampleTree() {
  JsonValue inner(JsonType::Object);
  inner.set("name", JsonValue("kanji"));
  JsonValue root(JsonType::Array);
  root.push(std::move(inner));
  root.push(JsonValue(7));
  return root;
}

TEST(JsonValue, CopyIsDeep) {
  JsonValue original = sampleTree();
  JsonValue copy = original;
  original.arrayValue[0].set("name", JsonValue("changed"));
  EXPECT_EQ(copy.at(0).get("name").asString(), "kanji");
  JsonValue assigned;
  assigned = copy;
  copy.arrayValue.clear();
  EXPECT_EQ(assigned.size(), 2u);
}

TEST(JsonValue, MovedFromKeepsScalarsAndEmptiesContainers) {
  JsonValue source = sampleTree();
  source.boolValue = true;
  // An array does not use these fields; they are filled to show what a move leaves in its source.
  source.numberValue = 4.0;
  source.stringValue = std::string(64, 's');
  JsonValue target(std::move(source));
  EXPECT_EQ(target.size(), 2u);
  EXPECT_EQ(source.kind, JsonType::Array);
  EXPECT_TRUE(source.boolValue);
  EXPECT_EQ(source.numberValue, 4.0);
  EXPECT_TRUE(source.stringValue.empty());
  EXPECT_TRUE(source.arrayValue.empty());

  JsonValue object(JsonType::Object);
  object.set("k", JsonValue(1));
  JsonValue other;
  other = std::move(object);
  EXPECT_EQ(other.size(), 1u);
  EXPECT_EQ(object.kind, JsonType::Object);
  EXPECT_TRUE(object.objectValue.empty());
}

// Replacing a value by one of its own elements must not read freed memory.
TEST(JsonValue, MoveAssignFromOwnElement) {
  JsonValue root = sampleTree();
  // The source lies inside root's own arrayValue, so its contents must be taken out before that
  // vector is released.
  root = std::move(root.arrayValue[0]);
  EXPECT_EQ(root.kind, JsonType::Object);
  EXPECT_EQ(root.get("name").asString(), "kanji");
}

}  // namespace
