/*
 * Checks which strategies a search request runs, in what order, and what ids come back. The
 * strategies are not visible in the result, so the test reads them from the log lines that
 * announce them.
 */
#include "razudud/search/impl/jmdict_search.h"

#include <gtest/gtest.h>

#include <optional>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::words;
using Ids = std::vector<std::uint32_t>;
using Search::SearchRequest;

namespace {

SearchRequest request(const std::string& text, bool reading, bool kanji, bool glossary) {
  SearchRequest r{text};
  r.searchInReading = reading;
  r.searchInKanji = kanji;
  r.searchInGlossary = glossary;
  return r;
}

TEST(JmdictSearch, FlagsChooseTheStrategiesInOrder) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::Merged));
  Search::JmdictSearch search(&corpus);
  struct Case {
    SearchRequest request;
    Ids ids;
    std::vector<std::string> strategies;
  };
  // A strategy runs whether or not an earlier one found something. ねこ is a reading, so with that
  // flag off both other strategies run and find nothing.
  const Case cases[] = {
      {request("食%", true, true, true), {kTaberu, kKuu}, {"Reading", "Kanji", "Glossary"}},
      {request("%", true, false, false), {kNomu, kArigatou, kTaberu, kKuu, kNeko, kNihon}, {"Reading"}},
      {request("cat", false, false, true), {kNeko}, {"Glossary"}},
      {request("ねこ", false, true, true), {}, {"Kanji", "Glossary"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.stringToSearch);
    tinylog::Capture cap;
    EXPECT_EQ(search.search(c.request), c.ids);
    std::vector<std::string> strategies;
    // Takes the name out of lines like "Strategy: Kanji\n": of its 16 characters the first 10 are
    // the prefix and the last is the newline, which leaves 16 - 11 = 5 for "Kanji".
    for (const auto& t : cap.texts())
      if (t.rfind("Strategy: ", 0) == 0) strategies.push_back(t.substr(10, t.size() - 11));
    EXPECT_EQ(strategies, c.strategies);
  }
}

TEST(JmdictSearch, NoFlagFindsNothingWithoutTouchingTheCorpus) {
  // With a null corpus no query could succeed, so an empty answer without a logged exception shows
  // that none was tried. The example flags alone select no strategy.
  Search::JmdictSearch search(nullptr);
  tinylog::Capture cap;
  SearchRequest all{"%"};
  all.searchInExamples = all.goodExamplesOnly = true;
  EXPECT_EQ(search.search(all), Ids{});
  EXPECT_FALSE(cap.contains("Exception"));
}

}  // namespace
