/*
 * Checks the UniDic part of the front door in three settings: alone on a corpus as built, inside
 * the shared instance on a merged main corpus, and on a corpus that cannot be opened. The first
 * test calls the operations and then compares the timing counters with exact numbers, so a call
 * added to its block changes the expected table.
 */
#include "search/dict_search_unidict.h"

#include <gtest/gtest.h>


#include "corpus/corpus_access_point.h"
#include "settings/paths.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/timed_calls.h"
#include "support/unidic_test_corpus.h"

namespace {

using Ids = std::vector<std::uint32_t>;

TEST(DictSearchUnidict, FrontEndTimesEveryOperationAndForwardsIt) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeUniDicTestCorpus(dir.path().string(), velra_test::CorpusForm::AsBuilt));
  {
    // The inner scope ends the object's life before the counters are read; otherwise "~UNIDICT"
    // would still be 0.
    Search::DictSearch::UNIDICT unidict(&corpus);
    EXPECT_TRUE(unidict.available());
    EXPECT_EQ(unidict.id_by_surface("食べる"), (Ids{38, 41}));
    EXPECT_EQ(unidict.lookup("猫"), Ids{55});
    EXPECT_EQ(unidict.id_by_lemma("ショート-short"), (Ids{24, 25, 26}));
    EXPECT_EQ(unidict.surface_by_id(55), "猫");
    EXPECT_EQ(unidict.lemma_by_id(24), "ショート-short");
    EXPECT_EQ(unidict.lemma_reading_by_id(55), "ネコ");
    EXPECT_EQ(unidict.pos1_by_id(55), "名詞");
    EXPECT_EQ(unidict.pos2_by_id(55), "普通名詞");
    EXPECT_EQ(unidict.conjugation_type_by_id(38), "下一段-バ行");
    EXPECT_EQ(unidict.conjugation_form_by_id(38), "終止形-一般");
    // "食べる" has the ids 38 and 41, and lookup_first takes the first, so both sides are entry 38.
    EXPECT_EQ(unidict.get_entry(38), unidict.lookup_first("食べる"));
    EXPECT_EQ(unidict.accent_type_by_surface("日", "ひ"), "0,1");
    EXPECT_EQ(unidict.common_prefix_morphemes("日本語").size(), 2u);
    // A negative cost is an ordinary answer, not an error mark.
    EXPECT_EQ(unidict.surface_cost("日本"), -2903);
  }
  struct Case {
    const char* site;
    std::uint64_t calls;  // front end and implementation
  };
  // Front end and implementation count under the same name, so one call gives 2. The 15 query
  // operations each ask available once more, which makes 17 for it.
  const Case cases[] = {
      {"UNIDICT", 1}, {"~UNIDICT", 1}, {"lookup", 2}, {"id_by_surface", 2}, {"id_by_lemma", 2},
      {"surface_by_id", 2}, {"lemma_by_id", 2}, {"lemma_reading_by_id", 2}, {"pos1_by_id", 2},
      {"pos2_by_id", 2}, {"conjugation_type_by_id", 2}, {"conjugation_form_by_id", 2},
      {"get_entry", 2}, {"lookup_first", 2}, {"accent_type_by_surface", 2},
      {"common_prefix_morphemes", 2}, {"surface_cost", 2},
      // The front end's own call, then one look per query operation.
      {"available", 2 + 15},
  };
  for (const Case& c : cases) EXPECT_EQ(velra_test::timedCalls(c.site), c.calls) << c.site;
}

TEST(DictSearchUnidict, TheSharedFrontDoorBuildsItOnTheMainCorpus) {
  velra_test::SettingsEnv env;
  velra_test::installAsMainCorpus(
      velra_test::makeUniDicTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door->unidict);
  EXPECT_EQ(velra_test::timedCalls("UNIDICT"), 1u);
  // The text is the lemma, not the surface: lookup_first finds the entry by either.
  const auto entry = door->unidict->lookup_first("ショート-short");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->surface, "ショート");
  // door refers to the shared slot itself, so this releases the slot's door and the destructor
  // must have run by the next line.
  door.reset();
  EXPECT_EQ(velra_test::timedCalls("~UNIDICT"), 1u);
}

TEST(DictSearchUnidict, AFrontDoorWithoutCorpusAnswersEmpty) {
  velra_test::SettingsEnv env;
  Settings::setDatabasePathOverrides(env.dir.file("missing/corpus.db3"), env.dir.file("user"));
  auto& door = Search::DictSearch::sharedInstance();
  // The unidict member exists even without a connection, so callers can ask it without a null
  // check.
  EXPECT_FALSE(door->unidict->available());
  EXPECT_FALSE(door->unidict->lookup_first("猫"));
  EXPECT_FALSE(door->unidict->surface_cost("猫"));
}

}  // namespace
