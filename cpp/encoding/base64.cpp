#include "encoding/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kNotInAlphabet = -1;

// Alphabet position of every byte, or kNotInAlphabet ("=" included).
constexpr std::array<std::int8_t, 256> kPositions = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(kNotInAlphabet);
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}();

}  // namespace

// Written into the sized string: appending a character at a time checks the
// capacity and moves the terminator for every one.
std::string base64Encode(unsigned char const* data, std::size_t length) {
  std::string out((length + 2) / 3 * 4, '\0');
  char* at = out.data();
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned group = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
    at[0] = kAlphabet[group >> 18];
    at[1] = kAlphabet[(group >> 12) & 63];
    at[2] = kAlphabet[(group >> 6) & 63];
    at[3] = kAlphabet[group & 63];
    at += 4;
  }
  if (const std::size_t left = length - i; left > 0) {
    const unsigned b0 = data[i];
    const unsigned b1 = left > 1 ? data[i + 1] : 0;
    at[0] = kAlphabet[b0 >> 2];
    at[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    at[2] = left > 1 ? kAlphabet[(b1 & 15) << 2] : '=';
    at[3] = '=';
  }
  return out;
}

std::string base64Decode(std::string const& text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  unsigned group = 0;  // the positions read so far, 6 bits each
  int count = 0;
  for (char c : text) {
    std::int8_t p = kPositions[static_cast<unsigned char>(c)];
    if (p == kNotInAlphabet) break;
    group = (group << 6) | static_cast<unsigned>(p);
    if (++count == 4) {
      out += static_cast<char>((group >> 16) & 0xFF);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // A partial group: two characters give one byte, three give two.
  if (count == 2) {
    out += static_cast<char>((group >> 4) & 0xFF);
  } else if (count == 3) {
    out += static_cast<char>((group >> 10) & 0xFF);
    out += static_cast<char>((group >> 2) & 0xFF);
  }
  return out;
}
