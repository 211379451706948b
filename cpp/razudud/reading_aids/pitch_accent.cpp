/*
 * Works out how pitch runs over a Japanese word from its accent number, where 0 means no drop and
 * n means a drop after the nth mora. Kana text is split into morae, whose count goes with an
 * accent number read from comma-separated text. Pitches and category both rest on isValidPair()
 * and come back empty for a pair it rejects. The texts of a category come from a table indexed by
 * the enum value.
 */
#include "razudud/reading_aids/pitch_accent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Razudud {

namespace {

// Small kana that join the mora before them. The small tsu, the syllabic n,
// the long-vowel mark and the small ka/ke stand as morae of their own.
constexpr std::array<char32_t, 18> kAttachingSmallKana = {
    U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3083', U'\u3085', U'\u3087', U'\u308E',
    U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7', U'\u30A9', U'\u30E3', U'\u30E5', U'\u30E7', U'\u30EE',
};

struct CategoryTexts {
  const char* name;
  const char* japanese;
  const char* description;
};

// The order must match the values of PitchCategory, because textsOf() uses the value as the index.
constexpr std::array<CategoryTexts, 4> kCategoryTexts = {{
    {"heiban", "平板",
     "Flat: low on the first mora, high for the rest, and a particle after the word stays high."},
    {"atamadaka", "頭高", "Head-high: the first mora is high, everything after it is low."},
    {"nakadaka", "中高",
     "Middle-high: it rises after the first mora and falls again inside the word."},
    {"odaka", "尾高", "Tail-high: high to the end of the word, but a particle after it drops."},
}};

constexpr CategoryTexts kUnknownCategory = {"unknown", "", ""};

const CategoryTexts& textsOf(PitchCategory category) {
  const auto index = static_cast<std::int32_t>(category);
  // An enum can hold a value outside its enumerators through a cast; such a value gets the unknown
  // texts instead of reading past the table.
  if (index < 0 || index >= static_cast<std::int32_t>(kCategoryTexts.size())) return kUnknownCategory;
  return kCategoryTexts[static_cast<std::size_t>(index)];
}

bool attachesToPreviousMora(char32_t c) {
  return std::find(kAttachingSmallKana.begin(), kAttachingSmallKana.end(), c) !=
         kAttachingSmallKana.end();
}

// Length of a character from its lead byte; a stray continuation byte is
// taken as the lead of a two-byte character.
std::size_t charLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

char32_t decode(std::string_view bytes) {
  static constexpr unsigned char kLeadPayload[] = {0x7F, 0x1F, 0x0F, 0x07};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The mask is picked by length, so bytes must hold 1 to 4 bytes. For ゃ, E3 82 83, the lead gives
  // 0x3, the next byte makes it 0xC2 and the last 0x3083.
  char32_t cp = p[0] & kLeadPayload[bytes.size() - 1];
  for (std::size_t i = 1; i < bytes.size(); ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

bool isDigits(std::string_view field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> parseAccentField(std::string_view field) {
  // The empty test is needed because isDigits() is true for an empty field. Signs and spaces are
  // refused too.
  if (field.empty() || !isDigits(field)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return static_cast<int>(value);
}

bool isValidPair(int accentType, std::size_t moraCount) {
  // The sign is tested before the cast, which would turn a negative number into a huge one.
  return moraCount != 0 && accentType >= 0 && static_cast<std::size_t>(accentType) <= moraCount;
}

}  // namespace

std::vector<std::string> getKanaMorae(std::string_view kana) {
  std::vector<std::string> morae;
  std::size_t pos = 0;
  while (pos < kana.size()) {
    const std::size_t len = charLength(static_cast<unsigned char>(kana[pos]));
    if (len > kana.size() - pos) break;  // a truncated last character is dropped
    const std::string_view ch = kana.substr(pos, len);
    // きょう becomes きょ and う. A small kana at the very start has nothing to join and stands as a
    // mora of its own.
    if (!morae.empty() && attachesToPreviousMora(decode(ch)))
      morae.back().append(ch);
    else
      morae.emplace_back(ch);
    pos += len;
  }
  return morae;
}

std::vector<int> parseAccentTypes(std::string_view text) {
  std::vector<int> types;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    // A field that does not parse is skipped without ending the list: "0,,x,2" gives 0 and 2.
    if (auto value = parseAccentField(text.substr(0, comma))) types.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return types;
}

std::vector<int> getMoraPitches(int accentType, std::size_t moraCount) {
  if (!isValidPair(accentType, moraCount)) return {};
  std::vector<int> pitches(moraCount, 0);
  const auto n = static_cast<std::size_t>(accentType);
  if (n == 0) {
    // With a single mora the range is empty and the word stays low.
    std::fill(pitches.begin() + 1, pitches.end(), 1);
  } else if (n == 1) {
    pitches[0] = 1;
  } else {
    // Morae 2 to n are high: accent 3 over 4 morae gives 0 1 1 0.
    std::fill(pitches.begin() + 1, pitches.begin() + static_cast<std::ptrdiff_t>(n), 1);
  }
  return pitches;
}

// After any drop the particle is low, even when the drop falls on the last mora, so the mora count
// does not matter. Unlike its neighbours, this does not check the pair.
bool isFollowingParticleHigh(int accentType, std::size_t /*moraCount*/) { return accentType == 0; }

std::optional<PitchCategory> getPitchCategory(int accentType, std::size_t moraCount) {
  if (!isValidPair(accentType, moraCount)) return std::nullopt;
  if (accentType == 0) return PitchCategory::Heiban;
  // Tested before the comparison with the mora count, so a one-mora word with accent 1 counts as
  // head-high.
  if (accentType == 1) return PitchCategory::Atamadaka;
  if (static_cast<std::size_t>(accentType) == moraCount) return PitchCategory::Odaka;
  return PitchCategory::Nakadaka;
}

const char* pitchCategoryName(PitchCategory category) { return textsOf(category).name; }

const char* pitchCategoryJapanese(PitchCategory category) { return textsOf(category).japanese; }

const char* pitchCategoryDescription(PitchCategory category) { return textsOf(category).description; }

}  // namespace Razudud
