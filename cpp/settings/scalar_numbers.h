// Number text of YAML scalars, read and written without the process locale,
// so a host that changes its locale never changes what a setting says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// The YAML library's integer reading: an optional sign, then "0x" for
// hexadecimal, a leading "0" for octal, else decimal; no leading white
// space; only white space may follow. False on overflow or junk.
bool parseInteger(std::string_view text, std::int64_t& out);
bool parseInteger(std::string_view text, std::int32_t& out);

// A real number as the "C" locale reads it, or one of YAML's spellings of
// infinity and NaN.
bool parseFloat(std::string_view text, float& out);

std::string formatInteger(std::int64_t value);
// 17 significant digits, so the text reads back as the same float.
std::string formatFloat(float value);

// The scalar at `node` as an integer. Raises YAML::InvalidNode for a node
// that does not exist and YAML::TypedBadConversion<T> for anything that
// does not read as T, as the YAML library's own conversion does.
template <typename T>
T readInteger(YAML::Node const& node) {
  T value{};
  if (node.Type() != YAML::NodeType::Scalar || !parseInteger(node.Scalar(), value))
    throw YAML::TypedBadConversion<T>(node.Mark());
  return value;
}

}  // namespace Settings::detail
