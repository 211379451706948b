// JsonValue: one JSON value as a plain record (null, bool, number, string,
// array, object with members ordered by name). Copying copies the whole tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "velra_export.h"

enum class JsonType : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct VELRA_API JsonValue {
  JsonType kind = JsonType::Null;
  bool boolValue = false;
  double numberValue = 0.0;  // integers too: every number is a double
  std::string stringValue;
  std::vector<JsonValue> arrayValue;
  std::map<std::string, JsonValue> objectValue;  // byte-wise name order

  JsonValue() = default;
  JsonValue(bool b) : kind(JsonType::Bool), boolValue(b) {}
  JsonValue(std::int64_t n) : kind(JsonType::Number), numberValue(static_cast<double>(n)) {}
  JsonValue(int n) : JsonValue(static_cast<std::int64_t>(n)) {}
  JsonValue(double d) : kind(JsonType::Number), numberValue(d) {}
  JsonValue(std::string s) : kind(JsonType::String), stringValue(std::move(s)) {}
  // Without this a string literal would pick the bool constructor.
  JsonValue(char const* s) : JsonValue(std::string(s ? s : "")) {}
  // The empty value of a kind: JsonValue(JsonType::Array), JsonValue(JsonType::Object).
  explicit JsonValue(JsonType k) : kind(k) {}

  // A moved-from value keeps kind, bool and number; its string, array and
  // members are left empty.
  JsonValue(JsonValue const&) = default;
  JsonValue& operator=(JsonValue const&) = default;
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() = default;

  bool asBool(bool def = false) const;
  // Truncates toward zero; numbers beyond the 64-bit range saturate, NaN gives def.
  std::int64_t asInt(std::int64_t def = 0) const;
  double asDouble(double def = 0.0) const;
  std::string const& asString() const;  // the shared empty string unless a String

  std::size_t size() const;
  JsonValue const& at(std::size_t index) const;  // the shared null when out of range
  bool contains(std::string const& name) const;
  JsonValue const& get(std::string const& name) const;  // the shared null when missing

  void push(JsonValue value);                          // Array only
  void set(std::string const& name, JsonValue value);  // Object only
};
