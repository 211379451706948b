/*
 * Checks the SYNONYMS front end over a word corpus and again through a shared front door that has
 * no corpus. The first test also verifies that front end and implementation each record a lookup
 * under the same name, giving 2 per call. The second expects empty lists, not a failure.
 */
#include "search/dict_search_synonyms.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/corpus_access_point.h"
#include "settings/paths.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/timed_calls.h"
#include "support/word_corpus.h"

using Texts = std::vector<std::string>;

namespace {

TEST(DictSearchSynonyms, FrontEndTimesItselfAndForwards) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(velra_test::makeWordCorpus(dir.path().string()));
  {
    const Search::DictSearch::SYNONYMS synonyms(&corpus);
    // The word asked for is part of its own answer and comes first.
    EXPECT_EQ(synonyms.synonyms_by_word("犬"), (Texts{"犬", "イヌ"}));
    EXPECT_EQ(synonyms.all_words().size(), 3u);
  }
  for (const char* site : {"SYNONYMS", "~SYNONYMS"})
    EXPECT_EQ(velra_test::timedCalls(site), 1u) << site;
  for (const char* site : {"synonyms_by_word", "all_words"})
    EXPECT_EQ(velra_test::timedCalls(site), 2u) << site;
}

TEST(DictSearchSynonyms, AFrontDoorWithoutCorpusAnswersEmpty) {
  velra_test::SettingsEnv env;
  // Set before the front door is requested, so that it is built with these paths.
  Settings::setDatabasePathOverrides(env.dir.file("missing/corpus.db3"), env.dir.file("user"));
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door->synonyms);
  EXPECT_EQ(door->synonyms->synonyms_by_word("猫"), Texts{});
  EXPECT_EQ(door->synonyms->all_words(), Texts{});
  EXPECT_EQ(velra_test::timedCalls("SYNONYMS"), 1u);
}

}  // namespace
