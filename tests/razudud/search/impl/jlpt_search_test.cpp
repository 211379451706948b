/*
 * Checks the JLPT lookups by level, by voiced sentence, by id and by word against a small SQLite
 * corpus. The fixture holds the corpus file; tests change its data by sending SQL through the file
 * and then ask the search again over the corpus handle. A failing query does not throw at the
 * caller: it gives an empty answer and a log line, so the tests read errors from a log capture.
 * The last test leaves the fixture aside and runs every lookup on a database without the JLPT
 * table.
 */
#include "razudud/search/impl/jlpt_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

using Ids = std::vector<std::uint32_t>;

namespace {

constexpr char kWholeList[] = "Level is 0, returning the whole list\n";

// JLPT ids of the word corpus: 1 食べる, 2 飲む, 3 猫, 4 ありがとう (N5),
// 5 食う (N3), 6 食べる again (N2). Only sentence 4705, holding 猫, has audio.
class JlptSearchTest : public ::testing::Test {
 protected:
  // Returns a new object on each call, so no statement prepared for one check is reused by the
  // next. Tests about reuse keep one object in a local variable instead.
  Search::JlptSearch search() { return Search::JlptSearch(file_.corpus()); }

  velra_test::WordCorpusFile file_;
};

TEST_F(JlptSearchTest, WordsOfALevelOrOfAll) {
  struct Case {
    std::uint32_t level;
    Ids ids;
    bool wholeList;
  };
  // Level 0 stands for all levels and is the one case that logs the whole-list line. Level 6 has
  // no rows and must give an empty list without falling back to the whole one.
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6}, true},
      {5, {1, 2, 3, 4}, false},
      {3, {5}, false},
      {2, {6}, false},
      {6, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    tinylog::Capture cap;
    EXPECT_EQ(search().get_words(c.level), c.ids);
    EXPECT_EQ(cap.contains(kWholeList), c.wholeList);
  }
}

TEST_F(JlptSearchTest, VoicedWordsArePlainFormsOfSentencesWithAudio) {
  EXPECT_EQ(search().get_voiced_words(5), Ids{3});
  EXPECT_EQ(search().get_voiced_words(2), Ids{});
  // Level 0 is no wildcard here: 猫 is voiced, yet the answer is empty.
  EXPECT_EQ(search().get_voiced_words(0), Ids{});
  // An emptied table and a dropped one give the same empty answer; only the dropped one logs an
  // exception.
  file_.write("DELETE FROM TatoebaAudio;");
  EXPECT_EQ(search().get_voiced_words(5), Ids{});
  file_.write("DROP TABLE TatoebaAudio;");
  tinylog::Capture cap;
  EXPECT_EQ(search().get_voiced_words(5), Ids{});
  EXPECT_TRUE(cap.contains("Exception: no such table: TatoebaAudio at get_voiced_words "));
}

TEST_F(JlptSearchTest, WordsAndIdsBothWaysFromTheFirstRow) {
  auto jlpt = search();
  EXPECT_EQ(jlpt.get_word_by_id(6), "食べる");
  EXPECT_EQ(jlpt.get_word_by_id(3), "猫");
  EXPECT_EQ(jlpt.get_word_by_id(0), "");
  EXPECT_EQ(jlpt.get_word_by_id(99), "");
  // 食べる stands in rows 1 (level 5) and 6 (level 2). Both ids lead to the word, but the word leads
  // back to row 1 only, hence id 1 and level 5.
  EXPECT_EQ(jlpt.get_id_by_word("食べる"), 1u);
  EXPECT_EQ(jlpt.level_by_word("食べる"), 5);
  EXPECT_EQ(jlpt.level_by_word("食う"), 3);
  EXPECT_EQ(jlpt.get_id_by_word("犬"), 0u);
  EXPECT_EQ(jlpt.level_by_word("犬"), 0);
  // The cached statements answer again after a miss.
  EXPECT_EQ(jlpt.get_word_by_id(3), "猫");
  EXPECT_EQ(jlpt.level_by_word("猫"), 5);
}

TEST_F(JlptSearchTest, AReadDoesNotHoldAnOldSnapshotOfTheCorpus) {
  auto jlpt = search();
  // Each of these stops after one row of its cached statement.
  ASSERT_EQ(jlpt.get_word_by_id(3), "猫");
  ASSERT_EQ(jlpt.level_by_word("食う"), 3);
  // A SQLite statement left standing on a row keeps its read transaction open, and a write from
  // another connection is then refused or stays unseen. Finding id 3 under level 1 shows that
  // neither lookup above left one open.
  file_.write("UPDATE JLPT SET level = 1 WHERE word = '猫';");
  EXPECT_EQ(jlpt.get_words(1), Ids{3});
}

TEST_F(JlptSearchTest, AHalfReadListIsDropped) {
  // The view computes the ID of 猫 with an abs() that overflows, so SQLite fails on that row alone
  // while the other N5 rows read well. The answer must still be empty, not the rows read before
  // the failure.
  file_.write(
      "ALTER TABLE JLPT RENAME TO JlptRows;"
      "CREATE VIEW JLPT AS SELECT CASE WHEN word = '猫' THEN abs(-9223372036854775807 - 1) ELSE "
      "ID END AS ID, level, word FROM JlptRows;");
  tinylog::Capture cap;
  EXPECT_EQ(search().get_words(5), Ids{});
  EXPECT_TRUE(cap.contains("integer overflow at get_words "));
}

TEST(JlptSearchWithoutTable, EveryOperationLogsUnderItsNameAndAnswersEmpty) {
  velra_test::TempDir dir;
  velra_test::TestCorpus(dir.file("none.db3")).fill(velra_test::Dict::WordNet);
  Razudud::CorpusAccessPoint corpus(dir.file("none.db3"));
  const Search::JlptSearch search(&corpus);
  struct Case {
    const char* operation;
    std::function<bool()> empty;
  };
  const Case cases[] = {
      {"get_words", [&] { return search.get_words(0).empty() && search.get_words(5).empty(); }},
      {"get_voiced_words", [&] { return search.get_voiced_words(5).empty(); }},
      {"get_word_by_id", [&] { return search.get_word_by_id(1).empty(); }},
      {"level_by_word", [&] { return search.level_by_word("猫") == 0; }},
      {"get_id_by_word", [&] { return search.get_id_by_word("猫") == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    tinylog::Capture cap;
    EXPECT_TRUE(c.empty());
    // The blanks on both sides make the name match as a whole, so one operation cannot pass on the
    // log line of another whose name merely contains it.
    EXPECT_TRUE(cap.contains(std::string(" at ") + c.operation + " "));
  }
}

}  // namespace
