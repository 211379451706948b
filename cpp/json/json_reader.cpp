#include "json/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace {

bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes after a simple backslash escape; any other byte stands for itself.
char simpleEscape(char c) {
  switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;
  }
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

struct Literal {
  std::string_view text;
  JsonType kind;
  bool value;
};

constexpr Literal kLiterals[] = {
    {"true", JsonType::Bool, true}, {"false", JsonType::Bool, false}, {"null", JsonType::Null, false}};

// Recursive descent over the text; `depth_` counts the open arrays and
// objects. Every read fills a fresh value in place, so nothing is moved twice.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> parse() {
    if (text_.empty()) return std::nullopt;
    std::optional<JsonValue> value(std::in_place);
    if (!readValue(*value)) return std::nullopt;
    skipSpace();
    return value;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t remaining() const { return text_.size() - pos_; }

  void skipSpace() {
    while (!atEnd() && isJsonSpace(peek())) ++pos_;
  }

  bool readValue(JsonValue& out) {
    skipSpace();
    if (atEnd()) return false;
    char c = peek();
    if (c == '"') return readString(out);
    if (c == '-' || isDigit(c)) return readNumber(out);
    if (c == '[') return readArray(out);
    if (c == '{') return readObject(out);
    return readLiteral(out);
  }

  bool readLiteral(JsonValue& out) {
    for (auto const& lit : kLiterals) {
      if (text_.substr(pos_, lit.text.size()) == lit.text) {
        pos_ += lit.text.size();
        out.kind = lit.kind;
        out.boolValue = lit.value;
        return true;
      }
    }
    return false;
  }

  // The number's text: -? digits* (. digits*)? ([eE] [+-]? digits*)?
  std::string_view scanNumber(bool& fractional) {
    std::size_t start = pos_;
    auto digits = [this] { while (!atEnd() && isDigit(peek())) ++pos_; };
    if (peek() == '-') ++pos_;
    digits();
    fractional = false;
    if (!atEnd() && peek() == '.') {
      fractional = true;
      ++pos_;
      digits();
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      fractional = true;
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      digits();
    }
    return text_.substr(start, pos_ - start);
  }

  // from_chars reads like strtod in the "C" locale: the longest valid prefix,
  // whatever locale the host has set. Like strtod it refuses overflow and
  // underflow to zero; strtod also reports subnormal results as underflow.
  static bool toDouble(std::string_view s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec != std::errc()) return false;
    return out == 0.0 || std::fabs(out) >= std::numeric_limits<double>::min();
  }

  bool readNumber(JsonValue& out) {
    bool fractional = false;
    std::string_view s = scanNumber(fractional);
    double value = 0.0;
    if (fractional) {
      if (!toDouble(s, value)) return false;
    } else {
      std::int64_t n = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), n);
      if (r.ec == std::errc::result_out_of_range) {
        if (!toDouble(s, value)) return false;
      } else if (r.ec != std::errc()) {
        return false;  // a lone minus sign
      } else {
        value = static_cast<double>(n);
      }
    }
    out.kind = JsonType::Number;
    out.numberValue = value;
    return true;
  }

  // Four bytes after \u; only their leading hex digits count, none gives 0.
  std::uint32_t readHex4() {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      int d = hexDigit(text_[pos_ + i]);
      if (d < 0) break;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    pos_ += 4;
    return v;
  }

  // Called just past "\u".
  bool readUnicodeEscape(std::string& out) {
    if (remaining() < 4) return false;
    std::uint32_t first = readHex4();
    if (first >= 0xDC00 && first <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else if (first >= 0xD800 && first <= 0xDBFF) {
      if (remaining() >= 6 && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
        pos_ += 2;
        std::uint32_t second = readHex4();
        bool low = second >= 0xDC00 && second <= 0xDFFF;
        appendUtf8(out, low ? 0x10000 + (first - 0xD800) * 0x400 + (second - 0xDC00) : kReplacement);
      } else {
        appendUtf8(out, kReplacement);
      }
    } else {
      appendUtf8(out, first);
    }
    return true;
  }

  bool readStringText(std::string& out) {
    ++pos_;  // the opening quote
    while (!atEnd()) {
      // Plain bytes are copied as one run, up to the next quote or backslash.
      std::size_t stop = text_.find_first_of("\"\\", pos_);
      if (stop == std::string_view::npos) return false;
      out.append(text_.data() + pos_, stop - pos_);
      pos_ = stop + 1;
      if (text_[stop] == '"') return true;
      if (atEnd()) return false;
      char e = text_[pos_++];
      if (e == 'u') {
        if (!readUnicodeEscape(out)) return false;
      } else {
        out += simpleEscape(e);
      }
    }
    return false;
  }

  bool readString(JsonValue& out) {
    out.kind = JsonType::String;
    return readStringText(out.stringValue);
  }

  // Opens a container of `kind` at its opening byte; false once the depth
  // bound is reached. `done` tells whether it closed at once ("[ ]", "{ }").
  bool enter(JsonValue& out, JsonType kind, char close, bool& done) {
    if (depth_ >= kMaxJsonDepth) return false;
    ++depth_;
    ++pos_;
    out.kind = kind;
    skipSpace();
    done = !atEnd() && peek() == close;
    if (done) ++pos_;
    return true;
  }

  // After an element: true with `done` set at the closing byte, true at a comma.
  bool separator(char close, bool& done) {
    skipSpace();
    if (atEnd()) return false;
    char c = text_[pos_++];
    done = c == close;
    return done || c == ',';
  }

  bool readArray(JsonValue& out) {
    bool done = false;
    if (!enter(out, JsonType::Array, ']', done)) return false;
    while (!done) {
      if (!readValue(out.arrayValue.emplace_back())) return false;
      if (!separator(']', done)) return false;
    }
    --depth_;
    return true;
  }

  bool readObject(JsonValue& out) {
    bool done = false;
    if (!enter(out, JsonType::Object, '}', done)) return false;
    std::string name;
    while (!done) {
      name.clear();
      skipSpace();
      if (atEnd() || peek() != '"' || !readStringText(name)) return false;
      skipSpace();
      if (atEnd() || peek() != ':') return false;
      ++pos_;
      // A later member of the same name replaces the earlier one.
      JsonValue& member = out.objectValue[name];
      member = JsonValue();
      if (!readValue(member)) return false;
      if (!separator('}', done)) return false;
    }
    --depth_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<JsonValue> parseJson(std::string const& text) { return Reader(text).parse(); }
