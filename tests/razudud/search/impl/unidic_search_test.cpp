/*
 * Checks the UniDic lookups: ids, columns and whole rows, the preferred and the cheapest row,
 * accent types and prefixes of a text. One fixture runs each test on a real slice of the lexicon
 * in two corpus forms, one starts without the table and moves a clock by hand, and one takes
 * hand-made rows. The search first decides whether the table is present and skips its queries
 * while it counts as absent. Tests that need a failing query therefore call available() first and
 * rename the table only afterwards; with the table already gone at the first look, the query would
 * be skipped and not fail.
 */
#include "razudud/search/impl/unidic_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <optional>
#include <string>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"
#include "support/unidic_test_corpus.h"
#include "tinylog/tinylog.h"

using Ids = std::vector<std::uint32_t>;
using Search::UniDicAvailability;
using Search::UniDicSearch;

namespace {

// The notices are compared in full, line end included, so a change of wording in the search has to
// be made here too.
constexpr char kAbsentNotice[] =
    "UniDic is not installed in this corpus; its lookups are skipped until it is imported\n";
constexpr char kPresentNotice[] = "UniDic is now installed; its lookups are on\n";
// The clock given to the search counts nanoseconds.
constexpr std::int64_t kSecond = 1'000'000'000;

// Row IDs of the real lexicon slice (file order of lex_3_1.csv).
constexpr std::uint32_t kTaberuEndForm = 38;  // 食べる 終止形, cost 6651
constexpr std::uint32_t kTaberuAttributive = 41;  // 食べる 連体形, cost 5078
constexpr std::uint32_t kShortKatakana = 24;  // ショート, lemma ショート-short
constexpr std::uint32_t kKaomoji = 1;  // "(‐c_,‐。)"
constexpr std::uint32_t kNeko = 55;

// Both ends are included: range(32, 46) gives 15 ids. If first is greater than last, the list is
// empty.
Ids range(std::uint32_t first, std::uint32_t last) {
  Ids ids;
  for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The real slice, as built and merged into an empty main corpus.
class UniDicSearchOnLexicon : public ::testing::TestWithParam<velra_test::CorpusForm> {
 protected:
  // The corpus form is a test parameter, so the file is made here and the two objects are held in
  // optionals until it exists. The search keeps a pointer to the corpus, which is why the corpus
  // is created first and, being declared first, destroyed last.
  void SetUp() override {
    path = velra_test::makeUniDicTestCorpus(dir.path().string(), GetParam());
    corpus.emplace(path);
    search.emplace(&*corpus);
  }
  // Takes the table away behind the search's back: a query then fails.
  void hideTable() { SQLite::Database(path, SQLite::OPEN_READWRITE).exec("ALTER TABLE UniDic RENAME TO UniDicAway;"); }
  // Renaming back keeps the rows and their ids, so a query that failed a moment ago can succeed on
  // the same data.
  void restoreTable() { SQLite::Database(path, SQLite::OPEN_READWRITE).exec("ALTER TABLE UniDicAway RENAME TO UniDic;"); }

  velra_test::TempDir dir;
  std::string path;
  std::optional<Razudud::CorpusAccessPoint> corpus;
  std::optional<UniDicSearch> search;
};

// Every TEST_P below runs twice, once for each form, with the same expected ids. Merging must
// therefore leave the row ids as they were built.
INSTANTIATE_TEST_SUITE_P(BuiltAndMerged, UniDicSearchOnLexicon,
                         ::testing::Values(velra_test::CorpusForm::AsBuilt,
                                           velra_test::CorpusForm::Merged));

// Being present is the normal case and writes no notice. Only finding the table after it had been
// absent does, as the availability tests show.
TEST_P(UniDicSearchOnLexicon, PresentTableIsSeenOnceWithoutANotice) {
  tinylog::Capture cap;
  EXPECT_TRUE(search->available());
  EXPECT_TRUE(search->available());
  EXPECT_EQ(search->availabilityState(), UniDicAvailability::Present);
  EXPECT_TRUE(cap.texts(tinylog::info).empty());
}

TEST_P(UniDicSearchOnLexicon, IdListsAreAscendingAndListARowOnce) {
  struct Case {
    const char* word;
    Ids lookup, bySurface, byLemma;
  };
  // lookup joins the matches by surface and by lemma. Rows 38 and 41 match 食べる both ways and still
  // appear once in 32 to 46. The kaomoji is found by surface only, because its lemma is written in
  // full-width characters.
  const Case cases[] = {
      // 食べ, 食べれ, たべる... carry the lemma 食べる; two rows its surface.
      {"食べる", range(32, 46), {kTaberuEndForm, kTaberuAttributive}, range(32, 46)},
      {"ショート-short", {24, 25, 26}, {}, {24, 25, 26}},
      {"猫", {kNeko}, {kNeko}, {kNeko}},
      {"(‐c_,‐。)", {kKaomoji}, {kKaomoji}, {}},
      {"犬", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search->lookup(c.word), c.lookup) << c.word;
    EXPECT_EQ(search->id_by_surface(c.word), c.bySurface) << c.word;
    EXPECT_EQ(search->id_by_lemma(c.word), c.byLemma) << c.word;
  }
}

TEST_P(UniDicSearchOnLexicon, IdListsLogTheWordAndTheCount) {
  tinylog::Capture cap;
  search->id_by_surface("食べる");
  EXPECT_TRUE(cap.contains("UniDicSearch::id_by_surface - Looking up surface '食べる'"));
  EXPECT_TRUE(cap.contains("UniDicSearch::id_by_surface - Found 2 entries for '食べる'"));
  search->lookup("猫");
  EXPECT_TRUE(cap.contains("UniDicSearch::lookup - Looking up word '猫'"));
  EXPECT_TRUE(cap.contains("UniDicSearch::lookup - Found 1 entries for '猫'"));
}

// An id without a row, such as 0 or 100000, gives an empty text. A "*" stored in a column is
// returned as it is and is not turned into an empty text.
TEST_P(UniDicSearchOnLexicon, ColumnsById) {
  struct Case {
    std::uint32_t id;
    const char *surface, *lemma, *reading, *pos1, *pos2, *type, *form;
  };
  const Case cases[] = {
      {kTaberuEndForm, "食べる", "食べる", "タベル", "動詞", "一般", "下一段-バ行", "終止形-一般"},
      {kShortKatakana, "ショート", "ショート-short", "ショート", "名詞", "普通名詞", "*", "*"},
      {kKaomoji, "(‐c_,‐。)", "（‐ｃ＿，‐。）", "*", "補助記号", "ＡＡ", "*", "*"},
      {0, "", "", "", "", "", "", ""},
      {100000, "", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search->surface_by_id(c.id), c.surface) << c.id;
    EXPECT_EQ(search->lemma_by_id(c.id), c.lemma) << c.id;
    EXPECT_EQ(search->lemma_reading_by_id(c.id), c.reading) << c.id;
    EXPECT_EQ(search->pos1_by_id(c.id), c.pos1) << c.id;
    EXPECT_EQ(search->pos2_by_id(c.id), c.pos2) << c.id;
    EXPECT_EQ(search->conjugation_type_by_id(c.id), c.type) << c.id;
    EXPECT_EQ(search->conjugation_form_by_id(c.id), c.form) << c.id;
  }
}

TEST_P(UniDicSearchOnLexicon, WholeEntryById) {
  tinylog::Capture cap;
  const auto entry = search->get_entry(kTaberuEndForm);
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, (Search::UniDicEntry{kTaberuEndForm, "食べる", "食べる", "タベル", "動詞", "一般",
                                         "*", "*", "下一段-バ行", "終止形-一般"}));
  EXPECT_TRUE(cap.contains("UniDicSearch::get_entry - Found entry 38 - surface='食べる', "
                           "lemma='食べる', POS1='動詞'"));
  // An id without a row gives no entry, and the log says so. This is an ordinary answer and not an
  // error.
  EXPECT_FALSE(search->get_entry(100000));
  EXPECT_TRUE(cap.contains("UniDicSearch::get_entry - Entry 100000 not found"));
}

TEST_P(UniDicSearchOnLexicon, FirstRowPrefersASurfaceMatchThenTheLowestId) {
  struct Case {
    const char* word;
    std::optional<std::uint32_t> id;
  };
  // Going by the lowest id alone would give row 32 for 食べる, which has only the lemma in common.
  // Row 38 is the first whose surface is the word. If no surface matches, as with ショート-short, the
  // lowest lemma match is taken.
  const Case cases[] = {
      {"食べる", kTaberuEndForm},  // rows 32-37 match by lemma only
      {"ショート-short", kShortKatakana},  // lemma of 24, 25 and 26 only
      {"ショート", kShortKatakana},
      {"犬", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto entry = search->lookup_first(c.word);
    ASSERT_EQ(entry.has_value(), c.id.has_value()) << c.word;
    if (entry) {
      EXPECT_EQ(entry->ID, *c.id) << c.word;
    }
  }
  // The row comes back complete, the same as when it is read by its id.
  EXPECT_EQ(search->lookup_first("食べる"), search->get_entry(kTaberuEndForm));
}

// One word is found and one is not, and then the table is taken away. Whatever is answered after
// that has to come from the cache.
TEST_P(UniDicSearchOnLexicon, FirstRowAnswersFoundOrNotComeFromTheCache) {
  tinylog::Capture cap;
  ASSERT_TRUE(search->lookup_first("猫"));
  ASSERT_FALSE(search->lookup_first("犬"));
  EXPECT_TRUE(cap.contains("UniDicSearch::lookup_first - No entries found for '犬'"));
  hideTable();
  cap.clear();
  EXPECT_EQ(search->lookup_first("猫")->ID, kNeko);
  EXPECT_FALSE(search->lookup_first("犬"));
  // The whole log is compared: a query on the hidden table would have added an error line, so two
  // lines mean that neither word was queried again. It also shows that a cached answer still logs
  // its word.
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{"UniDicSearch::lookup_first - Looking up '猫'",
                                                   "UniDicSearch::lookup_first - Looking up '犬'"}));
  // The empty word is never stored, and still logged.
  EXPECT_FALSE(search->lookup_first(""));
  EXPECT_TRUE(cap.contains("UniDicSearch::lookup_first - Looking up ''"));
}

TEST_P(UniDicSearchOnLexicon, AFailedFirstRowQueryIsNotCached) {
  // Fixes the state as present while the table is there. Without this, lookup_first would look for
  // the table itself, find it missing and answer without the failing query this test needs.
  ASSERT_TRUE(search->available());
  hideTable();
  tinylog::Capture cap;
  EXPECT_FALSE(search->lookup_first("猫"));
  EXPECT_TRUE(cap.contains("UniDicSearch::lookup_first: "));
  restoreTable();
  // If the failed query had been stored as "not found", this would still give nothing although the
  // row is back.
  const auto entry = search->lookup_first("猫");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->ID, kNeko);
}

TEST_P(UniDicSearchOnLexicon, TheLeastRecentlyUsedWordIsEvictedFirst) {
  ASSERT_TRUE(search->lookup_first("猫"));
  ASSERT_TRUE(search->lookup_first("食べる"));
  // Words that are not found take up places too. With the two before them these make 2049, one
  // more than the cache holds.
  for (int i = 0; i < 2047; ++i) search->lookup_first("word" + std::to_string(i));
  // 猫 was evicted by the 2049th word; 食べる is still held.
  hideTable();
  EXPECT_TRUE(search->lookup_first("食べる"));
  // 猫 is no longer held, so it is queried and the query fails on the hidden table. An empty answer
  // here is the sign that it was evicted.
  EXPECT_FALSE(search->lookup_first("猫"));
}

TEST_P(UniDicSearchOnLexicon, AReadDoesNotHoldAnOldSnapshotOfTheCorpus) {
  // Each of these stops after one row of its statement.
  ASSERT_TRUE(search->get_entry(kNeko));
  // A SELECT left standing on a row keeps its read transaction open, and in WAL mode later reads
  // on that connection would go on seeing the old state. Each operation has to reset its statement
  // even when it needs a single row.
  ASSERT_TRUE(search->lookup_first("猫"));
  ASSERT_TRUE(search->surface_cost("猫"));
  ASSERT_EQ(search->surface_by_id(kNeko), "猫");
  // The row is written through another connection. The search finds it only if none of the reads
  // above is still open.
  velra_test::TestCorpus(path).insert(Table::UniDic, {{"surface", "犬"}, {"lemma", "犬"}});
  EXPECT_EQ(search->id_by_surface("犬").size(), 1u);
}

TEST_P(UniDicSearchOnLexicon, SurfaceCostComparesCostsAsNumbers) {
  struct Case {
    const char* surface;
    std::optional<int> cost;
  };
  // 食べる has one row at 6651 and one at 5078, and the lower one is given. A surface without rows
  // has no cost at all, which differs from a cost of 0.
  const Case cases[] = {
      {"日本", -2903},  // as text "-1870" would be the least
      {"食べる", 5078},
      {"(‐c_,‐。)", -2205},
      {"犬", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(search->surface_cost(c.surface), c.cost) << c.surface;
}

// After enough misses the lookups skip the queries of texts no row holds;
// every answer stays what the queries give.
TEST_P(UniDicSearchOnLexicon, CheapestRowsAndCostsHoldOnceManyMissesWereAsked) {
  const std::string lemma = search->get_entry(kTaberuEndForm)->lemma;
  const std::vector<std::string> words = {"猫", "食べる", "日本", "日", "食", "犬", "", "(‐c_,‐。)", lemma};
  // Collects the id of the cheapest row and the cost for each word. It is run before and after the
  // misses, and the two lists must be equal.
  auto answers = [&] {
    std::vector<std::pair<std::optional<std::uint32_t>, std::optional<int>>> list;
    for (const std::string& word : words) {
      const auto row = search->lookup_cheapest(word);
      list.emplace_back(row ? std::optional<std::uint32_t>(row->ID) : std::nullopt, search->surface_cost(word));
    }
    return list;
  };
  const auto before = answers();
  // Makes sure that the first round found something: a row for 猫 and a cost for 食べる. Two lists of
  // nothing would be equal too.
  ASSERT_TRUE(before[0].first && before[1].second);
  // The loop includes its upper bound, so each operation gets one miss more than
  // kMissesBeforeLoad. The number at the end makes every word a different one.
  for (std::size_t i = 0; i <= Search::AbsentTexts::kMissesBeforeLoad; ++i) {
    ASSERT_FALSE(search->lookup_cheapest("無" + std::to_string(i)));  // evicts the words' cached rows too
    ASSERT_FALSE(search->surface_cost("無" + std::to_string(i)));
  }
  EXPECT_EQ(answers(), before);
}

// Rows holding "*" are passed over, so a dearer row with an accent wins over a cheaper one
// without. An empty reading accepts every row, while a given one narrows them first. If no row
// with an accent is left, the answer is an empty text.
TEST_P(UniDicSearchOnLexicon, AccentTypeOfTheCheapestRowThatHasOne) {
  struct Case {
    const char *surface, *reading, *accent;
  };
  const Case cases[] = {
      {"日", "", "0,1"},     // ヒ at cost 1610; the suffix rows hold "*"
      {"日", "にち", "1"},   // hiragana compared in katakana
      {"日", "ニチ", "1"},
      {"日", "か", ""},      // the one カ row has "*"
      {"食", "", "1,0"},     // a quoted cell of the lexicon, comma kept
      {"ああ", "", "1"},     // the interjection is cheaper than the adverb's "1,0"
      {"が", "", "0"},       // particles hold "*"
      {"犬", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search->accent_type_by_surface(c.surface, c.reading), c.accent) << c.surface << c.reading;
}

TEST_P(UniDicSearchOnLexicon, PrefixMorphemesGiveTheCheapestRowOfEachSurface) {
  auto morphemes = search->common_prefix_morphemes("日本語が好きです");
  // The order of the morphemes is not fixed, so they are sorted by the length of their surface.
  // Each is a prefix of the same text, so no two have the same length.
  std::sort(morphemes.begin(), morphemes.end(),
            [](const auto& a, const auto& b) { return a.surface.size() < b.surface.size(); });
  EXPECT_EQ(morphemes, (std::vector<Search::PrefixMorpheme>{
                           {"日", "日", "ヒ", "名詞", "*", "*", 1610, ""},
                           {"日本", "日本", "ニッポン", "名詞", "*", "*", -2903, ""}}));
  EXPECT_EQ(search->common_prefix_morphemes("食べるよ").size(), 3u);  // 食, 食べ, 食べる
  EXPECT_TRUE(search->common_prefix_morphemes("犬が").empty());
  EXPECT_TRUE(search->common_prefix_morphemes("").empty());
}

// Each verb and adjective row of the prefixes with its own cost and written
// base, and every row of the longest prefix, whatever its part of speech.
TEST_P(UniDicSearchOnLexicon, PrefixRowsGiveEachVerbRowAndEveryRowOfTheWhole) {
  const std::vector<Search::PrefixMorpheme> rows = search->prefix_rows("食べるよ");
  std::vector<std::int32_t> taberu;
  for (const Search::PrefixMorpheme& row : rows) {
    // Rows of the shorter prefixes pass only if they are verbs or adjectives.
    EXPECT_TRUE(row.POS1 == "動詞" || row.POS1 == "形容詞") << row.surface << " " << row.POS1;
    if (row.surface == "食べる") {
      taberu.push_back(row.mcost);
      EXPECT_EQ(row.surface_base, "食べる");
    }
  }
  // Both rows of 食べる must be there with their own costs. common_prefix_morphemes would give only
  // the cheapest of them, 5078.
  std::sort(taberu.begin(), taberu.end());
  EXPECT_EQ(taberu, (std::vector<std::int32_t>{5078, 6651}));
  // Here 日本 is the whole text, so its noun row comes through although nouns are left out for
  // shorter prefixes.
  const std::vector<Search::PrefixMorpheme> whole = search->prefix_rows("日本");
  EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const Search::PrefixMorpheme& row) {
    return row.surface == "日本" && row.POS1 == "名詞" && row.mcost == -2903;
  }));
  EXPECT_TRUE(search->prefix_rows("犬が").empty());
  EXPECT_TRUE(search->prefix_rows("").empty());
}

TEST_P(UniDicSearchOnLexicon, InvalidUtf8GivesNoPrefixMorphemesWithoutAQuery) {
  ASSERT_TRUE(search->available());
  // With the table hidden every query leaves an error in the log, so the empty log below shows
  // that the broken text was turned away before any query.
  hideTable();
  tinylog::Capture cap;
  EXPECT_TRUE(search->common_prefix_morphemes("日\xff本").empty());
  EXPECT_TRUE(cap.texts().empty());
  // The counterpart with valid text: it reaches the hidden table and logs the error, which proves
  // that the silence before meant something.
  EXPECT_TRUE(search->common_prefix_morphemes("日本").empty());
  EXPECT_TRUE(cap.contains("UniDicSearch::common_prefix_morphemes: "));
}

TEST_P(UniDicSearchOnLexicon, DatabaseErrorsAreLoggedWithTheOperationsLabel) {
  ASSERT_TRUE(search->available());
  hideTable();
  tinylog::Capture cap;
  struct Case {
    const char* label;
    bool empty;
  };
  // The operations run while this array is being filled, one after another, and all log into the
  // one capture. The loop below then searches that log for each label.
  const Case cases[] = {
      {"lookup", search->lookup("猫").empty()},
      {"id_by_surface", search->id_by_surface("猫").empty()},
      {"id_by_lemma", search->id_by_lemma("猫").empty()},
      {"surface_by_id", search->surface_by_id(kNeko).empty()},
      {"lemma_by_id", search->lemma_by_id(kNeko).empty()},
      {"lemma_reading_by_id", search->lemma_reading_by_id(kNeko).empty()},
      {"pos1_by_id", search->pos1_by_id(kNeko).empty()},
      {"pos2_by_id", search->pos2_by_id(kNeko).empty()},
      {"conjugation_type_by_id", search->conjugation_type_by_id(kNeko).empty()},
      {"conjugation_form_by_id", search->conjugation_form_by_id(kNeko).empty()},
      {"get_entry", !search->get_entry(kNeko)},
      {"surface_cost", !search->surface_cost("猫")},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.empty) << c.label;
    // The colon sets the error line apart from the ordinary lines of the same operation, which go
    // on with " - ", and it keeps "lookup" from matching "lookup_first".
    const std::string label = std::string("UniDicSearch::") + c.label + ": ";
    const std::string at = std::string(" at ") + c.label + " ";
    bool logged = false;
    for (const std::string& text : cap.texts(tinylog::debug))
      logged = logged || (text.starts_with(label) && text.find(at) != std::string::npos);
    EXPECT_TRUE(logged) << c.label;
  }
  cap.clear();
  // This operation answers a failed query with an empty text and, unlike those above, writes
  // nothing to the log.
  EXPECT_EQ(search->accent_type_by_surface("猫", ""), "");
  EXPECT_TRUE(cap.texts().empty());
}

// Availability on a corpus that lacks the table, with a clock the test moves.
class UniDicAvailabilityTest : public ::testing::Test {
 protected:
  // The file is a valid corpus with a GLOSS table but no UniDic. The clock function reads the
  // member now at each call, so a test moves time by adding to it.
  void SetUp() override {
    velra_test::TestCorpus(path).createTables({Table::GLOSS});
    corpus.emplace(path);
    search.emplace(&*corpus, [this] { return now; });
  }
  void importUniDic() {
    velra_test::TestCorpus(path).fill(velra_test::Dict::UniDic);
  }

  velra_test::TempDir dir;
  std::string path = dir.file("corpus.db3");
  std::int64_t now = 5 * kSecond;
  std::optional<Razudud::CorpusAccessPoint> corpus;
  std::optional<UniDicSearch> search;
};

// The clock stands still, so there is one look for the table and one notice for all these calls.
// The log is compared as a whole: skipped operations do not even log the word they were asked for.
TEST_F(UniDicAvailabilityTest, EveryOperationAnswersEmptyAndTheAbsenceIsToldOnce) {
  tinylog::Capture cap;
  EXPECT_FALSE(search->available());
  EXPECT_TRUE(search->lookup("猫").empty());
  EXPECT_TRUE(search->id_by_surface("猫").empty());
  EXPECT_TRUE(search->id_by_lemma("猫").empty());
  EXPECT_EQ(search->surface_by_id(1), "");
  EXPECT_EQ(search->conjugation_form_by_id(1), "");
  EXPECT_FALSE(search->get_entry(1));
  EXPECT_FALSE(search->lookup_first("猫"));
  EXPECT_EQ(search->accent_type_by_surface("猫", ""), "");
  EXPECT_TRUE(search->common_prefix_morphemes("猫").empty());
  EXPECT_FALSE(search->surface_cost("猫"));
  EXPECT_EQ(search->availabilityState(), UniDicAvailability::Absent);
  EXPECT_EQ(cap.texts(), std::vector<std::string>{kAbsentNotice});
}

TEST_F(UniDicAvailabilityTest, AMissingTableIsLookedForAgainAfterThirtySeconds) {
  tinylog::Capture cap;
  EXPECT_FALSE(search->available());
  importUniDic();
  // The first look was at 5 s. One nanosecond before 35 s the search still answers from that look,
  // although the table is there by now; at exactly 35 s it looks again.
  now += 30 * kSecond - 1;
  EXPECT_FALSE(search->lookup_first("猫"));  // no look yet
  now += 1;
  const auto entry = search->lookup_first("猫");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->surface, "猫");
  EXPECT_EQ(search->availabilityState(), UniDicAvailability::Present);
  EXPECT_EQ(cap.texts(tinylog::info), (std::vector<std::string>{kAbsentNotice, kPresentNotice}));
}

TEST_F(UniDicAvailabilityTest, ALookThatStillFindsNothingIsSilentAndRestartsTheWait) {
  tinylog::Capture cap;
  EXPECT_FALSE(search->available());
  now += 30 * kSecond;
  EXPECT_FALSE(search->available());  // looks again: still absent, no notice
  importUniDic();
  // The looks were at 5 s and 35 s, and this is 64 s. Counted from the first look the wait would
  // be long over, but counted from the second it is 29 s, so the new table is not seen yet. One
  // second later it is.
  now += 29 * kSecond;
  EXPECT_FALSE(search->available());  // measured from the second look
  now += kSecond;
  EXPECT_TRUE(search->available());
  // Once found, the table counts as present for good, and the later call adds no further notice.
  now += 1000 * kSecond;
  EXPECT_TRUE(search->available());
  EXPECT_EQ(cap.texts(tinylog::info), (std::vector<std::string>{kAbsentNotice, kPresentNotice}));
}

TEST(UniDicAvailabilityWithoutConnection, AFailedLookIsLoggedAndCountsAsAbsent) {
  velra_test::TempDir dir;
  // SQLite creates a missing file but not a missing directory, so opening fails and the corpus has
  // no connection.
  Razudud::CorpusAccessPoint corpus(dir.file("missing/corpus.db3"));
  ASSERT_FALSE(corpus.database());
  UniDicSearch search(&corpus);
  tinylog::Capture cap;
  EXPECT_FALSE(search.available());
  EXPECT_EQ(search.availabilityState(), UniDicAvailability::Absent);
  // A look that fails logs its error and then the usual notice of absence, so the lookups are
  // skipped as if the table were missing.
  EXPECT_TRUE(cap.contains("UniDicSearch::available: "));
  EXPECT_TRUE(cap.contains(kAbsentNotice));
}

// Hand-made rows for what the real slice lacks.
class UniDicSearchOnRows : public ::testing::Test {
 protected:
  void SetUp() override { built.createTables({Table::UniDic}); }
  // To be called once in a test, after the rows are in; later calls go through search. A second
  // call would replace the corpus while the old search still points to it.
  UniDicSearch& open() {
    corpus.emplace(built.path());
    search.emplace(&*corpus);
    return *search;
  }
  // The cost is passed as text, and the lemma is the same as the surface. The default reading is
  // katakana, the script in which readings are compared.
  void row(const std::string& surface, const std::string& cost, const char* accent,
           const std::string& reading = "ネコ") {
    velra_test::Row r = {{"surface", surface}, {"cost", cost}, {"lemma", surface},
                         {"lemma_reading", reading}};
    // A null accent leaves the column out of the insert, so the row holds NULL there. An empty
    // string is stored as such, and the tests need both.
    if (accent) r.push_back({"accent_type", accent});
    built.insert(Table::UniDic, r);
  }

  velra_test::TempDir dir;
  velra_test::TestCorpus built{dir.file("rows.db3")};
  std::optional<Razudud::CorpusAccessPoint> corpus;
  std::optional<UniDicSearch> search;
};

// As text "10" comes before "7", so a comparison of texts would give 10.
TEST_F(UniDicSearchOnRows, CostsStoredAsTextCompareAsNumbers) {
  row("猫", "10", "1");
  row("猫", "7", "1");
  EXPECT_EQ(open().surface_cost("猫"), 7);
}

TEST_F(UniDicSearchOnRows, AccentTypesThatAreNullEmptyOrAnAsteriskAreSkipped) {
  row("猫", "1", nullptr);
  row("猫", "2", "");
  row("猫", "3", "*");
  row("猫", "4", "2", "ビョウ");
  row("猫", "5", "1");
  // The rows at cost 1, 2 and 3 hold NULL, an empty text and "*". The first usable one costs 4 and
  // has the accent "2".
  EXPECT_EQ(open().accent_type_by_surface("猫", ""), "2");
  // ねこ is compared as ネコ, which rules out the row read ビョウ and leaves the one at cost 5.
  EXPECT_EQ(search->accent_type_by_surface("猫", "ねこ"), "1");
}

TEST_F(UniDicSearchOnRows, PrefixesStopAtTwentyCodePoints) {
  const std::string twenty = "あいうえおかきくけこさしすせそたちつてと";
  row(twenty, "1", "0");
  row(twenty + "な", "1", "0");
  row("あ", "3", "0");
  // The text has 25 characters, and the 21-character row is a true prefix of it. Only the row of
  // one character and the row of 20 may come back, so the limit includes 20 itself.
  const auto morphemes = open().common_prefix_morphemes(twenty + "なにぬねの");
  ASSERT_EQ(morphemes.size(), 2u);
  for (const auto& m : morphemes) EXPECT_NE(m.surface, twenty + "な");
}

TEST_F(UniDicSearchOnRows, OperationsTimeThemselvesAndAskForTheTableFirst) {
  row("猫", "1", "0");
  UniDicSearch& s = open();
  s.lookup_first("猫");
  s.surface_cost("猫");
  s.get_entry(1);
  EXPECT_EQ(velra_test::timedCalls("lookup_first"), 1u);
  EXPECT_EQ(velra_test::timedCalls("surface_cost"), 1u);
  EXPECT_EQ(velra_test::timedCalls("get_entry"), 1u);
  // Each of the three operations asks for the table once. The single count for get_entry above
  // also shows that lookup_first does not read its row through it.
  EXPECT_EQ(velra_test::timedCalls("available"), 3u);
}

}  // namespace
