// parseJson: reads one JSON text into a JsonValue. Any syntax error, a number
// out of the double range, or nesting deeper than kMaxJsonDepth gives no value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "json/json_value.h"
#include "velra_export.h"

// Arrays and objects open at once; deeper texts fail instead of exhausting the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Text after the value (past white space) is not looked at. Never throws for bad input.
VELRA_API std::optional<JsonValue> parseJson(std::string const& text);
