#include "search/dict_search_jmdict.h"

#include <gtest/gtest.h>

#include "corpus/corpus_access_point.h"
#include "metrics/metrics.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"

using namespace velra_test::words;

namespace {

std::uint64_t callsOf(const std::string& site) {
  std::uint64_t calls = 0;
  for (const auto& row : Velra::Metrics::snapshot())
    if (row.site->name == site) calls += row.calls;
  return calls;
}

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
  EXPECT_EQ(callsOf("JMDICT"), 1u);
  EXPECT_EQ(callsOf("~JMDICT"), 1u);
  // Front end twice, implementation, composite and the reading strategy once.
  EXPECT_EQ(callsOf("search"), 5u);
}

}  // namespace
