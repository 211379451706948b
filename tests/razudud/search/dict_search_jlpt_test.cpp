/*
 * Compares the JLPT front end's answers with known corpus data and then reads how many calls each
 * timing site recorded. One test builds it directly over a word corpus, the other reaches it
 * through the shared front door. The expected counts are absolute, so one more call to a counted
 * operation changes them.
 */
#include "search/dict_search_jlpt.h"

#include <gtest/gtest.h>


#include "corpus/corpus_access_point.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/timed_calls.h"
#include "support/word_corpus.h"

using Ids = std::vector<std::uint32_t>;

namespace {

TEST(DictSearchJlpt, FrontEndTimesEveryOperationButLevelByWord) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(velra_test::makeWordCorpus(dir.path().string()));
  {
    // The inner block ends this object's life, so "~JLPT" is already counted when the sites are
    // read below.
    const Search::DictSearch::JLPT jlpt(&corpus);
    EXPECT_EQ(jlpt.get_words(3), Ids{5});
    EXPECT_EQ(jlpt.get_voiced_words(5), Ids{3});
    EXPECT_EQ(jlpt.get_word_by_id(5), "食う");
    EXPECT_EQ(jlpt.get_id_by_word("猫"), 3u);
    EXPECT_EQ(jlpt.level_by_word("食う"), 3);
  }
  for (const char* site : {"JLPT", "~JLPT"}) EXPECT_EQ(velra_test::timedCalls(site), 1u) << site;
  // Front end and implementation each time these.
  for (const char* site : {"get_words", "get_voiced_words", "get_word_by_id", "get_id_by_word"})
    EXPECT_EQ(velra_test::timedCalls(site), 2u) << site;
  EXPECT_EQ(velra_test::timedCalls("level_by_word"), 1u);
}

TEST(DictSearchJlpt, TheFrontDoorBuildsItOnTheMainCorpus) {
  velra_test::SettingsEnv env;
  velra_test::installAsMainCorpus(velra_test::makeWordCorpus(velra_test::sourceFolder(env)));
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door->jlpt);
  EXPECT_EQ(door->jlpt->get_words(5), (Ids{1, 2, 3, 4}));
  EXPECT_EQ(velra_test::timedCalls("JLPT"), 1u);
  // The name door refers to the shared holder itself, so this reset empties that holder and runs
  // the destructor counted next.
  door.reset();
  EXPECT_EQ(velra_test::timedCalls("~JLPT"), 1u);
}

}  // namespace
