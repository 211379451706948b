/*
 * Checks the Tatoeba lookups against small SQLite corpora whose right answers are known: index
 * words, readings, inflected forms, English text, random samples, sentence texts, translations and
 * recordings. The fixture builds a corpus file in a temporary directory and opens the search on
 * it, while a second connection changes the rows, so a test can tell a cached answer from a fresh
 * query. The derived fixture adds English sentences and compares the text index with a plain LIKE
 * query, which serves as the reference. Errors do not reach the caller as exceptions but as empty
 * answers plus a log line, so many tests hold a tinylog::Capture around the call and read what was
 * logged.
 */
#include "razudud/search/impl/tatoeba_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "corpus/corpus_access_point.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::sentences;
using Ids = Search::TatoebaSearch::Ids;
using Texts = Search::TatoebaSearch::Texts;

namespace {

// Both limits are unsigned, so kMaxI64 + 1 is a defined value, 2^63, and not a signed overflow.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

// Takes its argument by value and sorts that copy. It is for answers whose order is not part of
// what is tested; where the order matters, the tests compare the list as it came.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

Texts sorted(Texts texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The standard test corpus merged into a main corpus, and a second plain
// connection to change it behind the search's back.
class TatoebaSearchTest : public ::testing::Test {
 protected:
  // The initialisers run in the order the members are declared: the directory exists before the
  // corpus file is made in it, and the file before corpus opens it. Destruction goes the other
  // way, so the search and its connection are gone before the directory.
  TatoebaSearchTest()
      : path(velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::Merged)),
        corpus(path),
        search(&corpus) {}

  // Opens a connection for this one call and closes it on return, so the change is committed and
  // no lock is left when the search reads next. The string may hold several statements separated
  // by semicolons.
  void exec(const std::string& sql) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec(sql);
  }

  velra_test::TempDir dir;
  std::string path;
  Razudud::CorpusAccessPoint corpus;
  Search::TatoebaSearch search;
};

// kCatIsCat stands twice in the expected lists because the index has two rows of 猫 for that
// sentence. These queries answer one id per index row and do not merge equal ids, unlike the
// inflected form search further down.
TEST_F(TatoebaSearchTest, IndexQueriesListEverySentenceAsOftenAsIndexed) {
  struct Case {
    const char* name;
    // A pointer to member lets the four queries, which share one signature, run through the same
    // table of cases.
    Ids (Search::TatoebaSearch::*query)(const std::string&, std::uint64_t) const;
    std::string word;
    Ids ids;
  };
  const Case cases[] = {
      {"plain form", &Search::TatoebaSearch::examples_for_plain_form, "猫",
       {kCatThere, kCatLiked, kCatIsCat, kCatIsCat}},
      {"reading", &Search::TatoebaSearch::example_ids_by_reading, "ねこ",
       {kCatThere, kCatLiked, kCatIsCat, kCatIsCat}},
      {"voiced plain form", &Search::TatoebaSearch::voiced_examples_for_plain_form, "猫",
       {kCatLiked, kCatIsCat, kCatIsCat}},
      {"voiced reading", &Search::TatoebaSearch::example_ids_by_reading_with_audio, "ねこ",
       {kCatLiked, kCatIsCat, kCatIsCat}},
      {"voiced, none recorded", &Search::TatoebaSearch::voiced_examples_for_plain_form, "食べる", {}},
      {"absent plain form", &Search::TatoebaSearch::examples_for_plain_form, "犬", {}},
      {"absent reading", &Search::TatoebaSearch::example_ids_by_reading, "いぬ", {}},
      {"whole values only", &Search::TatoebaSearch::example_ids_by_reading, "ね", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((search.*c.query)(c.word, 0), c.ids);
  }
}

// A limit is bound as a 64-bit integer; 0 and values beyond the signed
// range (a negative limit passed through) mean no limit.
TEST_F(TatoebaSearchTest, LimitsAboveThirtyTwoBitsOrNegativeMeanNoLimit) {
  struct Case {
    std::uint64_t limit;
    std::size_t plainForms;  // of four index rows of 猫
    std::size_t voiced;      // of three recorded ones
    std::size_t english;     // of three sentences translated with "cat"
  };
  // The value 1 << 32 has 32 zero bits at its low end, so a limit cut to 32 bits would reach
  // SQLite as LIMIT 0 and give no rows. As signed 64-bit integers, kMaxI64 + 1 is the lowest value
  // and kMaxU64 is -1, and SQLite reads a negative LIMIT as none.
  const Case cases[] = {
      {0, 4, 3, 3},        {1, 1, 1, 1},         {2, 2, 2, 2},
      {1ull << 32, 4, 3, 3}, {kMaxI64, 4, 3, 3}, {kMaxI64 + 1, 4, 3, 3},
      {kMaxU64, 4, 3, 3},  // -1 from a script
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // A new capture for each case, so that a logged error is reported under the limit that caused
    // it.
    tinylog::Capture cap;
    EXPECT_EQ(search.examples_for_plain_form("猫", c.limit).size(), c.plainForms);
    EXPECT_EQ(search.example_ids_by_reading("ねこ", c.limit).size(), c.plainForms);
    EXPECT_EQ(search.voiced_examples_for_plain_form("猫", c.limit).size(), c.voiced);
    EXPECT_EQ(search.example_ids_by_reading_with_audio("ねこ", c.limit).size(), c.voiced);
    EXPECT_EQ(search.examples_by_english_text("cat", c.limit).size(), c.english);
    EXPECT_FALSE(cap.contains("Exception"));
  }
}

// The rows are swapped between two rounds of the same questions. Answers that still show the old
// rows came from the cache, and answers that show the new ones came from the database.
TEST_F(TatoebaSearchTest, PlainFormsWithoutLimitAreCachedEmptyListsToo) {
  EXPECT_EQ(search.examples_for_plain_form("猫", 0).size(), 4u);
  EXPECT_EQ(search.examples_for_plain_form("犬", 0), Ids{});
  // After this the table holds a single row, 犬 for sentence 1. A fresh query would therefore give
  // nothing for 猫 and {1} for 犬, the opposite of what the cache holds.
  exec("DELETE FROM TatoebaIndices; INSERT INTO TatoebaIndices (plain_form, TatoebaID) "
       "VALUES ('犬', 1);");
  EXPECT_EQ(search.examples_for_plain_form("猫", 0).size(), 4u);
  EXPECT_EQ(search.examples_for_plain_form("犬", 0), Ids{});
  // With a limit the cache is neither read nor filled.
  EXPECT_EQ(search.examples_for_plain_form("猫", 5), Ids{});
  // The earlier empty answer for 犬 is still cached, yet the new row is found, so a question with a
  // limit goes past the cache.
  EXPECT_EQ(search.examples_for_plain_form("犬", 5), Ids{1});
}

// The cache holds 2048 words. 猫, 好き and w0 to w2045 fill it exactly; asking 猫 again leaves 好き as
// the oldest, and w2046 pushes it out. Once the table is empty, 猫 can only be answered from the
// cache, while 好き is queried again and finds nothing.
TEST_F(TatoebaSearchTest, PlainFormCacheForgetsTheLeastRecentlyUsed) {
  const auto askOthers = [&](int from, int count) {
    // None of these words is in the corpus. Each one still takes a place, since empty lists are
    // cached too.
    for (int i = from; i < from + count; ++i) search.examples_for_plain_form("w" + std::to_string(i), 0);
  };
  search.examples_for_plain_form("猫", 0);
  search.examples_for_plain_form("好き", 0);
  askOthers(0, 2046);  // the cache is full
  search.examples_for_plain_form("猫", 0);  // now the most recent
  askOthers(2046, 1);  // evicts 好き
  exec("DELETE FROM TatoebaIndices;");
  EXPECT_EQ(search.examples_for_plain_form("猫", 0).size(), 4u);
  EXPECT_EQ(search.examples_for_plain_form("好き", 0), Ids{});
}

// The answer joins two sources, the index rows and the sentences whose text contains the words.
// 食べました is an inflected form found through the text, and an empty text is contained in every
// sentence. The expected lists are written in ascending order because the answers are sorted
// before the comparison.
TEST_F(TatoebaSearchTest, InflectedFormsUniteIndexAndSentenceText) {
  struct Case {
    std::string text;
    Ids all;
    Ids voiced;
  };
  const Case cases[] = {
      {"朝ご飯", {kBreakfast, kUntranslated}, {}},
      {"猫", {kCatThere, kCatLiked, kCatIsCat}, {kCatLiked, kCatIsCat}},
      {"食べました", {kBreakfast}, {}},
      {"犬", {}, {}},
      {"", {kCatThere, kCatLiked, kBreakfast, kUntranslated, kCatIsCat}, {kCatLiked, kCatIsCat}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Ids all = search.example_ids_by_inflected_form(c.text);
    EXPECT_EQ(sorted(all), c.all);
    EXPECT_EQ(all.size(), c.all.size());  // never an id twice
    EXPECT_EQ(sorted(search.example_ids_by_inflected_form_with_audio(c.text)), c.voiced);
  }
}

// The case with limit 2 shows that the sorting comes before the cut and is numeric: in text order
// the first two ids would be 10001 and 4705.
TEST_F(TatoebaSearchTest, EnglishTextIsCaseBlindAndOrderedByNumericId) {
  struct Case {
    std::string text;
    std::uint64_t limit;
    Ids ids;
  };
  // As text, "10001" < "4705" < "901".
  const Case cases[] = {
      {"cat", 0, {kCatThere, kCatLiked, kCatIsCat}},
      {"CAT", 0, {kCatThere, kCatLiked, kCatIsCat}},
      {"cat", 2, {kCatThere, kCatLiked}},
      {"breakfast", 0, {kBreakfast}},
      {"dog", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.limit));
    EXPECT_EQ(search.examples_by_english_text(c.text, c.limit), c.ids);
  }
}

// One search writes three debug lines: the text asked for, the SQL and the number of results. The
// SQL line carries the pattern with its value filled in, '%cat%', and not a question mark.
// Comparing rfind(x, 0) with 0 asks whether the line starts with x.
TEST_F(TatoebaSearchTest, EnglishTextLogsItsSearch) {
  tinylog::Capture cap;
  search.examples_by_english_text("cat", 0);
  const auto texts = cap.texts(tinylog::debug);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Searching for examples by English text: 'cat'\n");
  EXPECT_EQ(texts[1].rfind("SQL: SELECT DISTINCT", 0), 0u);
  EXPECT_NE(texts[1].find("'%cat%'"), std::string::npos);
  EXPECT_EQ(texts[2], "Found 3 examples for English text 'cat'\n");
}

// English sentences for the text index, each linked to a Japanese id; the
// ids cross 9 < 100 < 1000 so that numeric and text order differ.
constexpr const char* kIndexSentences[][2] = {
    {"9", "It is 100% true."},        {"100", "A 50_50 chance."},
    {"1000", "He said \"hello\"."},   {"12", "Summer is l'été, ÉTÉ."},
    {"120", "日本語 is hard."},        {"7", "The CATALOG of cats."},
    {"1200", "I like cats too."},      {"77", "Concatenate it."},
};

// Adds the sentences above to the standard corpus but builds no index. Each test calls
// ensureIndexes itself when it wants one, so the state before that can be tested as well.
class TatoebaEnglishTextIndex : public TatoebaSearchTest {
 protected:
  TatoebaEnglishTextIndex() {
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    SQLite::Statement eng(db, "INSERT INTO TatoebaENGExamples (ID, example) VALUES (?, ?)");
    SQLite::Statement link(db, "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES (?, ?)");
    int id = 90000;
    for (const auto& [jpn, text] : kIndexSentences) {
      eng.bind(1, ++id);
      eng.bind(2, text);
      eng.exec();
      // SQLite refuses new values on a statement that has been stepped and not reset, so the next
      // round could not bind without this.
      eng.reset();
      link.bind(1, jpn);
      link.bind(2, id);
      link.exec();
      link.reset();
    }
  }

  // The plain query on its own connection: what every search must give.
  Ids plain(const std::string& text, std::uint64_t limit) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement q(
        db, "SELECT DISTINCT CAST(TatoebaJPNENGLinks.JPNID AS INTEGER) AS id FROM "
            "TatoebaENGExamples JOIN TatoebaJPNENGLinks ON TatoebaENGExamples.ID = "
            "TatoebaJPNENGLinks.ENGID WHERE TatoebaENGExamples.example LIKE ? COLLATE NOCASE "
            "ORDER BY id ASC" +
                (limit && limit <= kMaxI64 ? " LIMIT " + std::to_string(limit) : std::string()));
    // Wildcards inside the text are not escaped, so c%t also matches a c followed later by a t.
    // The search has to treat % and _ in the same way.
    q.bind(1, "%" + text + "%");
    Ids ids;
    while (q.executeStep()) ids.push_back(q.getColumn(0).getUInt());
    return ids;
  }

  // The search's ids, and whether it asked the index.
  std::pair<Ids, bool> searched(const std::string& text, std::uint64_t limit) {
    // The search logs its SQL, and only a query on the text index contains MATCH. The flag says
    // that the index was asked, not that it answered: a failing index query sets it as well.
    tinylog::Capture cap;
    Ids ids = search.examples_by_english_text(text, limit);
    return {ids, cap.contains(" MATCH ")};
  }
};

// The index may change how the ids are found but never which ids come back. Each case checks both:
// the ids against plain(), and whether the index was used.
TEST_F(TatoebaEnglishTextIndex, GivesExactlyThePlainQuerysIds) {
  struct Case {
    std::string text;
    std::uint64_t limit;
    bool indexed;
  };
  // The index works on runs of three characters, so it helps only if the text has three characters
  // in a row without a wildcard. "l%e c%s" has the run "e c" and is indexed. "50_50" has only runs
  // of two and is not, and 日本 is two characters although it takes six bytes.
  const Case cases[] = {
      {"cat", 0, true},        {"CAT", 0, true},       {"Cats", 0, true},
      {"cat", 2, true},        {"cat", 1, true},       {"cat", kMaxU64, true},
      {"a cat is", 0, true},   {"at", 0, false},       {"c", 0, false},
      {"%cat", 0, true},       {"c%t", 0, false},      {"ca_", 0, false},
      {"I l_ke", 0, true},     {"l%e c%s", 0, true},  {"100%", 0, true},
      {"50_50", 0, false},     {"0_5", 0, false},      {"\"hello\"", 0, true},
      {"ÉTÉ", 0, true},        {"été", 0, true},       {"日本語", 0, true},
      {"日本", 0, false},      {"zebra", 0, true},     {"breakfast", 0, true},
      {"ate", 0, true},        {"%%%", 0, false},
  };
  // The fixture has built no index at this point, so the search must do without it. This also
  // shows that the flag can be false before the cases rely on it.
  ASSERT_FALSE(searched("cat", 0).second);  // no index yet
  corpus.ensureIndexes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.limit));
    const auto [ids, indexed] = searched(c.text, c.limit);
    EXPECT_EQ(ids, plain(c.text, c.limit));
    EXPECT_EQ(indexed, c.indexed);
  }
  EXPECT_EQ(searched("ÉTÉ", 0).first, Ids{12});  // LIKE folds ASCII letters only
  // Three ids come from the fixture's sentences: 7 (CATALOG, cats), 77 (Concatenate) and 1200
  // (cats). Sentence 7 matches in two places and is listed once.
  EXPECT_EQ(searched("cat", 0).first, (Ids{7, 77, kCatThere, 1200, kCatLiked, kCatIsCat}));
}

// Rows changed between two searches: the indexed search gives the plain
// query's ids at every moment, without a new ensureIndexes.
// Words repeated to at least `bytes` bytes: the kind of text that made the
// whole text one phrase of the index query.
std::string repeated(const std::string& word, std::size_t bytes) {
  // Whole words are added until the size is reached, so the result can be a little longer than
  // asked: "eat " repeated to 49990 bytes gives 12498 words, 49992 bytes. The word must not be
  // empty, or the loop would never end.
  std::string text;
  while (text.size() < bytes) text += word;
  return text;
}

// SQLite refuses a LIKE pattern beyond its limit, so no longer text can
// match; up to the limit the answers are the plain query's.
TEST_F(TatoebaEnglishTextIndex, TextsUpToTheLikeLimitAnswerAsThePlainQueryLongerOnesEmpty) {
  corpus.ensureIndexes();
  // A new limit of -1 leaves the setting alone and returns the present one. The limit belongs to a
  // connection, so the one the search uses is asked.
  const std::size_t limit = static_cast<std::size_t>(
      sqlite3_limit(corpus.database()->getHandle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
  // The size is limit - 5 signs plus the 3 letters, which is limit - 2, and the two outer signs
  // bring it to the limit. With a limit of 50000 that is 49995 + 3 + 2.
  const std::string widest = std::string(limit - 5, '%') + "cat";  // "%" + text + "%" just fits
  ASSERT_EQ(plain(widest, 0), plain("cat", 0));
  // Without this, two empty lists would count as agreement and the comparisons would prove
  // nothing.
  ASSERT_FALSE(plain("cat", 0).empty());
  EXPECT_EQ(searched(widest, 0), std::make_pair(plain("cat", 0), true));
  // repeated() rounds up to whole words, so the text is cut back to exactly limit - 2 bytes. Here
  // the text is one long run without wildcards, the opposite of the pattern above.
  const std::string nearLimit = repeated("cat ", limit - 2).substr(0, limit - 2);
  EXPECT_EQ(searched(nearLimit, 0), std::make_pair(plain(nearLimit, 0), true));
  // The first text makes a pattern one byte over the limit, the second one far beyond it. Both
  // must be turned down with a log line of their own and without a query on the index.
  for (const std::string& text : {"%" + widest, repeated("cat ", 400000)}) {
    tinylog::Capture cap;
    EXPECT_EQ(search.examples_by_english_text(text, 0), Ids{});
    EXPECT_TRUE(cap.contains("English text of " + std::to_string(text.size()) +
                             " bytes is longer than a LIKE pattern may be; no examples\n"));
    EXPECT_FALSE(cap.contains(" MATCH "));
  }
}

TEST_F(TatoebaEnglishTextIndex, LongTextsTakeBoundedMemory) {
  // Every trigram of the texts is in the index, so each one of a phrase reads.
  exec("INSERT INTO TatoebaENGExamples (ID, example) VALUES (99001, 'Eat, eat eat and eat eat.');"
       "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('5', '99001');");
  // The index is built before the child starts, so the memory it takes to build is not spent by
  // the search being measured.
  corpus.ensureIndexes();
  // The peak that getrusage reports belongs to the whole process and does not go down again, so
  // earlier tests would count towards it. A child process gives the search a measure of its own,
  // and its return value tells which check failed.
  const int code = velra_test::runInChild([&] {
    Razudud::CorpusAccessPoint own(path);  // no connection shared across the fork
    Search::TatoebaSearch fresh(&own);
    // Under SQLite's default pattern limit of 50000 bytes, the first text still makes a valid
    // pattern (49992 + 2) and runs as a query, while the second is too long for one.
    for (const std::size_t bytes : {std::size_t{49990}, std::size_t{400000}}) {
      if (!fresh.examples_by_english_text(repeated("eat ", bytes), 0).empty()) return 1;
    }
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory is no measure of the search
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (usage.ru_maxrss >= 100 * 1024) return 2;  // KiB
#endif
    return 0;
  });
  EXPECT_EQ(code, 0) << "1: a result, 2: peak memory of 100 MB or more";
}

TEST_F(TatoebaEnglishTextIndex, FollowsEveryChangeOfItsTables) {
  // The order matters, as later changes build on earlier ones. The zebra sentence is added as
  // 95000 and linked to 4, loses that link when its id becomes 95001, and gets it back when the
  // link is changed as well. Between those two steps a search for zebra must find nothing.
  const char* const changes[] = {
      "UPDATE TatoebaENGExamples SET example = 'A horse of cats.' WHERE ID = 90007",
      "INSERT INTO TatoebaENGExamples (ID, example) VALUES (95000, 'A zebra and a horse.')",
      "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('4', '95000')",
      "DELETE FROM TatoebaENGExamples WHERE ID = 90008",
      "UPDATE TatoebaENGExamples SET ID = 95001 WHERE ID = 95000",
      "UPDATE TatoebaJPNENGLinks SET ENGID = '95001' WHERE ENGID = '95000'",
      "DELETE FROM TatoebaJPNENGLinks WHERE ENGID = '90002'",
      "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('5', '095001')",  // only as a number
      "INSERT INTO TatoebaENGExamples (ID, example) VALUES (95002, 'Horses run.')",
  };
  const char* const texts[] = {"horse", "cats", "zebra", "chance", "at", "Horses run"};
  corpus.ensureIndexes();
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    SQLite::Database(path, SQLite::OPEN_READWRITE).exec(change);
    // Every text is asked after every change, so a stale index shows up at the change that caused
    // it. "at" is too short for the index and goes the plain way throughout.
    for (const char* text : texts) EXPECT_EQ(searched(text, 0).first, plain(text, 0)) << text;
  }
  // Both links end at sentence 95001. A fixed list is checked here too, since the loop only shows
  // that the two queries agree.
  EXPECT_EQ(searched("zebra", 0).first, (Ids{4, 5}));
}

// The five log lines give the order of events: the text, the index query, its error, the plain
// query and the count. The six results are the three cat sentences of the standard corpus and the
// three of this fixture, so the caller sees no difference.
TEST_F(TatoebaEnglishTextIndex, AFailingIndexIsLoggedAndThePlainQueryAnswers) {
  corpus.ensureIndexes();
  exec("DELETE FROM \"TatoebaENGExamples_fts_data\";");  // a damaged index
  tinylog::Capture cap;
  EXPECT_EQ(search.examples_by_english_text("cat", 0), plain("cat", 0));
  const auto texts = cap.texts(tinylog::debug);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_NE(texts[1].find(" MATCH "), std::string::npos);
  EXPECT_EQ(texts[2].rfind("Exception: ", 0), 0u) << texts[2];
  EXPECT_NE(texts[2].find(" at examples_by_english_text "), std::string::npos) << texts[2];
  EXPECT_EQ(texts[3].find(" MATCH "), std::string::npos);
  EXPECT_EQ(texts[4], "Found 6 examples for English text 'cat'\n");
}

TEST_F(TatoebaEnglishTextIndex, AnotherTableOfTheIndexNameIsNoIndex) {
  // Both tables carry the names of the index and its state but are ordinary ones. Finding the
  // names is not enough for the search to send a MATCH query.
  exec("CREATE TABLE \"TatoebaENGExamples_fts\" (example TEXT);"
       "CREATE TABLE \"TatoebaENGExamples_fts_state\" (row_count INTEGER);");
  const auto [ids, indexed] = searched("cat", 0);
  EXPECT_EQ(ids, plain("cat", 0));
  EXPECT_FALSE(indexed);
}

TEST(TatoebaSearch, EmptyTextsFindNothingWithoutAQuery) {
  Search::TatoebaSearch search(nullptr);  // any query would log an error
  tinylog::Capture cap;
  EXPECT_EQ(search.examples_by_english_text("", 0), Ids{});
  EXPECT_EQ(search.examples_containing("", 10), Ids{});
  EXPECT_EQ(search.translated_examples_exactly(""), Ids{});
  EXPECT_FALSE(cap.contains("Exception"));
}

// Here a count of 0 gives nothing, while a limit of 0 in the index queries means no limit. Where
// the draw is random, only its size is checked; a count larger than the corpus has to return
// everything, so then the sorted ids can be compared.
TEST_F(TatoebaSearchTest, RandomSamplesDrawTranslatedSentences) {
  const Ids translated = {kCatThere, kCatLiked, kBreakfast, kCatIsCat};
  const Ids catTranslated = {kCatThere, kCatLiked, kCatIsCat};
  EXPECT_EQ(search.random_translated_examples(0), Ids{});
  EXPECT_EQ(search.random_translated_examples(2).size(), 2u);
  // Huge counts reserve only what a result can hold and give every sentence once.
  for (std::uint64_t count : {std::uint64_t{100}, kMaxI64, kMaxI64 + 1, kMaxU64}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(sorted(search.random_translated_examples(count)), translated);
    EXPECT_EQ(sorted(search.examples_containing("猫", count)), catTranslated);
  }
  EXPECT_EQ(search.examples_containing("朝ご飯", 10), Ids{kBreakfast});  // 4771 is untranslated
  EXPECT_EQ(search.examples_containing("猫", 1).size(), 1u);
  EXPECT_EQ(search.examples_containing("猫", 0), Ids{});
}

// The second sentence is in the corpus but has no translation, and 猫 is only a part of sentences.
// Neither may be returned.
TEST_F(TatoebaSearchTest, TranslatedExactly) {
  EXPECT_EQ(search.translated_examples_exactly("猫がいる。"), Ids{kCatThere});
  EXPECT_EQ(search.translated_examples_exactly("これは朝ご飯です。"), Ids{});
  EXPECT_EQ(search.translated_examples_exactly("猫"), Ids{});
}

// An unknown id gives an empty text, and a sentence without a translation an empty list. The two
// English translations are sorted since their order is not fixed.
TEST_F(TatoebaSearchTest, SentenceTextsAndTranslations) {
  EXPECT_EQ(search.tatoeba_example(kCatLiked), "私は猫が好きです。");
  EXPECT_EQ(search.tatoeba_example(kUntranslated), "これは朝ご飯です。");
  EXPECT_EQ(search.tatoeba_example(1), "");
  EXPECT_EQ(sorted(search.tatoeba_translation_eng(kCatLiked)), (Texts{"I like cats.", "I love cats."}));
  EXPECT_EQ(search.tatoeba_translation_eng(kBreakfast), Texts{"Did you eat breakfast?"});
  EXPECT_EQ(search.tatoeba_translation_eng(kUntranslated), Texts{});
  EXPECT_EQ(search.tatoeba_translation_rus(kCatLiked), Texts{"Я люблю кошек."});
  EXPECT_EQ(search.tatoeba_translation_rus(kBreakfast), Texts{});
}

// Sentence 7 is asked for before it exists. Its empty answer must not be kept, or the row added
// afterwards would stay hidden. This differs from the cache of plain forms, which does keep empty
// lists.
TEST_F(TatoebaSearchTest, SentenceTextsStayCachedButAbsentOnesAreNot) {
  EXPECT_EQ(search.tatoeba_example(kCatLiked), "私は猫が好きです。");
  EXPECT_EQ(search.tatoeba_example(7), "");
  exec("DELETE FROM TatoebaJPNExamples; INSERT INTO TatoebaJPNExamples VALUES (7, 'a');");
  EXPECT_EQ(search.tatoeba_example(kCatLiked), "私は猫が好きです。");
  EXPECT_EQ(search.tatoeba_example(7), "a");
}

TEST_F(TatoebaSearchTest, SentenceCacheForgetsTheLeastRecentlyUsed) {
  // Absent sentences are not cached, so filling the cache takes real rows. This adds 2048 of them,
  // ids 20000 to 22047.
  exec("WITH RECURSIVE n(i) AS (SELECT 20000 UNION ALL SELECT i + 1 FROM n WHERE i < 22047) "
       "INSERT INTO TatoebaJPNExamples SELECT i, 'x' FROM n;");
  search.tatoeba_example(kCatLiked);
  search.tatoeba_example(kCatThere);
  // These 2046 ids and the two before them make 2048, a full cache. kCatLiked is then refreshed,
  // so the next new id pushes out kCatThere.
  for (unsigned id = 20000; id < 20000 + 2046; ++id) search.tatoeba_example(id);
  search.tatoeba_example(kCatLiked);  // now the most recent
  search.tatoeba_example(22046);      // evicts kCatThere
  exec("DELETE FROM TatoebaJPNExamples;");
  EXPECT_EQ(search.tatoeba_example(kCatLiked), "私は猫が好きです。");
  EXPECT_EQ(search.tatoeba_example(kCatThere), "");
}

// An id of 0 means that a sentence has no recording. Author and licence are looked up by the
// recording's id, and an unknown one gives an empty text.
TEST_F(TatoebaSearchTest, Recordings) {
  EXPECT_EQ(search.audio_for_example(kCatLiked), 4705u);
  EXPECT_EQ(search.audio_for_example(kCatIsCat), 20451u);
  EXPECT_EQ(search.audio_for_example(kCatThere), 0u);
  EXPECT_EQ(search.author_for_audio_example(20451), "fekundulo");
  EXPECT_EQ(search.license_for_audio_example(20451), "CC BY-NC 4.0");
  EXPECT_EQ(search.author_for_audio_example(1), "");
  EXPECT_EQ(search.license_for_audio_example(1), "");
}

// The link is put together from the number alone, so it works with a null corpus. 4294967295 is
// the largest 32-bit id and must not turn negative in the text.
TEST(TatoebaSearch, AudioLinkNeedsNoCorpus) {
  Search::TatoebaSearch search(nullptr);
  tinylog::Capture cap;
  EXPECT_EQ(search.url_for_audio_example(0), "https://tatoeba.org/en/audio/download/0");
  EXPECT_EQ(search.url_for_audio_example(4294967295u),
            "https://tatoeba.org/en/audio/download/4294967295");
  EXPECT_EQ(cap.texts(tinylog::debug).front(),
            "Downloading link for the audio for the sentence 0: "
            "https://tatoeba.org/en/audio/download/0\n");
}

// A corpus without the Tatoeba tables: every operation logs the error and
// answers empty, and nothing failed is cached.
TEST(TatoebaSearch, DatabaseErrorsGiveEmptyResultsAndCacheNothing) {
  velra_test::TempDir dir;
  const std::string path = dir.file("bare.db3");
  // Only the JMdict part is filled in, so the file opens normally and each Tatoeba query fails on
  // a missing table.
  velra_test::TestCorpus(path).fill(velra_test::Dict::JMdict);
  Razudud::CorpusAccessPoint corpus(path);
  Search::TatoebaSearch search(&corpus);
  struct Case {
    const char* line;  // the start of the error line
    // Wrapped in a function so that the query runs inside the loop, after that case's capture has
    // been set up. The start of the error line differs between operations, so it is stored with
    // each case.
    std::function<bool()> empty;
  };
  const Case cases[] = {
      {"Exception: ", [&] { return search.examples_for_plain_form("猫", 0).empty(); }},
      {"Exception: ", [&] { return search.examples_for_plain_form("猫", 3).empty(); }},
      {"Exception: ", [&] { return search.voiced_examples_for_plain_form("猫", 0).empty(); }},
      {"Exception: ", [&] { return search.example_ids_by_reading("ねこ", 0).empty(); }},
      {"Exception: ", [&] { return search.example_ids_by_reading_with_audio("ねこ", 0).empty(); }},
      {"Exception: ", [&] { return search.example_ids_by_inflected_form("猫").empty(); }},
      {"Exception: ", [&] { return search.example_ids_by_inflected_form_with_audio("猫").empty(); }},
      {"Exception: ", [&] { return search.examples_by_english_text("cat", 0).empty(); }},
      {"Exception: ", [&] { return search.random_translated_examples(3).empty(); }},
      {"Exception: ", [&] { return search.examples_containing("猫", 3).empty(); }},
      {"Exception: ", [&] { return search.translated_examples_exactly("猫").empty(); }},
      {"Exception: ", [&] { return search.tatoeba_translation_eng(kCatLiked).empty(); }},
      {"Exception: ", [&] { return search.tatoeba_translation_rus(kCatLiked).empty(); }},
      {"Exception: ", [&] { return search.audio_for_example(kCatLiked) == 0; }},
      {"SQL Exception: ", [&] { return search.author_for_audio_example(4705).empty(); }},
      {"SQL Exception: ", [&] { return search.license_for_audio_example(4705).empty(); }},
      {"SQL exception: ", [&] { return search.tatoeba_example(kCatLiked).empty(); }},
  };
  for (const auto& c : cases) {
    tinylog::Capture cap;
    EXPECT_TRUE(c.empty());
    const auto texts = cap.texts(tinylog::debug);
    ASSERT_FALSE(texts.empty());
    // The error has to be the last line logged: an operation may log its SQL first, but nothing
    // after the failure.
    EXPECT_EQ(texts.back().rfind(c.line, 0), 0u) << texts.back();
  }
  // The tables are added under the same open search. Had one of the failed answers been cached,
  // the two questions below, whose answers are normally cached, would still come back empty.
  velra_test::TestCorpus(path).fill(velra_test::Dict::Tatoeba);
  EXPECT_EQ(search.examples_for_plain_form("猫", 0).size(), 4u);
  EXPECT_EQ(search.tatoeba_example(kCatLiked), "私は猫が好きです。");
}

// With no corpus every operation fails in the same way, so the lines differ only in how they name
// the operation. tatoeba_example has a fixed text of its own, which ends in a carriage return and
// a line feed.
TEST(TatoebaSearch, ErrorLineNamesTheOperation) {
  Search::TatoebaSearch search(nullptr);
  tinylog::Capture cap;
  search.example_ids_by_reading("ねこ", 0);
  search.author_for_audio_example(1);
  search.tatoeba_example(1);
  const auto texts = cap.texts(tinylog::debug);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find(" at example_ids_by_reading "), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find(" at author_for_audio_example "), std::string::npos) << texts[1];
  EXPECT_EQ(texts[2], "SQL exception: the corpus has no database connection\r\n");
}

}  // namespace
