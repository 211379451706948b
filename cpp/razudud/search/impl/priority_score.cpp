/*
 * Splits the newline-separated tags and keeps the best tier and the best nf bonus apart, adding
 * them only at the end, so several tags of one kind count once. For example, "news1", "ichi2" and
 * "nf05" give 100 + (49 - 5) = 144.
 */
#include "razudud/search/impl/priority_score.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace Search {

namespace {

struct Tier {
  std::string_view tag;
  unsigned int score;
};

constexpr Tier kTiers[] = {
    {"ichi1", 100}, {"news1", 100}, {"spec1", 100}, {"gai1", 100},
    {"ichi2", 50},  {"news2", 50},  {"spec2", 50},  {"gai2", 50},
};

constexpr int kNfBands = 48;  // nf01 is the most frequent band

unsigned int tierOf(std::string_view tag) {
  for (const Tier& tier : kTiers)
    if (tier.tag == tag) return tier.score;
  return 0;
}

// nf followed by an optional "-" and digits; the rest of the tag is ignored.
unsigned int nfBonusOf(std::string_view tag) {
  if (tag.size() <= 2 || tag.substr(0, 2) != "nf") return 0;
  std::int32_t band = 0;
  const char* begin = tag.data() + 2;
  // A minus sign is parsed too, so "nf-5" becomes -5 and falls to the range check below; digits
  // too large for 32 bits fail here.
  if (std::from_chars(begin, tag.data() + tag.size(), band).ec != std::errc()) return 0;
  if (band < 1 || band > kNfBands) return 0;
  return static_cast<unsigned int>(kNfBands + 1 - band);
}

}  // namespace

unsigned int priorityScore(const std::string& tags) {
  unsigned int tier = 0;
  unsigned int bonus = 0;
  std::string_view rest = tags;
  while (true) {
    const auto end = rest.find('\n');
    const std::string_view tag = rest.substr(0, end);
    tier = std::max(tier, tierOf(tag));
    bonus = std::max(bonus, nfBonusOf(tag));
    // Checked after scoring, so the last tag counts without a trailing newline.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return tier + bonus;
}

}  // namespace Search
