/*
 * Checks the example sentence search: four strategies look for sentence ids by reading, writing,
 * inflected form or translation, and TatoebaSearch runs them all and unites their ids without
 * repeats. The fixture uses the merged corpus, and run() passes a request through the whole
 * search, while one test calls the strategies directly. The last test breaks the index table to
 * show that one source of results survives the failure of the others.
 */
#include "razudud/search/impl/tatoeba_search_strategies.h"

#include <gtest/gtest.h>

#include <memory>

#include "corpus/corpus_access_point.h"
#include "razudud/search/impl/tatoeba_search.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::sentences;
using Ids = std::vector<std::uint32_t>;
using Search::SearchRequest;

namespace {

class TatoebaStrategiesTest : public ::testing::Test {
 protected:
  TatoebaStrategiesTest()
      : corpus(velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::Merged)),
        search(&corpus) {}

  Ids run(const SearchRequest& request) {
    // search() is given a named unique_ptr, so the request is copied into one here and the
    // caller's own object can be changed and run again.
    auto owned = std::make_unique<SearchRequest>(request);
    return search.search(owned);
  }

  // Members are built in this order, which the constructor relies on: the corpus needs the
  // directory's path, and the search needs the corpus.
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus;
  Search::TatoebaSearch search;
};

// A single strategy gives one id for each matching row, so kCatIsCat appears twice for ねこ.
// Writings are compared whole, so "朝" does not find 朝御飯, while a translation only has to contain
// the text.
TEST_F(TatoebaStrategiesTest, EachLeafFindsItsOwnMatchesInRowOrder) {
  struct Case {
    std::shared_ptr<Search::SearchStrategy> strategy;
    std::string text;
    Ids ids;
  };
  const Case cases[] = {
      {std::make_shared<TatoebaSearchStrategies::ReadingStrategy>(&corpus), "ねこ",
       {kCatThere, kCatLiked, kCatIsCat, kCatIsCat}},
      {std::make_shared<TatoebaSearchStrategies::ReadingStrategy>(&corpus), "ね%", {kCatThere, kCatLiked, kCatIsCat, kCatIsCat}},
      {std::make_shared<TatoebaSearchStrategies::KanjiStrategy>(&corpus), "朝御飯", {kBreakfast, kUntranslated}},
      {std::make_shared<TatoebaSearchStrategies::KanjiStrategy>(&corpus), "朝", {}},
      {std::make_shared<TatoebaSearchStrategies::InflectionStrategy>(&corpus), "ご飯", {kBreakfast, kUntranslated}},
      {std::make_shared<TatoebaSearchStrategies::TranslationStrategy>(&corpus), "cats", {kCatLiked, kCatLiked}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strategy->name() + " " + c.text);
    EXPECT_EQ(c.strategy->search(SearchRequest{c.text}), c.ids);
  }
}

// Neither the searchIn flags nor the language change the result, and each run must log the same
// messages.
TEST_F(TatoebaStrategiesTest, SearchRunsAllFourStrategiesWhateverTheFlags) {
  tinylog::Capture cap;
  SearchRequest plain{"ねこ"};
  SearchRequest flagged{"ねこ"};
  flagged.searchInKanji = flagged.searchInReading = flagged.searchInGlossary = true;
  flagged.searchInExamples = true;
  flagged.language = "rus";
  EXPECT_EQ(run(plain), (Ids{kCatThere, kCatLiked, kCatIsCat}));
  EXPECT_EQ(run(flagged), (Ids{kCatThere, kCatLiked, kCatIsCat}));
  const auto texts = cap.texts(tinylog::debug);
  const std::vector<std::string> expected = {
      "Tatoeba Search Request: ねこ\n",
      "Strategy: Reading\n",
      "ReadingStrategy: ねこ\n",
      "Is there an indice with a reading like 'ねこ'?\n",
      "SQL: SELECT TatoebaID FROM TatoebaIndices WHERE reading LIKE 'ねこ' AND good_example in (0, 1) "
      "ORDER BY TatoebaID ASC;\n",
      "Strategy: Kanji\n",
      "KanjiStrategy: ねこ\n",
      "Is there an indice with a writing like 'ねこ'?\n",
  };
  // Without this stop, the range built on the next line could run past the end of the list.
  ASSERT_GE(texts.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + expected.size()), expected);
  EXPECT_TRUE(cap.contains("Strategy: Translation\n"));
  EXPECT_TRUE(cap.contains("Is there an example sentence with a translation containing 'ねこ'?\n"));
  EXPECT_TRUE(cap.contains("Strategy: Inflected form\n"));
  EXPECT_TRUE(cap.contains("InflectionStrategy: ねこ\n"));
  // Both runs log equally many messages, so the last one of the first run sits just before the
  // middle.
  EXPECT_EQ(texts[texts.size() / 2 - 1], "Unique results: 3\n");
}

// The filter applies to strategies that read the index. 猫 loses kCatThere under it, but "cat"
// keeps that sentence because it is matched through its translation.
TEST_F(TatoebaStrategiesTest, GoodExamplesOnlyFiltersTheIndexButNotTranslations) {
  struct Case {
    std::string text;
    Ids all;
    Ids good;
  };
  const Case cases[] = {
      {"ねこ", {kCatThere, kCatLiked, kCatIsCat}, {kCatLiked, kCatIsCat}},
      {"猫", {kCatThere, kCatLiked, kCatIsCat}, {kCatLiked, kCatIsCat}},
      {"cat", {kCatThere, kCatLiked, kCatIsCat}, {kCatThere, kCatLiked, kCatIsCat}},
      {"朝ご飯", {kBreakfast, kUntranslated}, {kUntranslated}},
      // Empty: only the two "%%" patterns match, every indexed written
      // form and every translated sentence.
      {"", {kCatThere, kCatLiked, kBreakfast, kUntranslated, kCatIsCat},
       {kCatThere, kCatLiked, kBreakfast, kUntranslated, kCatIsCat}},
      {"犬", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SearchRequest request{c.text};
    EXPECT_EQ(run(request), c.all);
    request.goodExamplesOnly = true;
    EXPECT_EQ(run(request), c.good);
  }
}

TEST(TatoebaStrategies, AFailingStrategyLeavesTheOthersResults) {
  velra_test::TempDir dir;
  const std::string path = dir.file("no_index.db3");
  // Only the index is dropped; the sentences and their translations stay, so the translation
  // strategy can still answer.
  velra_test::TestCorpus(path).fill(velra_test::Dict::Tatoeba).db().exec("DROP TABLE TatoebaIndices;");
  Razudud::CorpusAccessPoint corpus(path);
  Search::TatoebaSearch search(&corpus);
  tinylog::Capture cap;
  auto request = std::make_unique<SearchRequest>(SearchRequest{"cat"});
  EXPECT_EQ(search.search(request), (Ids{kCatThere, kCatLiked, kCatIsCat}));
  int errors = 0;
  for (const auto& t : cap.texts(tinylog::debug))
    if (t.rfind("Exception: no such table: TatoebaIndices at search ", 0) == 0) ++errors;
  // The reading, kanji and inflection strategies each fail once on the missing index, so the three
  // ids come from translations alone.
  EXPECT_EQ(errors, 3);
  EXPECT_TRUE(cap.contains("Unique results: 3\n"));
}

}  // namespace
