#include "search/dict_search_jmdict.h"

#include <gtest/gtest.h>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

using namespace velra_test::words;

namespace {

TEST(DictSearchJmdict, FrontEndTimesItselfAndForwards) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::AsBuilt));
  {
    Search::DictSearch::JMDICT jmdict(&corpus);
    auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{"ねこ"});
    request->searchInReading = true;
    EXPECT_EQ(jmdict.search(std::move(request)), std::vector<std::uint32_t>{kNeko});
    EXPECT_EQ(jmdict.search(nullptr), std::vector<std::uint32_t>{});
  }
  EXPECT_EQ(velra_test::timedCalls("JMDICT"), 1u);
  EXPECT_EQ(velra_test::timedCalls("~JMDICT"), 1u);
  // Front end twice, implementation, composite and the reading strategy once.
  EXPECT_EQ(velra_test::timedCalls("search"), 5u);
}

}  // namespace
