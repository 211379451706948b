/*
 * Checks how sense groups are named, how miscellaneous tags fall into them, and how a bit mask
 * built from settings decides which tags are hidden. A tag is first mapped to its group and then
 * looked up as one bit of the mask, so the early tests cover the steps that the mask tests rely
 * on. The settings tests write a YAML file, reload the shared settings manager and then ask for
 * the mask, in that order. One mask follows every reload shown here, while the other keeps its
 * first value.
 */
#include "razudud/sense_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_manager.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

using namespace Razudud::SenseTags;

namespace {

TEST(SenseTags, NamesAndGroupsMapBothWays) {
  // The position is the enum's numeric value, so the order matters: "slang" at index 1 must be the
  // group with value 1.
  const char* const names[] = {"offensive", "slang",     "colloquial", "obsolete",
                               "rare",      "dialect",   "names",      "honorific",
                               "formal",    "jocular",   "gendered",   "childish"};
  for (std::uint32_t value = 0; value < 12; ++value) {
    const auto group = static_cast<Group>(value);
    EXPECT_EQ(nameOf(group), names[value]);
    EXPECT_EQ(groupFromName(names[value]), group);
  }
  EXPECT_EQ(nameOf(Group::None), "");
  EXPECT_EQ(nameOf(static_cast<Group>(40)), "");
  // Names match exactly: case and surrounding blanks count, and "none" is no accepted name
  // although the enumerator exists.
  for (const char* name : {"Slang", " slang", "slang ", "", "none"})
    EXPECT_EQ(groupFromName(name), Group::None) << name;
  // Vectors compare in order, so the defaults must come in ascending value, 0 to 6.
  EXPECT_EQ(defaultHidden(), (std::vector<Group>{Group::Offensive, Group::Slang, Group::Colloquial,
                                                 Group::Obsolete, Group::Rare, Group::Dialect,
                                                 Group::Names}));
}

TEST(SenseTags, MiscTagsBelongToTheirGroupsWhole) {
  struct Case {
    const char* tag;
    Group group;
  };
  // Tags are the full descriptive texts, not group names: "rare term" belongs to a group but
  // "rare" does not.
  const Case cases[] = {
      {"vulgar expression or word", Group::Offensive},
      {"sensitive", Group::Offensive},
      {"Internet slang", Group::Slang},
      {"familiar language", Group::Colloquial},
      {"historical term", Group::Obsolete},
      {"rare term", Group::Rare},
      {"work of art, literature, music, etc. name", Group::Names},
      {"given name or forename, gender not specified", Group::Names},
      {"group", Group::Names},
      {"humble (kenjougo) language", Group::Honorific},
      {"poetical term", Group::Formal},
      {"euphemistic", Group::Jocular},
      {"male term or language", Group::Gendered},
      {"children's language", Group::Childish},
      {"word usually written using kana alone", Group::None},
      {"proverb", Group::None},
      // No tag is a dialect; tags compare whole and case-sensitively.
      {"Kansai-ben", Group::None},
      {"Slang", Group::None},
      {"slang ", Group::None},
      {"rare", Group::None},
      {"", Group::None},
  };
  for (const auto& c : cases) EXPECT_EQ(groupOfMiscTag(c.tag), c.group) << c.tag;
}

TEST(SenseTags, MaskHoldsGroupsAsBitsAndNeverNone) {
  Mask mask;
  EXPECT_TRUE(mask.empty());
  // Values without a bit must leave the mask unchanged; shifting a 32-bit value by 99 would be
  // undefined.
  mask.add(Group::None);
  mask.add(static_cast<Group>(99));
  EXPECT_EQ(mask.bits, 0u);
  mask.add(Group::Slang);
  mask.add(Group::Childish);
  // Slang is value 1 and Childish value 11, so the bits are 2 + 2048 = 2050.
  EXPECT_EQ(mask.bits, (1u << 1) | (1u << 11));
  EXPECT_TRUE(mask.has(Group::Slang));
  EXPECT_FALSE(mask.has(Group::Offensive));
  EXPECT_FALSE(mask.has(Group::None));
  EXPECT_TRUE(mask.hidesMiscTag("manga slang"));
  EXPECT_TRUE(mask.hidesMiscTag("children's language"));
  EXPECT_FALSE(mask.hidesMiscTag("derogatory"));
  EXPECT_FALSE(mask.hidesMiscTag("abbreviation"));
}

// Builds the expected bits through Mask::add, so order and repeats in the list make no difference.
std::uint32_t bitsOf(std::initializer_list<Group> groups) {
  Mask mask;
  for (Group g : groups) mask.add(g);
  return mask.bits;
}

TEST(SenseTags, ConfiguredMaskFollowsTheSetting) {
  velra_test::SettingsEnv env;
  struct Case {
    const char* hide;  // the YAML value of dictionary.senses.hide
    std::uint32_t bits;
    std::vector<std::string> infos;
  };
  const std::uint32_t defaults = bitsOf({Group::Offensive, Group::Slang, Group::Colloquial,
                                         Group::Obsolete, Group::Rare, Group::Dialect,
                                         Group::Names});
  // An empty list selects the defaults, but a list of nothing except unknown names gives 0 and
  // hides nothing. A repeated name sets its bit once: dialect and childish give 32 + 2048 = 2080.
  const Case cases[] = {
      {"[]", defaults, {}},
      {"[honorific]", bitsOf({Group::Honorific}), {}},
      {"[dialect, childish, dialect]", bitsOf({Group::Dialect, Group::Childish}), {}},
      {"[Slang, vulgar, slang]",
       bitsOf({Group::Slang}),
       {"SenseTags: unknown group 'Slang' in dictionary.senses.hide - ignored\n",
        "SenseTags: unknown group 'vulgar' in dictionary.senses.hide - ignored\n"}},
      {"[none, nothing]",
       0,
       {"SenseTags: unknown group 'none' in dictionary.senses.hide - ignored\n",
        "SenseTags: unknown group 'nothing' in dictionary.senses.hide - ignored\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hide);
    velra_test::writeFile(env.configPath,
                          std::string("dictionary:\n  senses:\n    hide: ") + c.hide + "\n");
    ASSERT_TRUE(Settings::SettingsManager::get().reloadFromFile(env.configPath, false));
    // Capturing starts after the reload, so that only messages from reading the mask enter the
    // exact comparison.
    tinylog::Capture cap;
    EXPECT_EQ(configuredMask().bits, c.bits);
    EXPECT_EQ(cap.texts(tinylog::info), c.infos);
  }
}

TEST(SenseTags, ProcessMaskIsReadOnce) {
  velra_test::SettingsEnv env;
  velra_test::writeFile(env.configPath, "dictionary:\n  senses:\n    hide: [formal]\n");
  ASSERT_TRUE(Settings::SettingsManager::get().reloadFromFile(env.configPath, false));
  // This must be the first processMask() call in the process, because that call fixes the value
  // for all later ones.
  EXPECT_EQ(processMask().bits, bitsOf({Group::Formal}));
  velra_test::writeFile(env.configPath, "dictionary:\n  senses:\n    hide: [slang]\n");
  ASSERT_TRUE(Settings::SettingsManager::get().reloadFromFile(env.configPath, false));
  // Proves that the second reload took effect, so the unchanged process mask below comes from its
  // being kept and not from stale settings.
  EXPECT_EQ(configuredMask().bits, bitsOf({Group::Slang}));
  EXPECT_EQ(processMask().bits, bitsOf({Group::Formal}));
}

}  // namespace
