// JsonWriter: builds compact JSON text by chained calls, without any white
// space. It writes exactly what it is told and does not check nesting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "velra_export.h"

// The text in double quotes, with the JSON escapes for quote, backslash and
// bytes below 0x20; every other byte (0x7F, "/", UTF-8) is copied unchanged.
VELRA_API std::string escapeJsonString(std::string const& text);

struct VELRA_API JsonWriter {
  std::string out;         // the text written so far
  bool needComma = false;  // the last thing written was a complete value

  JsonWriter& beginObject();
  JsonWriter& beginArray();
  JsonWriter& endObject();
  JsonWriter& endArray();
  JsonWriter& key(std::string const& name);

  JsonWriter& value(bool b);
  JsonWriter& value(std::int64_t n);
  JsonWriter& value(int n) { return value(static_cast<std::int64_t>(n)); }
  JsonWriter& value(std::string const& s);
  JsonWriter& value(char const* s);  // a null pointer writes ""
  JsonWriter& nullValue();

  JsonWriter& member(std::string const& name, bool b) { return key(name).value(b); }
  JsonWriter& member(std::string const& name, int n) { return key(name).value(n); }
  JsonWriter& member(std::string const& name, std::int64_t n) { return key(name).value(n); }
  JsonWriter& member(std::string const& name, char const* s) { return key(name).value(s); }
  JsonWriter& member(std::string const& name, std::string const& s) { return key(name).value(s); }
  JsonWriter& nullMember(std::string const& name) { return key(name).nullValue(); }

 private:
  void comma();
  JsonWriter& complete(std::string_view text);
  JsonWriter& string(std::string_view s);
};
