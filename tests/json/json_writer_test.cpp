/*
 * Checks the text that JsonWriter builds up in out, call by call, and the needComma flag that
 * tells whether the next item gets a comma in front. escapeJsonString is tested on its own, and
 * one test feeds the writer's output back through parseJson.
 */
#include "json/json_writer.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.h"

namespace {

TEST(EscapeJsonString, Bytes) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  Case const cases[] = {
      {"", R"("")"},
      {std::string("\x01\x08\x1F\x7F/\xC3\xA9", 7), "\"\\u0001\\b\\u001f\x7F/\xC3\xA9\""},
      {"\t\n\f\r\"\\", R"("\t\n\f\r\"\\")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x0B\x1A", R"("\u000b\u001a")"},
      {"\xFF", "\"\xFF\""},
  };
  for (auto const& c : cases) EXPECT_EQ(escapeJsonString(c.text), c.escaped) << c.escaped;
}

TEST(JsonWriter, WritesExactlyTheCalls) {
  struct Case {
    std::string name;
    JsonWriter writer;
    std::string text;
  };
  Case const cases[] = {
      {"array", JsonWriter().beginArray().value(1).value(2).beginObject().endObject().endArray(),
       "[1,2,{}]"},
      {"request", JsonWriter().beginObject().member("action", "version").member("version", 6).endObject(),
       R"({"action":"version","version":6})"},
      {"int64 extremes",
       JsonWriter()
           .beginArray()
           .value(std::numeric_limits<std::int64_t>::min())
           .value(std::numeric_limits<std::int64_t>::max())
           .value(0)
           .value(-42)
           .endArray(),
       "[-9223372036854775808,9223372036854775807,0,-42]"},
      {"members",
       JsonWriter()
           .beginObject()
           .member("b", true)
           .member("i", std::int64_t{-3})
           .member("s", std::string("q\""))
           .member("n", static_cast<char const*>(nullptr))
           .nullMember("z")
           .key("params")
           .beginObject()
           .key("list")
           .beginArray()
           .value(false)
           .nullValue()
           .value(std::string("x"))
           .endArray()
           .endObject()
           .endObject(),
       R"({"b":true,"i":-3,"s":"q\"","n":"","z":null,"params":{"list":[false,null,"x"]}})"},
      {"no nesting check", JsonWriter().endArray().value(1), "],1"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.writer.out, c.text) << c.name;
    // Each case ends on a value or a closing bracket, after which another item needs a comma; this
    // is why endArray on an empty writer followed by value(1) gives ],1.
    EXPECT_TRUE(c.writer.needComma) << c.name;
  }
  JsonWriter fresh;
  EXPECT_TRUE(fresh.out.empty());
  EXPECT_FALSE(fresh.needComma);
  // After a key the flag must be false, or a comma would come between the colon and the value.
  EXPECT_FALSE(fresh.key("k").needComma);
}

// Every text and integer the writer emits reads back as the same value.
TEST(JsonWriter, OutputReadsBack) {
  std::string allBytes;
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  JsonWriter w;
  // -9007199254740992 is -2^53; the reader keeps numbers as doubles, which hold every integer
  // exactly up to that size.
  w.beginObject().member(allBytes, allBytes).member("big", std::int64_t{-9007199254740992}).endObject();
  auto v = parseJson(w.out);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get(allBytes).asString(), allBytes);
  EXPECT_EQ(v->get("big").asInt(), -9007199254740992);
}

}  // namespace
