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

std::string base64Encode(unsigned char const* data, std::size_t length) {
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    std::size_t left = length - i;
    unsigned b0 = data[i];
    unsigned b1 = left > 1 ? data[i + 1] : 0;
    unsigned b2 = left > 2 ? data[i + 2] : 0;
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    out += left > 2 ? kAlphabet[b2 & 63] : '=';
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
