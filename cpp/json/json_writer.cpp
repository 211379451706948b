/*
 * Builds JSON text by appending to one string, while a single flag records whether the next item
 * needs a comma in front. A finished value or a closed container sets the flag; an opening bracket
 * or a key leaves it clear, so a first member and the value after a key get none. Nesting is not
 * tracked, so the caller must balance the begin and end calls and write a key before each value in
 * an object.
 */
#include "json/json_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The two-character escapes; other control bytes become \u00xx.
constexpr std::array<char, 0x60> kShortEscapes = [] {
  // A zero entry means no short form. The highest index used is the backslash, 0x5C, so 0x60
  // entries are enough.
  std::array<char, 0x60> t{};
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

constexpr char kHexDigits[] = "0123456789abcdef";

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void appendEscapedByte(std::string& out, unsigned char c) {
  out += '\\';
  // The index stays inside the table only because needsEscape has already passed the byte.
  if (char shortForm = kShortEscapes[c]) {
    out += shortForm;
  } else {
    out += "u00";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  }
}

// Appends the quoted, escaped text; runs of plain bytes are appended whole.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative and UTF-8 text passes
    // through unchanged.
    auto c = static_cast<unsigned char>(text[i]);
    if (!needsEscape(c)) continue;
    // For a"b this appends a, then the escape, and start moves to b, which the append after the
    // loop writes.
    out.append(text.data() + start, i - start);
    appendEscapedByte(out, c);
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '"';
}

}  // namespace

std::string escapeJsonString(std::string const& text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendJsonString(out, text);
  return out;
}

void JsonWriter::comma() {
  if (needComma) out += ',';
  needComma = false;
}

JsonWriter& JsonWriter::complete(std::string_view text) {
  comma();
  out += text;
  needComma = true;
  return *this;
}

JsonWriter& JsonWriter::beginObject() {
  comma();
  out += '{';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  comma();
  out += '[';
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  out += '}';
  needComma = true;
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out += ']';
  needComma = true;
  return *this;
}

JsonWriter& JsonWriter::key(std::string const& name) {
  comma();
  appendJsonString(out, name);
  out += ':';
  return *this;
}

JsonWriter& JsonWriter::value(bool b) { return complete(b ? "true" : "false"); }

JsonWriter& JsonWriter::value(std::int64_t n) {
  char buf[24];
  // The longest result, INT64_MIN, takes 20 characters, so the buffer always suffices; no
  // terminator is written, hence the explicit length.
  auto r = std::to_chars(buf, buf + sizeof buf, n);  // locale-free, handles INT64_MIN
  return complete(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

JsonWriter& JsonWriter::value(std::string const& s) { return string(s); }

// A null pointer is written as an empty string, not as null.
JsonWriter& JsonWriter::value(char const* s) { return string(s ? std::string_view(s) : std::string_view()); }

JsonWriter& JsonWriter::string(std::string_view s) {
  comma();
  appendJsonString(out, s);
  needComma = true;
  return *this;
}

JsonWriter& JsonWriter::nullValue() { return complete("null"); }
