#include "json/json_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The two-character escapes; other control bytes become \u00xx.
constexpr std::array<char, 0x60> kShortEscapes = [] {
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

void appendEscaped(std::string& out, unsigned char c) {
  char shortForm = c < kShortEscapes.size() ? kShortEscapes[c] : 0;
  if (shortForm) {
    out += '\\';
    out += shortForm;
  } else if (c < 0x20) {
    out += "\\u00";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string escapeJsonString(std::string const& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) appendEscaped(out, static_cast<unsigned char>(c));
  out += '"';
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
  out += escapeJsonString(name);
  out += ':';
  return *this;
}

JsonWriter& JsonWriter::value(bool b) { return complete(b ? "true" : "false"); }

JsonWriter& JsonWriter::value(std::int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);  // locale-free, handles INT64_MIN
  return complete(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

JsonWriter& JsonWriter::value(std::string const& s) { return complete(escapeJsonString(s)); }

JsonWriter& JsonWriter::value(char const* s) {
  return complete(escapeJsonString(s ? std::string(s) : std::string()));
}

JsonWriter& JsonWriter::nullValue() { return complete("null"); }
