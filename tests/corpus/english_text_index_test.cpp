#include "corpus/english_text_index.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <optional>
#include <string>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using Razudud::CorpusAccessPoint;
using velra_test::Dict;
using velra_test::TempDir;
using velra_test::TestCorpus;

namespace {

const std::string kBuilding = "ensureIndexes: building the English text index over ";

// The Tatoeba test rows in a corpus at a schema version, and what the index
// answers.
class EnglishTextIndex : public ::testing::Test {
 protected:
  CorpusAccessPoint& corpusAt(int version) {
    TestCorpus(path).fill(Dict::Tatoeba).db().exec("PRAGMA user_version = " +
                                                   std::to_string(version) + ";");
    corpus.emplace(path);
    return *corpus;
  }
  SQLite::Database& db() { return *corpus->database(); }
  std::int64_t count(const std::string& sql) { return db().execAndGet(sql).getInt64(); }
  std::int64_t matches(const std::string& phrase) {
    SQLite::Statement q(db(),
                        "SELECT COUNT(*) FROM \"TatoebaENGExamples_fts\" WHERE "
                        "\"TatoebaENGExamples_fts\" MATCH ?");
    q.bind(1, "\"" + phrase + "\"");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }
  bool rebuilds() {
    tinylog::Capture cap;
    corpus->ensureIndexes();
    for (const auto& text : cap.texts(tinylog::debug))
      if (text.rfind(kBuilding, 0) == 0) return true;
    return false;
  }

  TempDir dir;
  std::string path = dir.file("corpus.db3");
  std::optional<CorpusAccessPoint> corpus;
};

TEST_F(EnglishTextIndex, EnsureIndexesBuildsItOnceAndRecordsWhatItIndexed) {
  corpusAt(2);
  EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_TRUE(rebuilds());
  EXPECT_TRUE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_EQ(matches("CATS"), 2);  // case-blind, as LIKE is for ASCII
  EXPECT_EQ(matches("breakfast"), 1);
  EXPECT_EQ(count("SELECT links_plain FROM \"TatoebaENGExamples_fts_state\""), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 5);
  EXPECT_FALSE(rebuilds());
}

// Its triggers keep the index in step with every change of the sentences
// and their links; only damage to the index itself, or an index of an older
// form, makes the next ensureIndexes build it again.
TEST_F(EnglishTextIndex, ChangesAreFollowedWithoutARebuild) {
  struct Case {
    const char* change;
    bool rebuilt;
    const char* phrase;  // a text the index must then find (or not)
    std::int64_t found;
  };
  const Case cases[] = {
      {"INSERT INTO TatoebaENGExamples (ID, example) VALUES (1800, 'A zebra.');", false, "zebra",
       1},
      {"DELETE FROM TatoebaENGExamples WHERE ID = 1800;", false, "zebra", 0},
      {"UPDATE TatoebaENGExamples SET example = 'A horse.' WHERE ID = 1700;", false, "horse", 1},
      {"UPDATE TatoebaENGExamples SET ID = 1900 WHERE ID = 1700;", false, "horse", 1},
      {"INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('4771', '1900');", false, "horse",
       1},
      {"UPDATE TatoebaJPNExamples SET example = '' WHERE ID = 4705;", false, "horse", 1},
      {"DELETE FROM \"TatoebaENGExamples_fts_state\";", true, "horse", 1},
      {"DROP TRIGGER \"TatoebaENGExamples_fts_update\";", true, "horse", 1},
      {"ALTER TABLE \"TatoebaENGExamples_fts_state\" RENAME COLUMN links_plain TO row_count;",
       true, "horse", 1},
  };
  corpusAt(2);
  corpus->ensureIndexes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    db().exec(c.change);
    EXPECT_EQ(Razudud::hasEnglishTextIndex(db()), !c.rebuilt);
    EXPECT_EQ(rebuilds(), c.rebuilt);
    EXPECT_TRUE(Razudud::hasEnglishTextIndex(db()));
    EXPECT_EQ(matches(c.phrase), c.found);
  }
}

// A table dropped and made anew has lost the triggers: the index no longer
// speaks for it until it is built again.
TEST_F(EnglishTextIndex, ATableMadeAnewIsNotServedByTheOldIndex) {
  corpusAt(2);
  corpus->ensureIndexes();
  db().exec(
      "CREATE TABLE copy AS SELECT * FROM TatoebaENGExamples; DROP TABLE TatoebaENGExamples;"
      "CREATE TABLE TatoebaENGExamples (ID INTEGER PRIMARY KEY, example TEXT);"
      "INSERT INTO TatoebaENGExamples SELECT * FROM copy;");
  EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_TRUE(rebuilds());
  EXPECT_TRUE(Razudud::hasEnglishTextIndex(db()));
}

TEST_F(EnglishTextIndex, CuratedCorpusGetsNone) {
  corpusAt(1000);
  corpus->ensureIndexes();
  EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%fts%'"), 0);
}

TEST_F(EnglishTextIndex, WithoutEnglishSentencesAnOldIndexGoes) {
  corpusAt(2);
  corpus->ensureIndexes();
  db().exec("DROP TABLE TatoebaENGExamples;");
  EXPECT_FALSE(rebuilds());
  EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'TatoebaENGExamples%'"), 0);
}

// The search finds links by the id's decimal text: a link whose ENGID only
// equals it as a number would be missed, so there is no index to miss it.
TEST_F(EnglishTextIndex, LinksWithOddlyWrittenIdsGetNoIndex) {
  const char* const spellings[] = {"01474", " 1474", "1474.0", "cat"};
  for (const char* spelling : spellings) {
    SCOPED_TRACE(spelling);
    corpus.reset();
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    corpusAt(2);
    corpus->ensureIndexes();
    SQLite::Statement odd(db(), "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('1', ?)");
    odd.bind(1, spelling);
    odd.exec();
    tinylog::Capture cap;
    corpus->ensureIndexes();
    EXPECT_TRUE(cap.contains("ensureIndexes: English text index not built (ENGID not plain integers)\n"));
    EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  }
}

// An ID that cannot be a row id fails the build, which must not leave the
// stale index answering searches.
TEST_F(EnglishTextIndex, AFailedBuildLeavesNoIndex) {
  corpusAt(2);
  corpus->ensureIndexes();
  db().exec(
      "CREATE TABLE copy AS SELECT * FROM TatoebaENGExamples; DROP TABLE TatoebaENGExamples;"
      "CREATE TABLE TatoebaENGExamples (ID TEXT, example TEXT);"
      "INSERT INTO TatoebaENGExamples SELECT * FROM copy;"
      "INSERT INTO TatoebaENGExamples VALUES ('x1', 'A cat.');");
  tinylog::Capture cap;
  corpus->ensureIndexes();
  EXPECT_TRUE(cap.contains("ensureIndexes: English text index not built (datatype mismatch)\n"));
  EXPECT_FALSE(Razudud::hasEnglishTextIndex(db()));
  EXPECT_EQ(cap.texts(tinylog::debug).back(), "ensureIndexes: done, all DDL processed\n");
}

}  // namespace
