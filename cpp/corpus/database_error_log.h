// The one log line of a caught database error: "{label}: {error} at
// {operation} {file}:{line}" at the debug level, located at the handler.
#pragma once

#include <exception>
#include <source_location>
#include <string_view>

namespace Razudud {

void logDatabaseError(std::string_view label, const std::exception& error,
                      std::string_view operation,
                      std::source_location where = std::source_location::current());

}  // namespace Razudud
