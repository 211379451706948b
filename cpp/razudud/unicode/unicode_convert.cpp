/*
 * Converts strictly between UTF-8, UTF-16 and UTF-32: one ill-formed unit rejects the whole input,
 * and no replacement character is put in. decodeUtf8 and encodeUtf8 work on raw buffers whose size
 * the caller guarantees; the append functions size those buffers and keep a failed run out of the
 * result, and the UTF-8 string functions build on them. The detail conversions report failure,
 * whereas the outer ones just return an empty string.
 */
#include "razudud/unicode/unicode_convert.h"

#include "metrics/metrics.h"
#include "razudud/unicode/utf32_buffer.h"

namespace UnicodeConvert {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool isValidCodePoint(char32_t c) { return c <= kMaxCodePoint && !isSurrogate(c); }

// Length of the sequence a lead byte starts and the value bits it carries;
// length 0 marks a byte that cannot lead.
struct Lead {
  int length;
  char32_t bits;
};

// Looks at the bit pattern alone: 0xC0, 0xC1 and 0xF5 to 0xF7 pass here although no valid sequence
// starts with them, and decodeUtf8 rejects them by value.
Lead readLead(unsigned char b) {
  if (b < 0x80) return {1, b};
  if (b >= 0xC0 && b <= 0xDF) return {2, static_cast<char32_t>(b & 0x1F)};
  if (b >= 0xE0 && b <= 0xEF) return {3, static_cast<char32_t>(b & 0x0F)};
  if (b >= 0xF0 && b <= 0xF7) return {4, static_cast<char32_t>(b & 0x07)};
  return {0, 0};
}

// The smallest value each sequence length may encode; below it is overlong.
constexpr char32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};

template <typename Result>
Result fail(bool* ok) {
  if (ok) *ok = false;
  return Result();
}

// Writes the UTF-8 of a valid code point at `out` and returns the end.
char* writeUtf8(char* out, char32_t c) {
  if (c <= 0x7F) {
    *out++ = static_cast<char>(c);
  } else if (c <= 0x7FF) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0xFFFF) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

namespace detail {

std::ptrdiff_t decodeUtf8(std::string_view utf8, char32_t* dst) {
  char32_t* const first = dst;
  std::size_t i = 0;
  while (i < utf8.size()) {
    Lead lead = readLead(static_cast<unsigned char>(utf8[i]));
    // Checked before the loop, so that a sequence cut off at the end of the input is not read past
    // it.
    bool ok = lead.length != 0 && utf8.size() - i >= static_cast<std::size_t>(lead.length);
    char32_t c = lead.bits;
    for (int k = 1; ok && k < lead.length; ++k) {
      auto b = static_cast<unsigned char>(utf8[i + k]);
      ok = (b & 0xC0) == 0x80;
      // E3 81 82 grows from 3 to 0xC1 to 0x3042.
      c = (c << 6) | (b & 0x3F);
    }
    // C0 AF would give 0x2F, below the two-byte minimum of 0x80, and ED A0 80 the surrogate
    // 0xD800; both are refused.
    if (!ok || c < kMinForLength[lead.length] || !isValidCodePoint(c)) return -1;
    *dst++ = c;
    i += static_cast<std::size_t>(lead.length);
  }
  return dst - first;
}

// Needs room for four bytes per code point at dst. On nullptr the bytes before the bad code point
// are already written, so the caller has to discard them.
char* encodeUtf8(std::u32string_view text, char* dst) {
  for (char32_t c : text) {
    if (!isValidCodePoint(c)) return nullptr;
    dst = writeUtf8(dst, c);
  }
  return dst;
}

bool appendUtf8AsUtf32(std::string_view utf8, std::u32string& out) {
  // Grown once to the largest it can become and cut to length at the end.
  std::size_t start = out.size();
  out.resize(start + utf8.size());
  std::ptrdiff_t n = decodeUtf8(utf8, out.data() + start);
  // On failure this also cuts off what was decoded before the bad byte.
  out.resize(n < 0 ? start : start + static_cast<std::size_t>(n));
  return n >= 0;
}

bool appendUtf32AsUtf8(std::u32string_view text, std::string& out) {
  // Encoded in a buffer the thread keeps at its largest size, so that no
  // byte is cleared before it is written, then copied once.
  thread_local std::string bytes;
  // After a text of 100000 code points the buffer holds 400000 bytes; a following one of 10 needs
  // 40, so the large block is released first.
  if (bytes.size() > text.size() * 4 && bytes.capacity() > (1u << 14)) freshScratch(bytes, text.size() * 4);
  if (bytes.size() < text.size() * 4) bytes.resize(text.size() * 4);
  char* end = encodeUtf8(text, bytes.data());
  if (!end) return false;
  out.append(bytes.data(), static_cast<std::size_t>(end - bytes.data()));
  return true;
}

// An empty result can also come from empty input; only ok tells the two apart.
std::u32string utf8ToUtf32(std::string_view utf8, bool* ok) {
  std::u32string out;
  bool good = appendUtf8AsUtf32(utf8, out);
  if (ok) *ok = good;
  return out;
}

std::string utf32ToUtf8(std::u32string const& text, bool* ok) {
  std::string out;
  bool good = appendUtf32AsUtf8(text, out);
  if (ok) *ok = good;
  return out;
}

std::u32string utf16ToUtf32(std::u16string_view units, bool* ok) {
  if (ok) *ok = true;
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t h = units[i];
    if (!isSurrogate(h)) {
      out.push_back(h);
      continue;
    }
    if (h >= 0xDC00) return fail<std::u32string>(ok);  // low surrogate first
    if (i + 1 >= units.size()) return fail<std::u32string>(ok);
    char16_t l = units[i + 1];
    if (l < 0xDC00 || l > 0xDFFF) return fail<std::u32string>(ok);
    // D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, and 0x10000 more is 0x1F600.
    out.push_back(0x10000 + ((static_cast<char32_t>(h - 0xD800) << 10) | (l - 0xDC00)));
    ++i;
  }
  return out;
}

std::u16string utf32ToUtf16(std::u32string const& text, bool* ok) {
  if (ok) *ok = true;
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (!isValidCodePoint(c)) return fail<std::u16string>(ok);
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      // The low ten bits need no subtraction, as 0x10000 has none of them set: 0x1F600 gives
      // 0x200, hence DE00.
      out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace detail

// Ill-formed input gives an empty string with no other sign of the failure.
std::u32string toUTF32(std::string const& utf8) {
  VELRA_TIMED_AS("toUTF32");
  std::u32string out;
  detail::appendUtf8AsUtf32(utf8, out);
  return out;
}

std::string fromUTF32(std::u32string const& text) {
  VELRA_TIMED_AS("fromUTF32");
  std::string out;
  detail::appendUtf32AsUtf8(text, out);
  return out;
}

// The bytes returned are UTF-8, the same as fromUTF32 gives.
std::string toUTF16(std::u32string const& text) {
  VELRA_TIMED_AS("toUTF16");
  std::string out;
  if (!text.empty()) detail::appendUtf32AsUtf8(text, out);
  return out;
}

}  // namespace UnicodeConvert
