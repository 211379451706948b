// Razudud::SenseTags: the groups of JMdict senses that a learner may hide
// (setting "dictionary.senses.hide") and the table of misc tags per group.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Razudud::SenseTags {

enum class Group : std::uint32_t {
  Offensive = 0,
  Slang = 1,
  Colloquial = 2,
  Obsolete = 3,
  Rare = 4,
  Dialect = 5,
  Names = 6,
  Honorific = 7,
  Formal = 8,
  Jocular = 9,
  Gendered = 10,
  Childish = 11,
  None = 12,
};

// The name a learner writes in the setting; empty for None and any value
// outside the twelve groups.
std::string_view nameOf(Group group);
// The group of exactly this name (case-sensitive), else None.
Group groupFromName(std::string_view name);
// offensive, slang, colloquial, obsolete, rare, dialect, names.
std::vector<Group> defaultHidden();
// The group of a misc tag text as the MISC table holds it, else None.
Group groupOfMiscTag(std::string_view tag);

// A set of groups, bit n for group n.
struct Mask {
  std::uint32_t bits = 0;

  void add(Group group);
  bool has(Group group) const;
  bool hidesMiscTag(std::string_view tag) const;
  bool empty() const { return bits == 0; }
};

// The mask the setting names now; an empty list gives the default groups,
// unknown names are logged and skipped.
Mask configuredMask();
// configuredMask() as read on first use; kept for the life of the process.
const Mask& processMask();

}  // namespace Razudud::SenseTags
