/*
 * Checks the answers of JmdictSearch that link entries or combine writings with readings:
 * cross-references, antonyms, homophones, priority tags and the priority score. Most tests use one
 * corpus file and one search over it; the antonym test builds its own pair of corpora, with and
 * without sense numbers. The error tests rename a table, so that one part of a combined lookup
 * fails while the others could still answer, and check which answers must then be empty and which
 * may go on with less.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "razudud/search/impl/jmdict_search.h"
#include "support/temp_dir.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::words;
using namespace velra_test::word_rows;
using Search::JmdictAntonym;
using Search::JmdictSearch;
using Ids = JmdictSearch::Ids;
using Texts = JmdictSearch::Texts;

namespace Search {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// JmdictAntonym. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const JmdictAntonym& a, std::ostream* os) {
  *os << "{" << a.word << ", " << (a.sense ? std::to_string(*a.sense) : "none") << ", "
      << a.sense_no << "}";
}
}  // namespace Search

namespace {

class JmdictRelations : public ::testing::Test {
 protected:
  JmdictSearch& search() { return search_; }
  void write(const std::string& sql) { file_.write(sql); }

  velra_test::WordCorpusFile file_;
  JmdictSearch search_{file_.corpus()};
};

TEST_F(JmdictRelations, CrossReferencesByWritingElseReadingOnceWithoutTheEntryItself) {
  struct Case {
    unsigned int id;
    Ids ids;
  };
  // 上がる: あげる by reading, 下がる despite a sense number beyond 32 bits,
  // ありがとう by reading; 上げる again, itself and 下がる・さがる give nothing.
  const Case cases[] = {
      {kAgaru, {kAgeru, kSagaru, kArigatou}},
      {kTaberu, {}},
      {42, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Compared without sorting, so the order of the references counts as well: あげる, then 下がる, then
    // ありがとう.
    EXPECT_EQ(search().cross_refs_by_id(c.id), c.ids);
  }
}

TEST(JmdictAntonyms, EveryLineWithTheSenseThatNamesIt) {
  const std::optional<int> none;
  for (auto senses : {velra_test::SenseNumbers::Recorded, velra_test::SenseNumbers::Absent}) {
    const bool numbered = senses == velra_test::SenseNumbers::Recorded;
    SCOPED_TRACE(numbered);
    velra_test::WordCorpusFile file(senses);
    JmdictSearch search(file.corpus());
    // 下がる is listed twice because two senses name it, 1 and 3; repeats are not merged. Without
    // sense numbers in the corpus the naming sense falls to 0 in each line, while the sense 2 that
    // belongs to the reference itself stays.
    EXPECT_EQ(search.antonyms_by_id(kAgaru),
              (std::vector<JmdictAntonym>{{"下がる", none, numbered ? 1 : 0},
                                          {"下がる", 2, numbered ? 3 : 0},
                                          {"下りる", none, numbered ? 3 : 0},
                                          {"下る", none, numbered ? 3 : 0}}));
    EXPECT_EQ(search.antonyms_by_id(kTaberu), std::vector<JmdictAntonym>{});
  }
}

TEST_F(JmdictRelations, HomophonesShareTheReadingAndHaveAWrittenForm) {
  struct Case {
    const char* reading;
    Ids ids;  // sorted
  };
  // ありがとう and おおきに are readings of entries without a written form, so they give nothing. 上がる gives
  // nothing because it is a writing, not a reading. The entry that owns the reading is part of the
  // answer, as にほん shows.
  const Case cases[] = {
      {"あがる", {kAgaru, kAgaru2}},
      {"にほん", {kNihon}},
      {"ありがとう", {}},
      {"おおきに", {}},
      {"上がる", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    Ids ids = search().homophones_by_reading(c.reading);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(JmdictRelations, PriorityTagsAreWholeTagTextsOfWritingsThenReadings) {
  struct Case {
    const char* word;
    Texts tags;
  };
  // Tags of one form stay one text, as in "ichi1\nnews1" for 煙草, while 生物 gets two texts from
  // separate forms. A form without tags adds no empty text.
  const Case cases[] = {
      {"タバコ", {"ichi1"}},  // a tagged written form and an untagged reading
      {"煙草", {"ichi1\nnews1"}},
      {"たばこ", {"nf10"}},
      {"生物", {"ichi1", "news1"}},
      {"いく", {"ichi1"}},
      {"無い", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(search().priority_tags(c.word), c.tags);
  }
}

TEST_F(JmdictRelations, PriorityScoreIsTheBestFormPlusTheBestMatchingForm) {
  struct Case {
    unsigned int id;
    const char* surface;
    unsigned int score;
  };
  // The best form of kTabako is worth 100 and is counted whatever the surface. 煙草 matches a form
  // worth 100 and gives 200, たばこ one worth 39 and gives 139; タバコ matches only forms worth 0, and
  // たばご matches nothing, so both stay at 100. For kYabai the best form is worth 50: やばい gives 50 +
  // 50, 矢場い 50 + 0.
  const Case cases[] = {
      {kTabako, "たばこ", 139}, {kTabako, "", 100},      {kTabako, "煙草", 200},
      {kTabako, "タバコ", 100}, {kTabako, "たばご", 100}, {kYabai, "やばい", 100},
      {kYabai, "矢場い", 50},   {kOokini, "おおきに", 0}, {42, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.surface);
    EXPECT_EQ(search().priority_score_by_id(c.id, c.surface), c.score);
  }
}

TEST_F(JmdictRelations, DatabaseErrorsGiveTheEmptyAnswerNeverAPartOne) {
  // The written forms still read; the readings fail.
  write("ALTER TABLE ReadElement RENAME TO ReadAside;");
  tinylog::Capture cap;
  // The written forms alone would already give points and tags for 煙草, but half a sum looks like a
  // real score, so an error in either part empties the whole answer.
  EXPECT_EQ(search().priority_score_by_id(kTabako, "煙草"), 0u);
  EXPECT_EQ(search().priority_tags("煙草"), Texts{});
  EXPECT_EQ(search().homophones_by_reading("あがる"), Ids{});
  for (const char* method : {"priority_score_by_id", "priority_tags", "homophones_by_reading"})
    EXPECT_TRUE(cap.contains(std::string(" at ") + method + " ")) << method;
  write("ALTER TABLE ReadAside RENAME TO ReadElement; ALTER TABLE SenseElement RENAME TO Aside;");
  // The readings are back, so the full 200 returns: the failed 0 was not kept, and the score does
  // not depend on SenseElement, which is missing now.
  EXPECT_EQ(search().priority_score_by_id(kTabako, "煙草"), 200u);
  EXPECT_EQ(search().cross_refs_by_id(kAgaru), Ids{});
  EXPECT_EQ(search().antonyms_by_id(kAgaru), std::vector<JmdictAntonym>{});
  EXPECT_TRUE(cap.contains(" at cross_refs_by_id "));
  EXPECT_TRUE(cap.contains(" at antonyms_by_id "));
}

TEST_F(JmdictRelations, FailingNestedLookupsYieldNoIdsForTheirWords) {
  write("ALTER TABLE KanjiElement RENAME TO KanjiAside;");
  tinylog::Capture cap;
  // Written-form lookups fail; the readings still find あげる and ありがとう,
  // while 下がる, a written form only, is lost.
  EXPECT_EQ(search().cross_refs_by_id(kAgaru), (Ids{kAgeru, kArigatou}));
  // The error is logged under the nested lookup's name. The outer method sees only an empty id
  // list, and so goes on to the readings.
  EXPECT_TRUE(cap.contains(" at id_by_kanji "));
}

}  // namespace
