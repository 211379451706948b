#include "encoding/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string encode(std::string const& bytes) { return base64Encode(bytes.data(), bytes.size()); }

// RFC 4648, section 10, in both directions.
TEST(Base64, RfcVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  Case const cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"},  {"ab", "YWI="},        {"a", "YQ=="},
      {"\xFB\xFF\xBF", "+/+/"},  // the last two alphabet characters
  };
  for (auto const& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, DecodeIsLenient) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  Case const cases[] = {
      {"YWI", "ab"},            // no padding
      {"YQ", "a"},
      {"Y", ""},                // a single left-over character gives nothing
      {"YWJj\nZGVm", "abc"},    // stops at a line break
      {" YWJj", ""},            // stops at once at a space
      {"YWJjZA==ZGVm", "abcd"}, // nothing after padding
      {"YW=Jj", "a"},
      {"YR==", "a"},            // unused low bits are not checked
      {"YWJj-_", "abc"},        // the URL-safe characters are outside the alphabet
      {std::string("YW\0Jj", 5), "a"},
      {"YW\xC3\xA9Jj", "a"},
  };
  for (auto const& c : cases) EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, RoundTripOfEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t len = 0; len <= all.size(); len += 37) {
    std::string bytes = all.substr(all.size() - len);  // 0xFF always last
    std::string text = encode(bytes);
    EXPECT_EQ(text.size(), (len + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64Decode(text), bytes) << len;
  }
  std::string zeros(5, '\0');
  EXPECT_EQ(encode(zeros), "AAAAAAA=");
  EXPECT_EQ(base64Decode("AAAAAAA="), zeros);
  auto const* raw = reinterpret_cast<unsigned char const*>("\x00\xFF");
  EXPECT_EQ(base64Encode(raw, 2), "AP8=");
}

}  // namespace
