#include "json/json_value.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Accessors hand these out for a wrong kind or a missing element, so a chain
// of lookups never fails. Both live until process exit.
JsonValue const& sharedNull() {
  static JsonValue const value;
  return value;
}

std::string const& sharedEmptyString() {
  static std::string const value;
  return value;
}

// Both are touched at load time, before any thread can race on them.
[[maybe_unused]] JsonValue const& kLoadNull = sharedNull();
[[maybe_unused]] std::string const& kLoadEmpty = sharedEmptyString();

}  // namespace

JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind(other.kind),
      boolValue(other.boolValue),
      numberValue(other.numberValue),
      stringValue(std::move(other.stringValue)),
      arrayValue(std::move(other.arrayValue)),
      objectValue(std::move(other.objectValue)) {
  other.stringValue.clear();
  other.arrayValue.clear();
  other.objectValue.clear();
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this == &other) return *this;
  kind = other.kind;
  boolValue = other.boolValue;
  numberValue = other.numberValue;
  // Through a temporary: `other` may be an element of this value's own tree.
  JsonValue keep(std::move(other));
  stringValue = std::move(keep.stringValue);
  arrayValue = std::move(keep.arrayValue);
  objectValue = std::move(keep.objectValue);
  return *this;
}

bool JsonValue::asBool(bool def) const { return kind == JsonType::Bool ? boolValue : def; }

std::int64_t JsonValue::asInt(std::int64_t def) const {
  if (kind != JsonType::Number || std::isnan(numberValue)) return def;
  // 2^63 is exact as a double; anything at or past it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (numberValue >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (numberValue < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(numberValue);
}

double JsonValue::asDouble(double def) const { return kind == JsonType::Number ? numberValue : def; }

std::string const& JsonValue::asString() const {
  return kind == JsonType::String ? stringValue : sharedEmptyString();
}

std::size_t JsonValue::size() const {
  if (kind == JsonType::Array) return arrayValue.size();
  if (kind == JsonType::Object) return objectValue.size();
  return 0;
}

JsonValue const& JsonValue::at(std::size_t index) const {
  if (kind != JsonType::Array || index >= arrayValue.size()) return sharedNull();
  return arrayValue[index];
}

bool JsonValue::contains(std::string const& name) const {
  return kind == JsonType::Object && objectValue.count(name) != 0;
}

JsonValue const& JsonValue::get(std::string const& name) const {
  if (kind != JsonType::Object) return sharedNull();
  auto it = objectValue.find(name);
  return it == objectValue.end() ? sharedNull() : it->second;
}

void JsonValue::push(JsonValue value) {
  if (kind == JsonType::Array) arrayValue.push_back(std::move(value));
}

void JsonValue::set(std::string const& name, JsonValue value) {
  if (kind == JsonType::Object) objectValue.insert_or_assign(name, std::move(value));
}
