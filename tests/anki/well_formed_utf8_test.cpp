#include "anki/well_formed_utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(WellFormedUtf8, Table) {
  struct Case {
    std::string text;
    bool good;
  };
  Case const cases[] = {
      {"", true},
      {"cat", true},
      {"猫 ねこ", true},
      {"\xC2\x80", true},              // U+0080
      {"\xED\x9F\xBF", true},          // U+D7FF
      {"\xEE\x80\x80", true},          // U+E000
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xFF", false},
      {"\x80", false},                 // a lone continuation byte
      {"\xC0\xAF", false},             // overlong "/"
      {"\xC1\xBF", false},
      {"\xE0\x80\xAF", false},         // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},     // overlong, four bytes
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE7\x8C", false},             // cut short
      {"\xE7\x8C\x2F", false},         // a continuation that is none
      {"ok\xE7\x8C", false},
      {std::string("a\0b", 3), true},
  };
  for (auto const& c : cases) EXPECT_EQ(Anki::isWellFormedUtf8(c.text), c.good) << c.text;
}

}  // namespace
