/*
 * Exercises the KANJI_SVG front end with the single kanji 一 and checks which layer times each
 * operation. Stroke paths from the corpus are compared with those read straight from the sample
 * SVG. The metrics are reset before each front end is built, so the absolute counts cover only
 * that test. The second test confirms that the shared front door creates the object once.
 */
#include "search/dict_search_kanjivg.h"

#include <gtest/gtest.h>

#include "corpus/corpus_access_point.h"
#include "metrics/metrics.h"
#include "support/kanjivg_sample.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

namespace {

// The standard test corpus holds the real 一.
TEST(DictSearchKanjiSvg, FrontEndForwardsAndTimesThreeOperations) {
  velra_test::TempDir dir;
  Velra::Metrics::reset();
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::Merged));
  const auto ichi = velra_test::readKanjiVgStrokes(velra_test::fixturePath("kanjivg/sample/04e00.svg"));
  {
    const Search::DictSearch::KANJI_SVG kanjiSvg(&corpus);
    auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{"一"});
    request->searchInKanji = true;
    // Both searches come back empty, so the answers alone cannot show that this one went further.
    // The "search" total of 5 does: the null request accounts for only one of those calls.
    EXPECT_TRUE(kanjiSvg.search(std::move(request)).empty());
    EXPECT_TRUE(kanjiSvg.search(nullptr).empty());
    EXPECT_FALSE(kanjiSvg.vector_graphics_for_code_point(0x4e00).empty());
    EXPECT_TRUE(kanjiSvg.radical_list_by_code_point(0x4e00).empty());
    EXPECT_EQ(kanjiSvg.stroke_paths_for_code_point(0x4e00).d, ichi.paths);
    EXPECT_TRUE(kanjiSvg.components_for_code_point(0x4e00).empty());
    EXPECT_TRUE(kanjiSvg.placed_components_for_code_point(0x4e00).empty());
    const auto radicals = kanjiSvg.radical_stroke_answers_for_code_point(0x4e00);
    // Fatal on failure, because the next lines index the first element.
    ASSERT_EQ(radicals.size(), 1u);
    EXPECT_EQ(radicals[0].element, "一");
    EXPECT_EQ(radicals[0].radical, "general");
    // The braces make a list holding the single stroke index 0, not an empty list; 一 has just one
    // stroke.
    EXPECT_EQ(radicals[0].strokes, std::vector<int>{0});
  }
  EXPECT_EQ(velra_test::timedCalls("KANJI_SVG"), 1u);
  EXPECT_EQ(velra_test::timedCalls("~KANJI_SVG"), 1u);
  EXPECT_EQ(velra_test::timedCalls("vector_graphics_for_code_point"), 1u);
  EXPECT_EQ(velra_test::timedCalls("radical_list_by_code_point"), 1u);
  EXPECT_EQ(velra_test::timedCalls("radicals_by_cp"), 1u);
  // Front end twice, implementation, composite and the kanji strategy once.
  EXPECT_EQ(velra_test::timedCalls("search"), 5u);
  // A count of 0 does not mean these were skipped: the front end leaves them untimed, and the
  // implementation's "_by_cp" sites below show one call each.
  for (const char* untimed : {"stroke_paths_for_code_point", "components_for_code_point",
                              "placed_components_for_code_point", "radical_stroke_answers_for_code_point"})
    EXPECT_EQ(velra_test::timedCalls(untimed), 0u) << untimed;
  EXPECT_EQ(velra_test::timedCalls("stroke_paths_by_cp"), 1u);
  EXPECT_EQ(velra_test::timedCalls("components_by_cp"), 1u);
  EXPECT_EQ(velra_test::timedCalls("placed_components_by_cp"), 1u);
  EXPECT_EQ(velra_test::timedCalls("radical_stroke_answers_by_cp"), 1u);
}

TEST(DictSearchKanjiSvg, TheFrontDoorBuildsIt) {
  velra_test::SettingsEnv env;
  Velra::Metrics::reset();
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door->kanjiSvg);
  EXPECT_EQ(door->kanjiSvg->vector_graphics_for_code_point(0x4e00), "");
  EXPECT_EQ(velra_test::timedCalls("KANJI_SVG"), 1u);
}

}  // namespace
