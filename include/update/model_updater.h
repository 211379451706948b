// Update: the digest check that every publisher-described download passes
// before it is put in place.
#pragma once

#include <string>

#include "velra_export.h"

namespace Update {

// True when `path` is a readable regular file whose SHA-256, in lower-case
// hexadecimal, equals `expectedHex` lower-cased. Nothing is trimmed, so a
// trailing line break never matches; a read error or a folder is false.
VELRA_API bool verifyFileSha256(const std::string& path, const std::string& expectedHex);

}  // namespace Update
