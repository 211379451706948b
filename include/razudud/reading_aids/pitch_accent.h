// Pitch accent: splits a kana reading into morae, reads UniDic accent-type
// texts, and derives the high/low pattern, the category and its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velra_export.h"

namespace Razudud {

enum class PitchCategory : std::int32_t {
  Heiban = 0,     // flat
  Atamadaka = 1,  // head-high
  Nakadaka = 2,   // middle-high
  Odaka = 3,      // tail-high
};

// The morae of a UTF-8 reading; small kana attach to the mora before them.
VELRA_API std::vector<std::string> getKanaMorae(std::string_view kana);

// Accent types of a text such as "0" or "1,0"; unusable fields are skipped.
VELRA_API std::vector<int> parseAccentTypes(std::string_view text);

// One entry per mora, 1 high and 0 low; empty for an invalid pair.
VELRA_API std::vector<int> getMoraPitches(int accentType, std::size_t moraCount);

VELRA_API bool isFollowingParticleHigh(int accentType, std::size_t moraCount);

VELRA_API std::optional<PitchCategory> getPitchCategory(int accentType, std::size_t moraCount);

// Static texts: the romanised name, the Japanese name, an English description.
VELRA_API const char* pitchCategoryName(PitchCategory category);
VELRA_API const char* pitchCategoryJapanese(PitchCategory category);
VELRA_API const char* pitchCategoryDescription(PitchCategory category);

}  // namespace Razudud
