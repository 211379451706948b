/*
 * Checks the strategies that look up dictionary entry ids by reading, writing or gloss, and the
 * composite that unites their results. The fixture makes a corpus file for each test, opens it
 * through an access point, and run() builds a new strategy on that connection for each request.
 * Results are compared with their order and repeats, except where a gloss query has no defined
 * order. Tests of logging and failure read messages from a tinylog capture, which must exist
 * before the search runs.
 */
#include "razudud/search/impl/jmdict_strategies.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <optional>
#include <set>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::words;
using Ids = std::vector<std::uint32_t>;
using JMdictSearchStrategies::CompositeStrategy;
using JMdictSearchStrategies::GlossaryStrategy;
using JMdictSearchStrategies::KanjiStrategy;
using JMdictSearchStrategies::ReadingStrategy;
using Search::SearchRequest;

namespace {

// Every strategy runs on the corpus as built and after a merge into an
// empty main corpus.
class JmdictStrategies : public ::testing::TestWithParam<velra_test::CorpusForm> {
 protected:
  void SetUp() override {
    // The path is kept because the LIKE comparison opens the same file through a second
    // connection.
    path_ = velra_test::makeTestCorpus(dir_.path().string(), GetParam());
    corpus_.emplace(path_);
  }
  Razudud::CorpusBase* corpus() { return &*corpus_; }
  template <typename Strategy>
  Ids run(const std::string& text, const std::string& language = "eng") {
    SearchRequest request{text};
    request.language = language;
    return Strategy(corpus()).search(request);
  }

  // Members are destroyed in reverse order, so the corpus connection goes before the directory
  // that holds its file.
  velra_test::TempDir dir_;
  std::string path_;
  std::optional<Razudud::CorpusAccessPoint> corpus_;
};

// Text without a wildcard must match exactly, case included, so "To Eat" finds nothing, while "TO
// EAT%" goes through LIKE, which ignores ASCII case. The five underscores in "to _____" need
// exactly five characters, which leaves out "to eat" with three. A strategy gives one id for each
// matching row, so "to%" lists kTaberu and kNomu twice.
TEST_P(JmdictStrategies, EachStrategyMatchesExactlyOrWithWildcards) {
  struct Case {
    const char* text;
    Ids reading;
    Ids kanji;
    Ids glossary;
  };
  const Case cases[] = {
      {"たべる", {kTaberu}, {}, {}},
      {"たべ%", {kTaberu}, {}, {}},
      {"%う", {kArigatou, kKuu}, {kKuu}, {}},
      {"に_ぽん", {kNihon}, {}, {}},
      {"食%", {}, {kKuu, kTaberu}, {}},
      {"猫", {}, {kNeko}, {}},
      {"to eat", {}, {}, {kTaberu, kKuu}},
      {"To Eat", {}, {}, {}},
      {"TO EAT%", {}, {}, {kTaberu, kKuu}},
      {"to _____", {}, {}, {kNomu}},
      {"to%", {}, {}, {kTaberu, kTaberu, kKuu, kNomu, kNomu}},
      {"", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run<ReadingStrategy>(c.text), c.reading);
    EXPECT_EQ(run<KanjiStrategy>(c.text), c.kanji);
    EXPECT_EQ(run<GlossaryStrategy>(c.text), c.glossary);
  }
}

// A request without a language searches English glosses here, so the Russian word is found only
// when "rus" is passed.
TEST_P(JmdictStrategies, GlossesAreMatchedInTheRequestsLanguage) {
  EXPECT_EQ(run<GlossaryStrategy>("есть", "rus"), Ids{kTaberu});
  EXPECT_EQ(run<GlossaryStrategy>("есть"), Ids{});
  EXPECT_EQ(run<GlossaryStrategy>("to eat", "rus"), Ids{});
}

// The prefix range must never change what LIKE alone finds.
TEST_P(JmdictStrategies, PrefixWildcardsFindWhatPlainLikeFinds) {
  SQLite::Database db(path_, SQLite::OPEN_READWRITE);
  // たば and たびる sort just below たべ, so they test the lower edge of a prefix range. たBべ must be
  // found by "たb%", which a range over the exact bytes of the pattern would lose.
  db.exec("INSERT INTO ReadElement (entry_id, reb) VALUES ('1', 'たべもの'), ('2', 'たBべ'), ('3', 'たば'), ('4', 'ただ'), ('5', 'たびる')");
  SQLite::Statement plain(db, "SELECT entry_id FROM ReadElement WHERE reb LIKE ? ORDER BY reb ASC;");
  for (const char* pattern : {"た%", "たべ%", "たべ_", "た_", "たb%", "た%る", "ただ%", "たべもの%"}) {
    SCOPED_TRACE(pattern);
    plain.reset();
    plain.bind(1, pattern);
    Ids expected;
    while (plain.executeStep()) expected.push_back(plain.getColumn(0).getUInt());
    EXPECT_EQ(run<ReadingStrategy>(pattern), expected);
  }
  db.exec("INSERT INTO GLOSS (entry_id, gloss, g_lang) VALUES ('6', 'To Eat', 'eng'), ('7', 'tOe', 'eng'), ('8', 'to', 'eng'), ('9', 't', 'eng')");
  SQLite::Statement glosses(db, "SELECT entry_id FROM GLOSS WHERE gloss LIKE ? AND g_lang=?");
  // "to" has no wildcard, so the strategy compares it exactly while LIKE ignores case. The two
  // agree as long as no stored gloss differs from it in case alone.
  for (const char* pattern : {"to%", "TO E%", "t%", "to", "to_", "tOe%", "To Eat up%"}) {
    SCOPED_TRACE(pattern);
    glosses.reset();
    glosses.bind(1, pattern);
    glosses.bind(2, "eng");
    // Neither gloss query promises an order, but repeats count, so multisets are compared.
    std::multiset<std::uint32_t> expected;
    while (glosses.executeStep()) expected.insert(glosses.getColumn(0).getUInt());
    const Ids found = run<GlossaryStrategy>(pattern);
    EXPECT_EQ(std::multiset<std::uint32_t>(found.begin(), found.end()), expected);
  }
}

// Plain text is compared with =, and text with a wildcard uses LIKE. "%cat" starts with the
// wildcard, so there is no prefix to narrow by and the SQL holds no range.
TEST_P(JmdictStrategies, LogsTheQuestionAndTheExpandedSql) {
  tinylog::Capture cap;
  run<KanjiStrategy>("食べる");
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                             "KanjiStrategy: 食べる\n", "Is there a writing? '食べる'\n",
                             "SQL: SELECT entry_id FROM KanjiElement WHERE keb = '食べる' ORDER BY keb ASC;\n"}));
  cap.clear();
  run<GlossaryStrategy>("%cat");
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                             "GlossaryStrategy: %cat\n", "Is there a glossary? '%cat'\n",
                             "SQL: SELECT entry_id FROM GLOSS WHERE gloss LIKE '%cat' AND g_lang='eng'\n"}));
}

TEST_P(JmdictStrategies, AMissingTableFailsOnlyItsStrategy) {
  corpus_->database()->exec("DROP TABLE GLOSS;");
  tinylog::Capture cap;
  SearchRequest request{"猫"};
  request.searchInKanji = request.searchInGlossary = true;
  // The failing strategy comes first, so the kanji result shows that the composite carries on
  // after an error.
  CompositeStrategy composite({std::make_shared<GlossaryStrategy>(corpus()),
                               std::make_shared<KanjiStrategy>(corpus())});
  EXPECT_EQ(composite.search(request), Ids{kNeko});
  EXPECT_TRUE(cap.contains("Exception: no such table: GLOSS at search "));
}

TEST_P(JmdictStrategies, CompositeUnitesAscendingWithoutDuplicates) {
  tinylog::Capture cap;
  SearchRequest request{"%"};
  CompositeStrategy composite({std::make_shared<GlossaryStrategy>(corpus()),
                               std::make_shared<ReadingStrategy>(corpus()),
                               std::make_shared<KanjiStrategy>(corpus())});
  // "%" matches in all three tables, so entries such as kTaberu are found several times but appear
  // once, ordered by id value.
  const Ids all = {kNomu, kArigatou, kTaberu, kKuu, kNeko, kNihon};
  EXPECT_EQ(composite.search(request), all);
  const auto texts = cap.texts();
  EXPECT_EQ(texts.front(), "JM dict SearchRequest: %\n");
  EXPECT_EQ(texts.back(), "Unique results: 6\n");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Strategy: Reading\n"), 1);
}

INSTANTIATE_TEST_SUITE_P(BuiltAndMerged, JmdictStrategies,
                         ::testing::Values(velra_test::CorpusForm::AsBuilt,
                                           velra_test::CorpusForm::Merged));

TEST(JmdictStrategiesWithoutCorpus, EmptyCompositeAndUnconnectedCorpusFindNothing) {
  tinylog::Capture cap;
  EXPECT_EQ(CompositeStrategy({}).search(SearchRequest{"猫"}), Ids{});
  EXPECT_EQ(cap.texts().back(), "Unique results: 0\n");

  velra_test::TempDir dir;
  // The folder "missing" was not created, so the database file cannot be opened and the access
  // point has no connection.
  Razudud::CorpusAccessPoint unopened(dir.file("missing/corpus.db3"));
  cap.clear();
  EXPECT_EQ(ReadingStrategy(&unopened).search(SearchRequest{"ねこ"}), Ids{});
  EXPECT_EQ(GlossaryStrategy(nullptr).search(SearchRequest{"cat"}), Ids{});
  EXPECT_EQ(cap.texts().size(), 3u);  // two errors and the glossary's opening line
}

}  // namespace
