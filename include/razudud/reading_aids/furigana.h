// Furigana distribution: splits a written form into segments and gives each
// the stretch of the reading drawn over it, never over kana already written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velra_export.h"

namespace Razudud {

// (segment text, reading drawn over it; empty for none), in written order.
using FuriganaSegments = std::vector<std::pair<std::string, std::string>>;

// A word in its dictionary form and its reading.
VELRA_API FuriganaSegments distributeFurigana(std::string_view written, std::string_view reading);

// An inflected surface form whose dictionary form and reading are known:
// the stem shared with the dictionary form is read, the ending is not.
VELRA_API FuriganaSegments distributeFuriganaInflected(std::string_view surface,
                                                       std::string_view dictionaryForm,
                                                       std::string_view dictionaryReading);

// The dictionary form when the surface form is empty or the same, else the
// inflected distribution.
VELRA_API FuriganaSegments distributeFuriganaForDisplay(std::string_view surface,
                                                        std::string_view dictionaryForm,
                                                        std::string_view dictionaryReading);

}  // namespace Razudud
