/*
 * Looks up kanji through the KANJIDICT front end and checks that each tested operation passes on
 * the implementation's answer and is timed in both layers. The first test finds the id of 日, uses
 * it for the remaining lookups, and then compares exact call counts. The other two go through the
 * shared front door, once over an installed main corpus and once with database paths that lead to
 * no corpus. An id of 0 stands for a kanji that was not found.
 */
#include "search/dict_search_kanjidict.h"

#include <gtest/gtest.h>


#include "corpus/corpus_access_point.h"
#include "settings/paths.h"
#include "support/kanjidic2_slice.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

using Ids = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;

namespace {

// Every front-end operation answers what its implementation operation does
// and records one call on its own site and one on the implementation's.
TEST(DictSearchKanjidict, FrontEndTimesItselfAndForwards) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(velra_test::makeKanjiCorpus(dir.path().string()));
  {
    Search::DictSearch::KANJIDICT kanji(&corpus);
    // This call takes the text overload, while U'日' below takes the single-character one; both
    // must give the same id.
    const std::uint32_t sun = kanji.id_by_literal(std::string("日"));
    // Fatal on failure, because the lookups that follow would otherwise ask about id 0.
    ASSERT_NE(sun, 0u);
    EXPECT_EQ(kanji.id_by_literal(U'日'), sun);
    EXPECT_EQ(kanji.id_by_code_point(0x65E5), sun);
    EXPECT_EQ(kanji.code_point_by_id(sun), 0x65E5u);
    EXPECT_EQ(kanji.literal_by_id(sun), "日");
    EXPECT_EQ(kanji.stroke_number_by_id(sun), 4u);
    EXPECT_EQ(kanji.jlpt_by_id(sun), 4u);
    EXPECT_EQ(kanji.grade_by_id(sun), 1u);
    EXPECT_EQ(kanji.freq_by_id(sun), 1u);
    EXPECT_EQ(kanji.ids_by_freq(1, 1), Ids{sun});
    EXPECT_EQ(kanji.all_ids().size(), velra_test::kanjidic2Slice().size());
    EXPECT_EQ(kanji.ids_by_stroke_number(4).size(), 9u);
    EXPECT_EQ(kanji.ids_by_jlpt(4).size(), 28u);
    EXPECT_EQ(kanji.ids_by_grade(1).size(), 21u);
    EXPECT_EQ(kanji.kun_by_id(sun), (Texts{"ひ", "-び", "-か"}));
    EXPECT_EQ(kanji.on_by_id(sun), (Texts{"ニチ", "ジツ"}));
    EXPECT_EQ(kanji.meaning_by_id(sun), (Texts{"day", "sun", "Japan", "counter for days"}));
    EXPECT_EQ(kanji.nanori_by_id(sun).size(), 12u);
    // The result keeps one place per kanji in text order, so 曜, which this corpus lacks, appears
    // as 0 instead of being dropped. The nested lookup of 月 is itself a front-end call and counts
    // towards the id_by_literal total.
    EXPECT_EQ(kanji.ids_in_string("月曜"), (Ids{kanji.id_by_literal(std::string("月")), 0}));
    // A Latin letter is refused with an exception, unlike an absent kanji, which gives 0.
    EXPECT_THROW(kanji.id_by_literal(U'A'), LexError);
  }
  struct Case {
    const char* frontEnd;
    const char* implementation;
  };
  // The two layers use different names for these operations, so each site is expected to reach
  // exactly 1. Calling one of them again in the block above would break its row.
  const Case cases[] = {
      {"all_ids", "id_list"},
      {"id_by_code_point", "id_by_UCS"},
      {"code_point_by_id", "UCS_by_id"},
      {"literal_by_id", "literal"},
      {"stroke_number_by_id", "strokes_number"},
      {"ids_by_stroke_number", "list_by_stroke_number"},
      {"jlpt_by_id", "jlpt"},
      {"ids_by_jlpt", "list_by_jlpt"},
      {"grade_by_id", "grade"},
      {"ids_by_grade", "list_by_grade"},
      {"freq_by_id", "freq"},
      {"ids_by_freq", "list_by_freq"},
      {"ids_in_string", "id_list_in_string"},
      {"kun_by_id", "kun"},
      {"on_by_id", "on"},
      {"meaning_by_id", "meaning"},
      {"nanori_by_id", "nanori"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velra_test::timedCalls(c.frontEnd), 1u) << c.frontEnd;
    EXPECT_EQ(velra_test::timedCalls(c.implementation), 1u) << c.implementation;
  }
  // Four front-end calls (the one that threw included) and as many in the
  // implementation, plus the two kanji of the text.
  EXPECT_EQ(velra_test::timedCalls("id_by_literal"), 10u);
  EXPECT_EQ(velra_test::timedCalls("KANJIDICT"), 1u);
  EXPECT_EQ(velra_test::timedCalls("~KANJIDICT"), 1u);
}

TEST(DictSearchKanjidict, TheSharedFrontDoorAnswersOnTheMainCorpus) {
  velra_test::SettingsEnv env;
  // Installed before the front door is requested, so that the door is built over this corpus.
  velra_test::installAsMainCorpus(
      velra_test::makeTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door->kanjidict);
  EXPECT_EQ(velra_test::timedCalls("KANJIDICT"), 1u);
  const std::uint32_t cat = door->kanjidict->id_by_literal(U'猫');
  ASSERT_NE(cat, 0u);
  EXPECT_EQ(door->kanjidict->meaning_by_id(cat), Texts{"cat"});
  EXPECT_EQ(door->kanjidict->id_by_code_point(0x732B), cat);
}

TEST(DictSearchKanjidict, AFrontDoorWithoutCorpusFindsNoKanji) {
  velra_test::SettingsEnv env;
  Settings::setDatabasePathOverrides(env.dir.file("missing/corpus.db3"), env.dir.file("user"));
  auto& door = Search::DictSearch::sharedInstance();
  EXPECT_EQ(door->kanjidict->all_ids(), Ids{});
  EXPECT_EQ(door->kanjidict->id_by_literal(U'猫'), 0u);
  // The check for a non-kanji character applies even without a corpus: 猫 gives 0 here, but a
  // letter still throws.
  EXPECT_THROW(door->kanjidict->id_by_literal(U'a'), LexError);
}

}  // namespace
