// Search::AbsentTexts on a real SQLite file: nothing is answered before the
// misses pay for the pass, a stored text is never called absent, and a text
// another connection adds is found again.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

#include "razudud/search/impl/absent_texts.h"
#include "razudud/search/impl/data_version_scope.h"
#include "support/temp_dir.h"
#include "support/turns.h"
#include "tinylog/tinylog.h"

namespace {

using Search::AbsentTexts;

constexpr char kValuesSql[] = "SELECT v FROM T;";

class AbsentTextsTest : public ::testing::Test {
 protected:
  AbsentTextsTest() : db(dir.file("t.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE T (v TEXT); "
            "INSERT INTO T VALUES ('猫'), ('ねこ'), (''), (NULL);");
  }
  void missUntilLoaded(AbsentTexts& absent) {
    for (std::size_t i = 0; i < AbsentTexts::kMissesBeforeLoad; ++i) absent.countMiss(db);
  }

  velra_test::TempDir dir;
  SQLite::Database db;
};

TEST_F(AbsentTextsTest, AnswersOnlyOnceTheMissesPayForThePass) {
  AbsentTexts absent(kValuesSql);
  for (std::size_t i = 1; i < AbsentTexts::kMissesBeforeLoad; ++i) absent.countMiss(db);
  EXPECT_FALSE(absent.surelyAbsent(db, "犬"));
  absent.countMiss(db);
  struct Case {
    const char* text;
    bool absent;
  } cases[] = {
      {"犬", true}, {"猫", false}, {"ねこ", false}, {"", false},  // the empty text is stored
      {"猫猫", true}, {"ね", true}, {"NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(absent.surelyAbsent(db, c.text), c.absent);
  }
}

TEST_F(AbsentTextsTest, ATextAnotherConnectionAddsIsFoundAgain) {
  AbsentTexts absent(kValuesSql);
  missUntilLoaded(absent);
  ASSERT_TRUE(absent.surelyAbsent(db, "犬"));
  SQLite::Database other(dir.file("t.db3"), SQLite::OPEN_READWRITE);
  other.exec("INSERT INTO T VALUES ('犬');");
  // Not one answer more: the next lookup of the word must reach the corpus.
  EXPECT_FALSE(absent.surelyAbsent(db, "犬"));
  // Until the misses load the values again, every text is asked of the corpus.
  EXPECT_FALSE(absent.surelyAbsent(db, "鳥"));
  missUntilLoaded(absent);
  EXPECT_FALSE(absent.surelyAbsent(db, "犬"));
  EXPECT_TRUE(absent.surelyAbsent(db, "鳥"));
}

// One analysis asks the version once: a commit in its middle is seen by the
// next one, and the texts of every column share that one question.
TEST_F(AbsentTextsTest, AScopeAsksTheVersionOnceAndTheNextScopeSeesACommit) {
  db.exec("CREATE TABLE U (v TEXT); INSERT INTO U VALUES ('鳥');");
  AbsentTexts absent(kValuesSql), other("SELECT v FROM U;");
  missUntilLoaded(absent);
  for (std::size_t i = 0; i < AbsentTexts::kMissesBeforeLoad; ++i) other.countMiss(db);
  SQLite::Database writer(dir.file("t.db3"), SQLite::OPEN_READWRITE);
  {
    const Search::DataVersionScope scope;
    ASSERT_TRUE(absent.surelyAbsent(db, "犬"));
    writer.exec("INSERT INTO T VALUES ('犬'); INSERT INTO U VALUES ('犬');");
    EXPECT_TRUE(absent.surelyAbsent(db, "犬"));
    EXPECT_TRUE(other.surelyAbsent(db, "犬"));
    {
      const Search::DataVersionScope nested;
      EXPECT_TRUE(absent.surelyAbsent(db, "犬"));
    }
    EXPECT_TRUE(absent.surelyAbsent(db, "犬"));
  }
  const Search::DataVersionScope next;
  EXPECT_FALSE(absent.surelyAbsent(db, "犬"));
  EXPECT_FALSE(other.surelyAbsent(db, "犬"));
}

// Another process adds the word between two of this one's lookups.
TEST_F(AbsentTextsTest, ATextAnotherProcessAddsIsFoundAtTheNextLookup) {
  const std::string path = dir.file("t.db3");
  const int code = velra_test::runTurns(
      [&](velra_test::Turn& turn) {
        SQLite::Database reader(path, SQLite::OPEN_READONLY);
        AbsentTexts absent(kValuesSql);
        for (std::size_t i = 0; i < AbsentTexts::kMissesBeforeLoad; ++i) absent.countMiss(reader);
        for (int i = 0; i < 300; ++i)
          if (!absent.surelyAbsent(reader, "犬")) return 3;
        turn.pass();
        if (!turn.wait()) return 4;
        return absent.surelyAbsent(reader, "犬") ? 5 : 0;
      },
      [&](velra_test::Turn& turn) {
        ASSERT_TRUE(turn.wait());
        SQLite::Database writer(path, SQLite::OPEN_READWRITE);
        writer.exec("INSERT INTO T VALUES ('犬');");
        turn.pass();
      });
  EXPECT_EQ(code, 0) << "3 not answered absent, 4 no turn, 5 still absent after the other's commit";
}

TEST_F(AbsentTextsTest, AFailedPassLeavesEveryTextToTheCorpus) {
  tinylog::Capture log;
  AbsentTexts absent("SELECT v FROM Missing;");
  missUntilLoaded(absent);
  missUntilLoaded(absent);
  EXPECT_FALSE(absent.surelyAbsent(db, "犬"));
  EXPECT_TRUE(log.contains("no such table"));
  EXPECT_EQ(log.texts().size(), 1u);  // one failed pass, not one per miss
}

}  // namespace
