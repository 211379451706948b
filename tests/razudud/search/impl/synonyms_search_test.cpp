/*
 * Checks the synonym lookup over stored pairs of a word and a synonym, and the list of all words
 * that have one. Results are read row by row, so a database error ends the reading, is logged at
 * debug level, and leaves the caller with what was read so far.
 */
#include "razudud/search/impl/synonyms_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

using Texts = std::vector<std::string>;

namespace {

TEST(SynonymsSearch, OneLemmaPerStoredPair) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(velra_test::makeWordCorpus(dir.path().string()));
  Search::SynonymsSearch search(&corpus);
  struct Case {
    const char* word;
    Texts synonyms;
  };
  // Repeated pairs stay repeated, as for 猫, and a word may be its own synonym, as 犬 is.
  const Case cases[] = {
      {"猫", {"ネコ", "ネコ"}},
      {"犬", {"犬", "イヌ"}},
      {"ネコ", {"猫"}},
      {"ねこ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(search.synonyms_by_word(c.word), c.synonyms);
  }
  Texts words = search.all_words();
  // The order of all_words is not checked, but each word must appear once even with several pairs.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (Texts{"ネコ", "犬", "猫"}));
}

TEST(SynonymsSearch, EmptyOrMissingTableGivesNothing) {
  velra_test::TempDir dir;
  // One corpus has the table without rows, the other lacks it. Both give empty answers, but only
  // the second logs an exception.
  velra_test::TestCorpus(dir.file("empty.db3")).createTables();
  velra_test::TestCorpus(dir.file("none.db3")).fill(velra_test::Dict::JLPT);
  Razudud::CorpusAccessPoint empty(dir.file("empty.db3"));
  Razudud::CorpusAccessPoint none(dir.file("none.db3"));
  {
    tinylog::Capture cap;
    EXPECT_EQ(Search::SynonymsSearch(&empty).all_words(), Texts{});
    EXPECT_FALSE(cap.contains("Exception"));
  }
  {
    tinylog::Capture cap;
    EXPECT_EQ(Search::SynonymsSearch(&none).all_words(), Texts{});
    EXPECT_EQ(Search::SynonymsSearch(&none).synonyms_by_word("猫"), Texts{});
    EXPECT_TRUE(cap.contains("Exception: no such table: WordNetSynonyms at all_words "));
    EXPECT_TRUE(cap.contains("Exception: no such table: WordNetSynonyms at synonyms_by_word "));
  }
  // Listens to every level but debug, which shows that the error is reported at no other level.
  tinylog::Capture quiet(tinylog::kAllLevels & ~(1u << tinylog::debug));
  EXPECT_EQ(Search::SynonymsSearch(&none).all_words(), Texts{});
  EXPECT_TRUE(quiet.texts().empty());
}

TEST(SynonymsSearch, KeepsTheLemmasReadBeforeAnError) {
  velra_test::TempDir dir;
  const std::string path = velra_test::makeWordCorpus(dir.path().string());
  {
    // A view whose row for イヌ fails while it is stepped.
    SQLite::Database writer(path, SQLite::OPEN_READWRITE);
    // SQLite's abs() raises an integer overflow for the smallest 64-bit integer. The view takes
    // over the table's name, so the search's query reaches it unchanged.
    writer.exec(
        "ALTER TABLE WordNetSynonyms RENAME TO SynonymRows;"
        "CREATE VIEW WordNetSynonyms AS SELECT wordLemma, CASE WHEN synonymLemma = 'イヌ' THEN "
        "abs(-9223372036854775807 - 1) ELSE synonymLemma END AS synonymLemma FROM SynonymRows;");
  }
  Razudud::CorpusAccessPoint corpus(path);
  tinylog::Capture cap;
  EXPECT_EQ(Search::SynonymsSearch(&corpus).synonyms_by_word("犬"), Texts{"犬"});
  EXPECT_TRUE(cap.contains("integer overflow at synonyms_by_word"));
}

}  // namespace
