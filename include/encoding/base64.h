// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
// Decoding is lenient: it stops at the first byte outside the alphabet.
#pragma once

#include <cstddef>
#include <string>

#include "velra_export.h"

VELRA_API std::string base64Encode(unsigned char const* data, std::size_t length);
inline std::string base64Encode(char const* data, std::size_t length) {
  return base64Encode(reinterpret_cast<unsigned char const*>(data), length);
}

// Reads up to the first "=" or non-alphabet byte and never reports an error:
// a final group of two or three characters gives one or two bytes.
VELRA_API std::string base64Decode(std::string const& text);
