// Reads one number of SVG path data: an optional sign and digits with at most
// one point, no exponent, converted the same way whatever the process locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Razudud {

// True for the separators of path data: comma and ASCII white space.
bool isSvgSeparator(char c);

// Advances pos past separators.
void skipSvgSeparators(std::string_view text, std::size_t& pos);

// Skips separators, then reads the number at pos and moves pos past it.
// Empty when no number starts there or it lies beyond the range of float
// (pos is then unspecified).
std::optional<float> readSvgNumber(std::string_view text, std::size_t& pos);

}  // namespace Razudud
