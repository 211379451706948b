/*
 * Tests dictionary lookups for the tokenizer against small SQLite corpora, some filled from real
 * JMdict entries and some by hand. A corpus file is opened by an access point, the JMDICT front
 * end is built on that, and the tokenizer dictionary asks the front end, so each layer must
 * outlive the one above it. The first probe builds an index of surface forms and logs one line.
 * The tests count those lines to learn when an index was built, shared or rebuilt, which is why a
 * log capture must be open before the first probe.
 */
#include "tokenizer/jmdict_tokenizer_dict.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "search/dict_search_jmdict.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using Tokenizer::JMDictTokenizerDict;

// Entries of the real JMdict-layout file.
constexpr std::uint32_t kTabako = 1046132;  // タバコ, written in kana only
constexpr std::uint32_t kTaberu = 1168926;  // 食べる たべる

constexpr char kIndexLine[] = "Tokenizer surface index: ";
constexpr char kEmptySuffix[] = " (empty — falling back to per-probe SQL)\n";

// Counts index builds: rfind with position 0 matches only at the start of a line, so the prefix
// elsewhere in a message does not count.
int indexLines(const tinylog::Capture& capture) {
  int lines = 0;
  for (const auto& line : capture.lines())
    if (line.text.rfind(kIndexLine, 0) == 0) ++lines;
  return lines;
}

// Returns the first build line, or an empty string if no index was built.
std::string indexLine(const tinylog::Capture& capture) {
  for (const auto& line : capture.lines())
    if (line.text.rfind(kIndexLine, 0) == 0) return line.text;
  return {};
}

// A corpus of the real entries that hold one of the forms; a missing data
// file skips the test (check present()).
struct RealJmdict {
  explicit RealJmdict(const std::set<std::string>& forms) {
    const std::filesystem::path xml = velra_test::requireDataFile("jmdict/JMdict.gz");
    // With no data file jmdict stays null, and the caller must return before using it.
    if (xml.empty()) return;
    {
      // The inner scope closes the writing connection before the access point opens the same file.
      SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      velra_test::loadJmdictXml(db, forms, xml.string());
    }
    corpus = std::make_unique<Razudud::CorpusAccessPoint>(dir.file("corpus.db3"));
    jmdict = std::make_unique<Search::DictSearch::JMDICT>(corpus.get());
  }
  bool present() const { return jmdict != nullptr; }
  // Members are destroyed in reverse order, so the front end goes before the access point it
  // points to, and both before the directory.
  velra_test::TempDir dir;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict;
};

TEST(JMDictTokenizerDict, ScoresOneElementsPriorityTags) {
  struct Case {
    const char* tags;
    unsigned score;
  };
  // A tag ending in 1 brings 50 and one ending in 2 brings 20, each band once; nfNN adds 49 - NN
  // for 01 to 48. So "spec1", "gai2" and "nf10" give 50 + 20 + 39 = 109. An nf tag without two
  // digits, or outside that range, adds nothing.
  const Case cases[] = {
      {"", 0},
      {"nf24", 25},
      {"ichi1", 50},
      {"news2", 20},
      {"news1\nichi1\nnf01", 98},
      {"spec1\ngai2\nnf10", 109},
      {"news1\nichi2", 70},  // the two bands add up
      {"news1\nspec1", 50},  // one band counts once
      {"nf00", 0},
      {"nf48", 1},
      {"nf49", 0},
      {"ichi1\nnf", 50},  // "nf" at the end has no digits
      {"nf4", 0},
      {"nfxx", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(JMDictTokenizerDict::scoreTags(c.tags), c.score) << c.tags;
}

TEST(JMDictTokenizerDict, RealDataFrequencyIsTheBestScoreAmongTheFormsElements) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  velra_test::TempDir dir;
  {
    SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    velra_test::loadJmdictXml(db, {"食べる"}, xml.string());
    // The same form stands in both tables under different entries: news1 scores 50, and ichi1 with
    // nf02 scores 50 + 47 = 97. The best one, 97, is expected, not the sum of 147. A NULL priority
    // counts as 0.
    db.exec("INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (1, '語', 'news1');"
            "INSERT INTO ReadElement (entry_id, reb, re_pri) VALUES (2, '語', 'ichi1\nnf02');"
            "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (3, '無印', NULL);");
  }
  Razudud::CorpusAccessPoint corpus(dir.file("corpus.db3"));
  Search::DictSearch::JMDICT jmdict(&corpus);
  const JMDictTokenizerDict dict(&jmdict);
  EXPECT_EQ(dict.frequency(U"語"), 97u);
  EXPECT_EQ(dict.frequency(U"食べる"), 50u);  // ichi1 in the real entry
  EXPECT_EQ(dict.frequency(U"無印"), 0u);
  EXPECT_EQ(dict.frequency(U"ない語"), 0u);
  EXPECT_EQ(dict.frequency(U""), 0u);
  EXPECT_FALSE(dict.keepsDefaultFrequency());
}

TEST(JMDictTokenizerDict, RealDataContainsAndLookupId) {
  RealJmdict real({"食べる", "タバコ", "猫"});
  if (!real.present()) return;
  const JMDictTokenizerDict dict(real.jmdict.get());
  tinylog::Capture capture;
  struct Case {
    std::u32string text;
    bool contains;
    std::optional<std::uint32_t> id;
  };
  // A lone surrogate and a value above 0x10FFFF have no valid UTF-8 form, so they must be answered
  // as absent, even after a form that is present.
  const Case cases[] = {
      {U"食べる", true, kTaberu},
      {U"たべる", true, kTaberu},  // the reading of the same entry
      {U"タバコ", true, kTabako},  // kana only: the id comes from the reading
      {U"たばこ", false, std::nullopt},  // another script is another text
      {U"食べ", false, std::nullopt},
      {U"", false, std::nullopt},
      {std::u32string(1, char32_t(0xD800)), false, std::nullopt},
      {U"猫" + std::u32string(1, char32_t(0x110000)), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The label gives the length because some of these texts cannot be written as UTF-8.
    const std::string label = std::to_string(c.text.size()) + " code points";
    EXPECT_EQ(dict.contains(c.text), c.contains) << label;
    EXPECT_EQ(dict.lookupId(c.text), c.id) << label;
  }
  EXPECT_TRUE(dict.contains(U"猫"));
  // A probe may be a view into a longer text.
  const std::u32string sentence = U"猫が食べる";
  // The view covers 食べる inside the sentence; the lookup must respect its start and length.
  EXPECT_TRUE(dict.contains(std::u32string_view(sentence).substr(2, 3)));
  EXPECT_FALSE(dict.contains(std::u32string_view(sentence).substr(0, 2)));
  // All the contains and lookupId probes above share a single build.
  EXPECT_EQ(indexLines(capture), 1);
  const std::string line = indexLine(capture);
  EXPECT_EQ(line.find(kEmptySuffix), std::string::npos) << line;
  EXPECT_EQ(line.rfind("Tokenizer surface index: ", 0), 0u) << line;
}

TEST(JMDictTokenizerDict, ANullFrontEndAnswersNoAndBuildsNothing) {
  // Opened before the constructor, so a build there would be counted too.
  tinylog::Capture capture;
  const JMDictTokenizerDict dict(nullptr);
  EXPECT_FALSE(dict.contains(U"猫"));
  EXPECT_EQ(dict.lookupId(U"猫"), std::nullopt);
  EXPECT_EQ(dict.frequency(U"猫"), 0u);
  EXPECT_EQ(indexLines(capture), 0);
}

TEST(JMDictTokenizerDict, WithoutJmdictAtTheFirstProbeItAsksTheDatabase) {
  velra_test::TempDir empty;
  {
    SQLite::Database db(empty.file("corpus.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The tables must exist for the queries to be valid; without rows the index holds 0 forms.
    for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS, Table::GLOSS,
                    Table::MISC})
      db.exec(createTableSql(t, false));  // the tables, no rows
  }
  Razudud::CorpusAccessPoint corpus(empty.file("corpus.db3"));
  Search::DictSearch::JMDICT jmdict(&corpus);
  const JMDictTokenizerDict dict(&jmdict);
  tinylog::Capture capture;
  EXPECT_FALSE(dict.contains(U"猫"));
  const std::string line = indexLine(capture);
  // The build time in the middle varies, so only the two ends of the line are compared.
  EXPECT_EQ(line.rfind("Tokenizer surface index: 0 forms in ", 0), 0u) << line;
  const std::string tail = std::string(" ms") + kEmptySuffix;
  // Stops the test on a short line, where the unsigned subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  {
    // Rows that another connection adds later are found through SQL.
    SQLite::Database db(empty.file("corpus.db3"), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO KanjiElement (entry_id, keb) VALUES (7, '食べる');"
            "INSERT INTO ReadElement (entry_id, reb) VALUES (7, 'たべる'), (8, 'タバコ');");
  }
  EXPECT_TRUE(dict.contains(U"食べる"));
  EXPECT_TRUE(dict.contains(U"タバコ"));
  EXPECT_FALSE(dict.contains(U"たばこ"));
  EXPECT_FALSE(dict.contains(U""));
  EXPECT_FALSE(dict.contains(std::u32string(1, char32_t(0xDFFF))));
  // No KanjiElement row has this form, so the id comes from the ReadElement row.
  EXPECT_EQ(dict.lookupId(U"タバコ"), 8u);
  EXPECT_EQ(indexLines(capture), 1);  // never rebuilt
}

TEST(JMDictTokenizerDict, RealDataConcurrentFirstProbesBuildTheIndexOnce) {
  RealJmdict real({"食べる", "猫"});
  if (!real.present()) return;
  tinylog::Capture capture;
  bool found[2] = {false, false};
  {
    // Each thread makes its own dictionary over one front end, so a single build shows that the
    // index is shared beyond the dictionary object. The threads write separate array elements, and
    // jthread joins at the closing brace, before the results are read.
    std::jthread a([&] { found[0] = JMDictTokenizerDict(real.jmdict.get()).contains(U"猫"); });
    std::jthread b([&] { found[1] = JMDictTokenizerDict(real.jmdict.get()).contains(U"たべる"); });
  }
  EXPECT_TRUE(found[0]);
  EXPECT_TRUE(found[1]);
  EXPECT_EQ(indexLines(capture), 1);
}

// An update merges through an access point of its own, and removing the
// dictionaries drops tables through another: tokenizers already made, and
// made later, answer from the corpus as it now is.
TEST(JMDictTokenizerDict, MaintenanceThroughAnotherAccessPointIsSeenByEveryTokenizer) {
  velra_test::TempDir dir;
  const std::string path = dir.file("corpus.db3");
  {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (Table t : {Table::KanjiElement, Table::ReadElement}) db.exec(createTableSql(t, false));
    db.exec("INSERT INTO KanjiElement (entry_id, keb) VALUES (7, '食べる');"
            "INSERT INTO ReadElement (entry_id, reb) VALUES (7, 'たべる');");
  }
  const std::string update = dir.file("update.db3");
  {
    SQLite::Database db(update, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The update has no ReadElement table, so the merge leaves the corpus's readings in place.
    db.exec(createTableSql(Table::KanjiElement, false));
    db.exec("INSERT INTO KanjiElement (entry_id, keb) VALUES (9, '猫');");
  }
  Razudud::CorpusAccessPoint frontDoor(path);
  Search::DictSearch::JMDICT jmdict(&frontDoor);
  const JMDictTokenizerDict kept(&jmdict);
  tinylog::Capture capture;
  // These probes build the index before the merge; otherwise the first build would already see the
  // new rows and prove nothing about refreshing.
  ASSERT_TRUE(kept.contains(U"食べる"));
  ASSERT_FALSE(kept.contains(U"猫"));

  ASSERT_TRUE(Razudud::CorpusAccessPoint(path).mergeDatabase(update));
  EXPECT_TRUE(kept.contains(U"猫"));
  EXPECT_FALSE(kept.contains(U"食べる"));  // the update's KanjiElement replaced the old one
  EXPECT_TRUE(kept.contains(U"たべる"));

  // Now the tables themselves are gone, and probes must still answer no instead of failing.
  Razudud::CorpusAccessPoint(path).dropAll();
  const JMDictTokenizerDict later(&jmdict);
  for (const JMDictTokenizerDict* dict : {&kept, &later}) {
    EXPECT_FALSE(dict->contains(U"猫"));
    EXPECT_FALSE(dict->contains(U"たべる"));
  }
  // One build at first, one after the merge and one after the drop; the two dictionaries share the
  // last, or there would be four.
  EXPECT_EQ(indexLines(capture), 3);
}

}  // namespace
