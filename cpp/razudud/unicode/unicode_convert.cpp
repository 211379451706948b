#include "razudud/unicode/unicode_convert.h"

#include "metrics/metrics.h"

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

std::u32string utf8ToUtf32(std::string_view utf8, bool* ok) {
  if (ok) *ok = true;
  // Sized once to the largest it can become, written through a pointer and
  // cut to length at the end.
  std::u32string out(utf8.size(), U'\0');
  char32_t* dst = out.data();
  std::size_t i = 0;
  while (i < utf8.size()) {
    Lead lead = readLead(static_cast<unsigned char>(utf8[i]));
    if (lead.length == 0) return fail<std::u32string>(ok);
    if (utf8.size() - i < static_cast<std::size_t>(lead.length)) return fail<std::u32string>(ok);
    char32_t c = lead.bits;
    for (int k = 1; k < lead.length; ++k) {
      auto b = static_cast<unsigned char>(utf8[i + k]);
      if ((b & 0xC0) != 0x80) return fail<std::u32string>(ok);
      c = (c << 6) | (b & 0x3F);
    }
    if (c < kMinForLength[lead.length] || !isValidCodePoint(c)) return fail<std::u32string>(ok);
    *dst++ = c;
    i += static_cast<std::size_t>(lead.length);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string utf32ToUtf8(std::u32string const& text, bool* ok) {
  if (ok) *ok = true;
  std::string out(text.size() * 4, '\0');
  char* dst = out.data();
  for (char32_t c : text) {
    if (!isValidCodePoint(c)) return fail<std::string>(ok);
    dst = writeUtf8(dst, c);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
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
      out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace detail

std::u32string toUTF32(std::string const& utf8) {
  VELRA_TIMED_AS("toUTF32");
  bool ok = false;
  std::u32string out = detail::utf8ToUtf32(utf8, &ok);
  return ok ? out : std::u32string();
}

std::string fromUTF32(std::u32string const& text) {
  VELRA_TIMED_AS("fromUTF32");
  bool ok = false;
  std::string out = detail::utf32ToUtf8(text, &ok);
  return ok ? out : std::string();
}

std::string toUTF16(std::u32string const& text) {
  VELRA_TIMED_AS("toUTF16");
  if (text.empty()) return std::string();
  bool ok = false;
  std::string out = detail::utf32ToUtf8(text, &ok);
  return ok ? out : std::string();
}

}  // namespace UnicodeConvert
