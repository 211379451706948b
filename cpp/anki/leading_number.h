// leadingInteger: reads a decimal integer at the start of a text the way the
// standard string-to-number conversions do (leading blanks skipped, an
// optional sign, trailing text ignored), without depending on the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Anki {

// No number at the start, or one beyond the 64-bit range, gives none; a
// caller that must tell the two apart passes `outOfRange`.
std::optional<std::int64_t> leadingInteger(std::string_view text, bool* outOfRange = nullptr);

}  // namespace Anki
