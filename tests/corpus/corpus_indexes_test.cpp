#include "corpus/corpus_indexes.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <set>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using Razudud::CorpusAccessPoint;
using velra_test::TempDir;
using velra_test::TestCorpus;

namespace {

const std::string kStrokeGroupIndex =
    "CREATE INDEX IF NOT EXISTS idx_kanjivg_stroke_group_strokeId ON KanjiVG_stroke_group(strokeID);";

class CorpusIndexes : public ::testing::Test {
 protected:
  // A corpus with every registry table filled, at the given version.
  CorpusAccessPoint& corpusAt(int version, bool withStrokeGroups = false) {
    TestCorpus built(path_);
    built.fillAll();
    // The table registry has no KanjiVG_stroke_group, so it is created by hand; without it the
    // index in kStrokeGroupIndex has nothing to attach to and is skipped.
    if (withStrokeGroups) built.db().exec("CREATE TABLE KanjiVG_stroke_group (ID INTEGER, strokeID TEXT, groups TEXT);");
    built.db().exec("PRAGMA user_version = " + std::to_string(version) + ";");
    corpus_.emplace(path_);
    return *corpus_;
  }
  int version() { return corpus_->database()->execAndGet("PRAGMA user_version;").getInt(); }
  std::set<std::string> indexes() {
    SQLite::Statement q(*corpus_->database(), "SELECT name FROM sqlite_master WHERE type='index'");
    std::set<std::string> names;
    while (q.executeStep()) names.insert(q.getColumn(0).getString());
    return names;
  }
  // Returns the text as SQLite stores it, which lacks IF NOT EXISTS and the closing semicolon; an
  // unknown name gives an empty string.
  std::string indexSql(const std::string& name) {
    SQLite::Statement q(*corpus_->database(), "SELECT sql FROM sqlite_master WHERE name = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getString() : "";
  }
  std::vector<std::string> skipped() {
    std::vector<std::string> lines;
    for (const auto& t : cap_.texts(tinylog::debug))
      if (t.rfind("ensureIndexes: skipped (", 0) == 0) lines.push_back(t);
    return lines;
  }

  // Declaration order matters: path_ is computed from dir_, and reverse destruction closes corpus_
  // before dir_ goes away.
  TempDir dir_;
  std::string path_ = dir_.file("corpus.db3");
  std::optional<CorpusAccessPoint> corpus_;
  tinylog::Capture cap_;
};

TEST_F(CorpusIndexes, StatementsReadAsTheSchemaHasThem) {
  EXPECT_EQ(createIndexSql(Razudud::kStandardIndexes.front()),
            "CREATE INDEX IF NOT EXISTS idx_gloss_lang_gloss ON GLOSS(g_lang, gloss);");
  EXPECT_EQ(createIndexSql(Razudud::kStandardIndexes.back()),
            "CREATE INDEX IF NOT EXISTS idx_jlpt_word ON JLPT(word);");
  // Pins a position as well as a text: inserting an entry ahead of index 36 in kStandardIndexes
  // fails here.
  EXPECT_EQ(createIndexSql(Razudud::kStandardIndexes[36]), kStrokeGroupIndex);
  EXPECT_EQ(Razudud::dropIndexSql("idx_gloss_lang_gloss"), "DROP INDEX IF EXISTS idx_gloss_lang_gloss;");
}

TEST_F(CorpusIndexes, NewEmptyCorpusMigratesAndSkipsEveryIndex) {
  corpus_.emplace(path_);
  cap_.clear();
  corpus_->ensureIndexes();
  EXPECT_EQ(version(), 2);
  auto texts = cap_.texts(tinylog::debug);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "ensureIndexes: migrating schema v0 → v2\n");
  EXPECT_EQ(texts.back(), "ensureIndexes: done, all DDL processed\n");
  auto lines = skipped();
  // With no tables at all, each of the 44 standard indexes is skipped with its own line, yet the
  // run still finishes and moves the version from 0 to 2.
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(lines[0],
            "ensureIndexes: skipped (no such table: main.GLOSS): CREATE INDEX IF NOT EXISTS "
            "idx_gloss_lang_gloss ON GLOSS(g_lang, gloss);\n");
  EXPECT_TRUE(indexes().empty());
}

TEST_F(CorpusIndexes, CurrentCorpusGetsEveryIndexAndStatistics) {
  struct Case {
    int version;
    bool strokeGroups;
    std::size_t skipped;
    int versionAfter;
  };
  // Versions below 2 end at 2, even a negative one, while 7 stays 7 rather than being lowered. The
  // stroke group table decides the skip count: 44 indexes with it, 43 without.
  const Case cases[] = {{2, true, 0, 2}, {2, false, 1, 2}, {7, false, 1, 7}, {-3, false, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Close the database before deleting its file; remove_all also takes the directory itself, so
    // it is made again for the next case.
    corpus_.reset();
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    corpusAt(c.version, c.strokeGroups);
    cap_.clear();
    corpus_->ensureIndexes();
    auto lines = skipped();
    ASSERT_EQ(lines.size(), c.skipped);
    if (c.skipped) {
      EXPECT_NE(lines[0].find(kStrokeGroupIndex), std::string::npos);
    }
    EXPECT_EQ(version(), c.versionAfter);
    EXPECT_EQ(indexes().size(), 44u - c.skipped);
    // ANALYZE is what creates sqlite_stat1, and it writes rows only for tables that hold data, so
    // this check depends on the filled corpus.
    EXPECT_GT(corpus_->database()->execAndGet("SELECT COUNT(*) FROM sqlite_stat1").getInt(), 0);
  }
}

TEST_F(CorpusIndexes, GlossPrefixSearchIsOneCoveringIndexRange) {
  corpusAt(2, true);
  corpus_->ensureIndexes();
  SQLite::Statement plan(*corpus_->database(),
                         "EXPLAIN QUERY PLAN SELECT entry_id FROM GLOSS WHERE gloss LIKE ? AND "
                         "g_lang=? AND gloss >= ? AND gloss < ?");
  ASSERT_TRUE(plan.executeStep());
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail. COVERING means the query is answered
  // from the index alone, without visiting GLOSS rows for entry_id.
  EXPECT_NE(plan.getColumn(3).getString().find("COVERING INDEX idx_gloss_lang_gloss_entry"),
            std::string::npos)
      << plan.getColumn(3).getString();
}

TEST_F(CorpusIndexes, MigrationDropsOnlyWhatItsVersionHad) {
  struct Case {
    int version;
    bool redefinedGlossIndexKept;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.version);
    corpus_.reset();
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    CorpusAccessPoint& corpus = corpusAt(c.version);
    // Sets up an index whose name is current but whose columns are not, two that must disappear,
    // and one that must survive. Plain CREATE INDEX throws on an existing name, so opening the
    // corpus must not have built the first three.
    corpus.database()->exec(
        "CREATE INDEX idx_gloss_lang_gloss ON GLOSS(gloss);"
        "CREATE INDEX idx_tatoeba_indices_sense ON TatoebaIndices(sense);"
        "CREATE INDEX idx_tatoeba_indices_good_example ON TatoebaIndices(good_example);"
        "CREATE INDEX IF NOT EXISTS idx_readelement_reb ON ReadElement(reb);");
    // Already in its current form, as a re-index leaves it: kept, not made again.
    const std::string currentRow = "SELECT rowid FROM sqlite_master WHERE name = 'idx_readelement_reb'";
    // Dropping an index deletes its sqlite_master row, so the rowid is noted now and compared
    // after the run.
    const int rowBefore = corpus.database()->execAndGet(currentRow).getInt();
    cap_.clear();
    corpus.ensureIndexes();
    EXPECT_EQ(corpus.database()->execAndGet(currentRow).getInt(), rowBefore);
    EXPECT_EQ(cap_.texts().front(), "ensureIndexes: migrating schema v" + std::to_string(c.version) + " → v2\n");
    // From version 1 the old single-column definition stays, as CREATE INDEX IF NOT EXISTS looks
    // only at the name. From version 0 the index is dropped first and comes back on (g_lang,
    // gloss), so the texts differ.
    EXPECT_EQ(indexSql("idx_gloss_lang_gloss") == "CREATE INDEX idx_gloss_lang_gloss ON GLOSS(gloss)",
              c.redefinedGlossIndexKept);
    EXPECT_EQ(indexes().count("idx_tatoeba_indices_sense"), 0u);
    EXPECT_EQ(indexes().count("idx_tatoeba_indices_good_example"), 0u);
    EXPECT_EQ(version(), 2);
  }
}

TEST_F(CorpusIndexes, CuratedCorpusIsLeftAlone) {
  corpusAt(1000);
  cap_.clear();
  corpus_->ensureIndexes();
  // Comparing the whole list also proves that nothing else was logged, neither a migration nor a
  // skipped index.
  EXPECT_EQ(cap_.texts(), std::vector<std::string>{
                              "ensureIndexes: curated corpus (v1000), leaving its schema untouched\n"});
  EXPECT_TRUE(indexes().empty());
  EXPECT_EQ(version(), 1000);
}

TEST_F(CorpusIndexes, UnwritableVersionStopsBeforeAnyIndex) {
  corpusAt(0);
  // query_only makes writes fail on this connection only, so it has to be set on the one
  // ensureIndexes uses.
  corpus_->database()->exec("PRAGMA query_only = 1;");
  cap_.clear();
  corpus_->ensureIndexes();
  auto texts = cap_.texts(tinylog::debug);
  // Two messages mean the run ended at the failure: no skipped lines and no closing "done". The
  // error is logged and does not escape as an exception, which would fail the test.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].rfind("ensureIndexes failed: attempt to write a readonly database ensureIndexes:", 0), 0u);
  EXPECT_TRUE(indexes().empty());
}

}  // namespace
