/*
 * Turns the learner's list of hidden groups into a bit mask and tests misc tags against it. A
 * setting name goes through groupFromName to a Group and then to a bit of the Mask; a misc tag
 * goes through the tag table to its Group, whose bit hidesMiscTag looks up. The enum value is both
 * index into the name list and bit number, so the enum, kGroupNames and kGroupCount have to change
 * together. Group::None lies just past the last index and can't enter a mask.
 */
#include "razudud/sense_tags.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"

namespace Razudud::SenseTags {

namespace {

constexpr std::size_t kGroupCount = 12;

// In the order of the enum values, as position and Group are converted by a plain cast: "rare"
// stands at 4 because Group::Rare is 4.
constexpr std::array<std::string_view, kGroupCount> kGroupNames = {
    "offensive", "slang",    "colloquial", "obsolete", "rare",     "dialect",
    "names",     "honorific", "formal",    "jocular",  "gendered", "childish",
};

constexpr std::array<Group, 7> kDefaultHidden = {
    Group::Offensive, Group::Slang,   Group::Colloquial, Group::Obsolete,
    Group::Rare,      Group::Dialect, Group::Names,
};

// Misc tags as the compiler stores them (their descriptions). Dialect has no
// tag: a sense is a dialect sense by its dial column.
constexpr std::pair<std::string_view, Group> kMiscTags[] = {
    {"vulgar expression or word", Group::Offensive},
    {"derogatory", Group::Offensive},
    {"sensitive", Group::Offensive},
    {"slang", Group::Slang},
    {"Internet slang", Group::Slang},
    {"manga slang", Group::Slang},
    {"colloquial", Group::Colloquial},
    {"familiar language", Group::Colloquial},
    {"archaic", Group::Obsolete},
    {"obsolete term", Group::Obsolete},
    {"dated term", Group::Obsolete},
    {"historical term", Group::Obsolete},
    {"rare term", Group::Rare},
    {"organization name", Group::Names},
    {"work of art, literature, music, etc. name", Group::Names},
    {"company name", Group::Names},
    {"product name", Group::Names},
    {"service", Group::Names},
    {"character", Group::Names},
    {"family or surname", Group::Names},
    {"place name", Group::Names},
    {"event", Group::Names},
    {"full name of a particular person", Group::Names},
    {"fiction", Group::Names},
    {"quotation", Group::Names},
    {"deity", Group::Names},
    {"mythology", Group::Names},
    {"legend", Group::Names},
    {"given name or forename, gender not specified", Group::Names},
    {"object", Group::Names},
    {"unclassified name", Group::Names},
    {"ship name", Group::Names},
    {"document", Group::Names},
    {"creature", Group::Names},
    {"religion", Group::Names},
    {"group", Group::Names},
    {"honorific or respectful (sonkeigo) language", Group::Honorific},
    {"polite (teineigo) language", Group::Honorific},
    {"humble (kenjougo) language", Group::Honorific},
    {"formal or literary term", Group::Formal},
    {"poetical term", Group::Formal},
    {"jocular, humorous term", Group::Jocular},
    {"euphemistic", Group::Jocular},
    {"female term or language", Group::Gendered},
    {"male term or language", Group::Gendered},
    {"children's language", Group::Childish},
    {"word usually written using kana alone", Group::None},
    {"abbreviation", Group::None},
    {"onomatopoeic or mimetic word", Group::None},
    {"yojijukugo", Group::None},
    {"idiomatic expression", Group::None},
    {"proverb", Group::None},
};

// Built on the first call and shared afterwards. The keys are views of string literals, so they
// stay valid as long as the table.
const std::unordered_map<std::string_view, Group>& miscTagTable() {
  static const std::unordered_map<std::string_view, Group> table(std::begin(kMiscTags),
                                                                  std::end(kMiscTags));
  return table;
}

std::uint32_t indexOf(Group group) { return static_cast<std::uint32_t>(group); }

}  // namespace

std::string_view nameOf(Group group) {
  return indexOf(group) < kGroupCount ? kGroupNames[indexOf(group)] : std::string_view();
}

Group groupFromName(std::string_view name) {
  for (std::size_t i = 0; i < kGroupCount; ++i)
    if (kGroupNames[i] == name) return static_cast<Group>(i);
  return Group::None;
}

std::vector<Group> defaultHidden() { return {kDefaultHidden.begin(), kDefaultHidden.end()}; }

// Matches the whole text, so "slang" and "manga slang" need entries of their own. A text that is
// not in the table gives None, just as one listed under None does.
Group groupOfMiscTag(std::string_view tag) {
  const auto& table = miscTagTable();
  auto found = table.find(tag);
  return found == table.end() ? Group::None : found->second;
}

// Names (6) sets bit 6, 0x40. The range check drops None and keeps the shift below the 32 bits of
// the mask.
void Mask::add(Group group) {
  if (indexOf(group) < kGroupCount) bits |= std::uint32_t{1} << indexOf(group);
}

bool Mask::has(Group group) const {
  return indexOf(group) < kGroupCount && (bits & (std::uint32_t{1} << indexOf(group))) != 0;
}

bool Mask::hidesMiscTag(std::string_view tag) const { return has(groupOfMiscTag(tag)); }

// {"slang", "rare"} gives bits 1 and 4, 0x12, and replaces the defaults rather than adding to
// them. A list with only unknown names ends as an empty mask that hides nothing; the defaults
// apply only when the list itself is empty.
Mask configuredMask() {
  const auto names = Settings::SettingsManager::get().getStringList("dictionary.senses.hide");
  Mask mask;
  if (names.empty()) {
    for (Group group : kDefaultHidden) mask.add(group);
    return mask;
  }
  for (const auto& name : names) {
    const Group group = groupFromName(name);
    if (group == Group::None)
      VLOG_INFO("SenseTags: unknown group '{}' in dictionary.senses.hide - ignored\n", name);
    else
      mask.add(group);
  }
  return mask;
}

// The static is initialised once even when several threads arrive together; a setting changed
// later shows only in configuredMask().
const Mask& processMask() {
  static const Mask mask = configuredMask();
  return mask;
}

}  // namespace Razudud::SenseTags
