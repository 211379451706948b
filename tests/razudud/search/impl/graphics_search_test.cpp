/*
 * Checks GraphicsSearch on a small corpus compiled from real KanjiVG pictures, and runs the
 * parameterized tests both on the file as built and on one merged into an empty main corpus. SetUp
 * builds the file, lets a derived fixture add to it, and only then opens the access point that the
 * search reads. Tests then change rows through that same connection and compare the answers with
 * the picture files or with rows of their own. Captured debug lines show which route an answer
 * took and how database errors are reported.
 */
#include "razudud/search/impl/graphics_search.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "corpus/corpus_access_point.h"
#include "encoding/base64.h"
#include "support/kanjivg_rows.h"
#include "support/kanjivg_sample.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using velra_test::TestCorpus;

namespace {

constexpr std::uint32_t kYasumu = 0x4f11;  // 休: 亻 (general, left) and 木 (right)
constexpr std::uint32_t kGo = 0x8a9e;      // 語: 14 strokes, 言 (general) left, 吾 right
constexpr std::uint32_t kUtsu = 0x9b31;    // 鬱: 木 (nelson) and 鬯 (tradit)
constexpr std::uint32_t kKa = 0x304b;      // か: a five-digit key with a leading zero
constexpr std::uint32_t kMade = 0x4e01;    // 丁: no sample; the tests give it rows of their own

// Five-digit hexadecimal keys, used both as file names and as keys in the tables. 04e01 is left
// out so that tests can fill it freely.
const char* const kSamples[] = {"0304b", "04e00", "04eba", "04f11", "053e3", "05b57", "065e5",
                                "06728", "06c34", "06f22", "08a9e", "098df", "09b31"};

std::filesystem::path sample(const std::string& key) {
  return velra_test::fixturePath("kanjivg/sample/" + key + ".svg");
}

// Keeps to the debug level, so lines of other levels cannot disturb the exact comparisons.
std::vector<std::string> debugLines(const tinylog::Capture& cap) { return cap.texts(tinylog::debug); }

// Each test's own corpus: the real samples as the compiler stores them,
// either as built or merged into an empty main corpus (indexed).
class GraphicsSearchTest : public ::testing::TestWithParam<velra_test::CorpusForm> {
 protected:
  void SetUp() override {
    TestCorpus built(dir.file("built.db3"));
    built.createTables(velra_test::tablesOf(velra_test::Dict::KanjiVG));
    std::vector<std::filesystem::path> files;
    for (const char* key : kSamples) files.push_back(sample(key));
    built.addKanjiVg(files);
    built.insert(Table::KanjiVG_group, {{"groupID", "04e01"}, {"groupNUM", "0"}});  // a table for every test
    // Runs before the merge, so in the merged form the main corpus gets these additions the same
    // way as the samples.
    prepare(built);
    std::string path = built.path();
    if (GetParam() == velra_test::CorpusForm::Merged) {
      path = dir.file("main.db3");
      Razudud::CorpusAccessPoint main(path);
      ASSERT_TRUE(main.mergeDatabase(built.path()));
      main.ensureIndexes();
    }
    // The search gets a plain pointer to the access point, which must therefore outlive it.
    corpus = std::make_unique<Razudud::CorpusAccessPoint>(path);
    search = std::make_unique<Search::GraphicsSearch>(corpus.get());
  }

  // Rows a test adds before the corpus opens.
  virtual void prepare(TestCorpus&) {}

  // Uses the connection the search reads from, after the search was created, so a change must show
  // in the next answer without reopening anything.
  void exec(const std::string& sql) { corpus->database()->exec(sql); }

  // Members are destroyed in reverse order: the search goes before the corpus it points to, and
  // the corpus before the folder that holds its file.
  velra_test::TempDir dir;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::GraphicsSearch> search;
};

TEST_P(GraphicsSearchTest, SvgIsTheStoredTextUndecoded) {
  tinylog::Capture cap;
  const std::string file = velra_test::readFile(sample("0304b"));
  const std::string stored = search->svg_by_cp(kKa);
  // The table holds the picture as base64, and the search returns that text as it is; decoding is
  // left to the caller.
  EXPECT_EQ(stored, base64Encode(file.data(), file.size()));
  EXPECT_EQ(base64Decode(stored), file);
  // 0x41 has no picture and gives an empty string. Its log line shows the key padded to five
  // digits, 00041.
  EXPECT_EQ(search->svg_by_cp(0x41), "");
  EXPECT_EQ(debugLines(cap), (std::vector<std::string>{"Searchig for SVG image for codepoint 0304b\n",
                                                       "Searchig for SVG image for codepoint 00041\n"}));
}

TEST_P(GraphicsSearchTest, StrokePathsComeInNumericStrokeOrder) {
  // Stored in text order (s1, s10, s11, ..., s2), as an index on strokeID reads them.
  exec("DELETE FROM KanjiVG_stroke WHERE strokeID LIKE '08a9e-%'");
  auto rows = velra_test::compiledKanjiVgRows(sample("08a9e"));
  // Sorts on the stroke id as text, which puts s10 before s2. Rows inserted in this order give a
  // wrong sequence unless the search orders them by number.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second[0].second < b.second[0].second; });
  for (const auto& [table, row] : rows)
    if (table == Table::KanjiVG_stroke)
      corpus->database()->exec("INSERT INTO KanjiVG_stroke (strokeID, type, d) VALUES ('" + row[0].second +
                               "', '" + row[1].second + "', '" + row[2].second + "')");
  // Rows of other keys next to the range stay out.
  exec("INSERT INTO KanjiVG_stroke (strokeID, d) VALUES ('08a9e-r1', 'before'), ('08a9e-t1', 'after'), "
       "('08a9f-s1', 'next kanji'), ('08a9-s1', 'short key')");
  const auto expected = velra_test::readKanjiVgStrokes(sample("08a9e"));
  const Search::StrokePaths paths = search->stroke_paths_by_cp(kGo);
  EXPECT_EQ(paths.d, expected.paths);
  EXPECT_EQ(paths.type, expected.types);
  // Guards against two empty lists that would compare equal.
  EXPECT_EQ(paths.d.size(), 14u);
}

TEST_P(GraphicsSearchTest, StrokePathsFallBackToTheStoredSvg) {
  // 't' follows 's', so this range covers every id that begins with "09b31-s" and leaves the
  // kanji's other rows alone.
  exec("DELETE FROM KanjiVG_stroke WHERE strokeID >= '09b31-s' AND strokeID < '09b31-t'");
  tinylog::Capture cap;
  const auto expected = velra_test::readKanjiVgStrokes(sample("09b31"));
  const Search::StrokePaths paths = search->stroke_paths_by_cp(kUtsu);
  EXPECT_EQ(paths.d, expected.paths);
  EXPECT_EQ(paths.type, expected.types);
  EXPECT_EQ(paths.d.size(), 29u);
  // The picture is looked up only through this logged step, so the line confirms that the paths
  // came from the SVG.
  EXPECT_TRUE(cap.contains("Searchig for SVG image for codepoint 09b31\n"));

  // Neither rows nor a picture; a picture that is not XML.
  EXPECT_TRUE(search->stroke_paths_by_cp(0x4e02).d.empty());
  // A valid base64 text of a picture cut off inside a tag: decoding works and the XML parser has
  // to fail. The 10 is the length of the cut text in bytes.
  exec("INSERT INTO KanjiVG (KVG, SVG) VALUES ('04e02', '" + base64Encode("<svg><path", 10) + "')");
  const Search::StrokePaths broken = search->stroke_paths_by_cp(0x4e02);
  EXPECT_TRUE(broken.d.empty());
  EXPECT_TRUE(broken.type.empty());
}

TEST_P(GraphicsSearchTest, StrokePathsWithoutTheStrokeTableStillReadTheSvg) {
  exec("DROP TABLE KanjiVG_stroke");
  tinylog::Capture cap;
  // The missing table raises an exception in the first query, yet the answer is still complete
  // because the picture is read next.
  EXPECT_EQ(search->stroke_paths_by_cp(kYasumu).d, velra_test::readKanjiVgStrokes(sample("04f11")).paths);
  const auto lines = debugLines(cap);
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 tests for a prefix; the source position that follows in the line is left
  // open.
  EXPECT_EQ(lines[0].rfind("Exception: no such table: KanjiVG_stroke at stroke_paths_by_cp ", 0), 0u) << lines[0];
}

TEST_P(GraphicsSearchTest, ComponentsLeaveOutTheKanjiOnce) {
  // The kanji's own outermost group, 休, is not reported as a component of itself.
  EXPECT_EQ(search->components_by_cp(kYasumu), (std::vector<std::string>{"亻", "木"}));
  EXPECT_EQ(search->components_by_cp(0x4e00), std::vector<std::string>{});
  // Removes the placeholder row from SetUp, so that the test's group 0 is the only one.
  exec("DELETE FROM KanjiVG_group WHERE groupID = '04e01'");
  exec("INSERT INTO KanjiVG_group (groupID, groupNUM, element) VALUES ('04e01', 0, '丁'), "
       "('04e01', 1, '一'), ('04e01', 2, '丁'), ('04e01', 3, ''), ('04e01', 4, NULL)");
  // Only the first 丁 is taken out, as the kanji itself; the one in group 2 stays as a component.
  // Empty and NULL elements give no entry.
  EXPECT_EQ(search->components_by_cp(kMade), (std::vector<std::string>{"一", "丁"}));
}

TEST_P(GraphicsSearchTest, PlacedComponentsKeepTheTopLevel) {
  // Real 休: both halves are top-level; only 亻 is a radical.
  const auto yasumu = search->placed_components_by_cp(kYasumu);
  // Stops here on a wrong count, since the next lines index into the vector.
  ASSERT_EQ(yasumu.size(), 2u);
  EXPECT_EQ(yasumu[0].element, "亻");
  EXPECT_EQ(yasumu[0].position, "left");
  EXPECT_TRUE(yasumu[0].isRadical);
  EXPECT_EQ(yasumu[1].element, "木");
  EXPECT_EQ(yasumu[1].position, "right");
  EXPECT_FALSE(yasumu[1].isRadical);

  // 日 left, 休 right, and 木 right, which is a component of 休: 木 goes; so does
  // one 亻 of two, the other staying.
  exec("INSERT INTO KanjiVG_group (groupID, groupNUM, element, position, radical) VALUES "
       "('04e01', 1, '日', 'left', ''), ('04e01', 2, '休', 'right', NULL), ('04e01', 3, '木', 'right', NULL), "
       "('04e01', 4, '亻', 'left', 'general'), ('04e01', 5, '亻', 'top', 'general'), "
       "('04e01', 6, '日', 'left', ''), ('04e01', 7, 'ab', 'bottom', NULL), ('04e01', 8, '口', '', NULL)");
  std::vector<std::string> placed;
  for (const auto& c : search->placed_components_by_cp(kMade)) placed.push_back(c.element + " " + c.position);
  // The second 日 left repeats the first and is dropped, and 口 has no position. Of the two 亻, the
  // left one goes as part of 休 and the top one stays. A name of two letters, "ab", is kept.
  EXPECT_EQ(placed, (std::vector<std::string>{"日 left", "休 right", "亻 top", "ab bottom"}));
}

TEST_P(GraphicsSearchTest, RadicalStrokesFromTheRealSvgs) {
  struct Case {
    std::uint32_t cp;
    std::vector<std::string> answers;
  };
  // Stroke numbers count from 0, so the seven strokes of 言 are 0 to 6. For 鬱 the tradit answer
  // comes before the nelson one although its strokes are drawn later: the radical type decides the
  // order.
  const Case cases[] = {
      {kYasumu, {"亻 general 0 1"}},
      {kGo, {"言 general 0 1 2 3 4 5 6"}},
      {kUtsu, {"鬯 tradit 16 17 18 19 20 21 22 23 24 25", "木 nelson 6 7 8 9"}},
      {0x98df, {"食 general 0 1 2 3 4 5 6 7 8"}},
      {kKa, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    std::vector<std::string> answers;
    for (const auto& a : search->radical_stroke_answers_by_cp(c.cp)) {
      // Each answer becomes one line of text, so element, type, strokes and order are compared
      // together and a failure is easy to read.
      std::string text = a.element + " " + a.radical;
      for (int s : a.strokes) text += " " + std::to_string(s);
      answers.push_back(text);
    }
    EXPECT_EQ(answers, c.answers);
  }
}

// A ready-built corpus carries the stroke-group table; the rules are shown
// on rows of a kanji of the test's own.
class StrokeGroupTableTest : public GraphicsSearchTest {
 protected:
  // Created in the built file, so the merged form has the table only if the merge carries it over;
  // the inserts below depend on that.
  void prepare(TestCorpus& built) override {
    built.db().exec("CREATE TABLE KanjiVG_stroke_group (ID INTEGER PRIMARY KEY, strokeID TEXT, groups TEXT)");
  }
  // Each row holds the group number, the element and the radical type, all under the key 04e01.
  void groups(const std::vector<std::vector<std::string>>& rows) {
    for (const auto& r : rows)
      exec("INSERT INTO KanjiVG_group (groupID, groupNUM, element, radical) VALUES ('04e01', " + r[0] +
           ", '" + r[1] + "', '" + r[2] + "')");
  }
  // The second text lists group numbers with a comma on both sides of each, so ",10," does not
  // contain ",1,".
  void strokes(const std::vector<std::pair<std::string, std::string>>& rows) {
    for (const auto& [id, text] : rows)
      exec("INSERT INTO KanjiVG_stroke_group (strokeID, groups) VALUES ('" + id + "', '" + text + "')");
  }
  std::vector<std::string> answers() {
    std::vector<std::string> out;
    for (const auto& a : search->radical_stroke_answers_by_cp(kMade)) {
      std::string text = a.element + " " + a.radical;
      for (int s : a.strokes) text += " " + std::to_string(s);
      out.push_back(text);
    }
    return out;
  }
};

TEST_P(StrokeGroupTableTest, GroupsOfOneElementMergeUnderTheBestType) {
  // Tries both insertion orders, because the winning type must not depend on which row is read
  // first.
  for (bool tradFirst : {true, false}) {
    SCOPED_TRACE(tradFirst);
    // Both tables are emptied for the second round, or the rows of the first would take part in
    // it.
    exec("DELETE FROM KanjiVG_group WHERE groupID = '04e01'");
    exec("DELETE FROM KanjiVG_stroke_group");
    if (tradFirst) groups({{"1", "木", "tradit"}, {"2", "木", "general"}});
    else groups({{"2", "木", "general"}, {"1", "木", "tradit"}});
    // Group 1 has strokes s1 and s2, group 2 has s2 and s3. Together they give 0, 1 and 2, with
    // the shared stroke named once, and general wins over tradit.
    strokes({{"04e01-s1", ",0,1,"}, {"04e01-s2", ",0,1,2,"}, {"04e01-s3", ",0,2,"}});
    EXPECT_EQ(answers(), std::vector<std::string>{"木 general 0 1 2"});
  }
}

TEST_P(StrokeGroupTableTest, StrokeNumbersAndGroupListsAreReadExactly) {
  groups({{"0", "丁", "general"}, {"1", "一", "tradit"}});
  strokes({{"04e01-s1", ",10,"},  // group 10, not group 1 or 0
           {"04e01-s2", ",0,1,"},
           {"04e01-s0", ",0,1,"}, {"04e01-s", ",0,1,"}, {"04e01-s-2", ",0,1,"}, {"04e01-sx", ",0,1,"},
           {"04e01-s99999999999", ",0,1,"},
           {"04e01-s3b", ",1,"}});
  // s2 belongs to groups 0 and 1 and becomes stroke 1 for both. s3b is read as 3, giving stroke 2
  // for group 1. The ids with zero, a minus, no digits or too large a number add nothing.
  EXPECT_EQ(answers(), (std::vector<std::string>{"丁 general 1", "一 tradit 1 2"}));
}

TEST_P(StrokeGroupTableTest, OnlySingleKanjiElementsAnswerInTypeOrder) {
  // 二つ is two characters long, 𠀀 lies outside the accepted range and "a" is no kanji, so these
  // give no answer although strokes name them. The rest come as general, tradit, nelson, other,
  // and the two general ones keep their group order.
  groups({{"1", "乙", "other"}, {"2", "丿", "nelson"}, {"3", "亅", "tradit"}, {"4", "丶", "general"},
          {"5", "二つ", "general"}, {"6", "𠀀", "general"}, {"7", "豈", "general"}, {"8", "乂", "general"},
          {"9", "a", "general"}});
  strokes({{"04e01-s1", ",1,2,3,4,5,6,7,"}, {"04e01-s2", ",9,"}});
  // 豈 (U+F900) is a compatibility ideograph in range; 乂 is named by no stroke.
  EXPECT_EQ(answers(), (std::vector<std::string>{"丶 general 0", "豈 general 0", "亅 tradit 0",
                                                 "丿 nelson 0", "乙 other 0"}));
}

TEST_P(StrokeGroupTableTest, RowsOfTheTableComeBeforeTheSvg) {
  // 休's picture would give 亻 strokes 0 and 1; the table's rows decide.
  strokes({{"04f11-s5", ",0,1,"}});
  ASSERT_EQ(search->radical_stroke_answers_by_cp(kYasumu).size(), 1u);
  // s5 is the fifth stroke and so number 4. The strokes 0 and 1 from the picture are not mixed in.
  EXPECT_EQ(search->radical_stroke_answers_by_cp(kYasumu)[0].strokes, std::vector<int>{4});
}

TEST_P(GraphicsSearchTest, NoRadicalGroupAsksNothingMore) {
  std::vector<std::string> statements;
  // Records the SQL text of each statement that starts on this connection, which shows how many
  // queries an answer costs.
  sqlite3_trace_v2(corpus->database()->getHandle(), SQLITE_TRACE_STMT,
                   [](unsigned, void* out, void* statement, void*) {
                     static_cast<std::vector<std::string>*>(out)->push_back(
                         sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
                     return 0;
                   },
                   &statements);
  tinylog::Capture cap;
  EXPECT_TRUE(search->radical_stroke_answers_by_cp(kKa).empty());
  // か has no radical group, so the first query settles the answer: no stroke table is asked and,
  // as the empty log confirms, no picture is looked up.
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_NE(statements[0].find("FROM KanjiVG_group"), std::string::npos);
  EXPECT_TRUE(debugLines(cap).empty());
}

TEST_P(GraphicsSearchTest, DatabaseErrorsAreLoggedUnderTheOperation) {
  exec("DROP TABLE KanjiVG_group");
  tinylog::Capture cap;
  EXPECT_TRUE(search->components_by_cp(kYasumu).empty());
  EXPECT_TRUE(search->placed_components_by_cp(kYasumu).empty());
  EXPECT_TRUE(search->radical_stroke_answers_by_cp(kYasumu).empty());
  // Dropped only now, so the three errors before it are all about the group table.
  exec("DROP TABLE KanjiVG");
  EXPECT_EQ(search->svg_by_cp(kYasumu), "");
  const auto lines = debugLines(cap);
  const char* operations[] = {"components_by_cp", "placed_components_by_cp", "radical_stroke_answers_by_cp"};
  // Three errors come from the group queries. svg_by_cp then adds its search line at index 3 and
  // its own error at index 4.
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i].rfind(std::string("Exception: no such table: KanjiVG_group at ") + operations[i] + " ", 0), 0u)
        << lines[i];
  EXPECT_EQ(lines[4].rfind("Exception: no such table: KanjiVG at svg_by_cp ", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find("graphics_search.cpp:"), std::string::npos);
}

TEST_P(GraphicsSearchTest, RequestSearchFindsNothingWhateverTheFlags) {
  // Counts through all eight combinations of the three flags, one bit for each.
  for (int flags = 0; flags < 8; ++flags) {
    Search::SearchRequest request{"休"};
    request.searchInReading = flags & 1;
    request.searchInKanji = flags & 2;
    request.searchInGlossary = flags & 4;
    tinylog::Capture cap;
    EXPECT_TRUE(search->search(request).empty());
    std::vector<std::string> expected = {"KanjiVG SearchRequest: 休\n"};
    for (const auto& [bit, name] : {std::pair{1, "Reading"}, {2, "Kanji"}, {4, "Glossary"}})
      if (flags & bit) expected.push_back(std::string("Strategy: ") + name + "\n");
    expected.push_back("Unique results: 0\n");
    // The strategy lines follow a fixed order: flags 5 logs Reading and then Glossary between the
    // request line and the result count.
    EXPECT_EQ(debugLines(cap), expected);
  }
}

TEST_P(GraphicsSearchTest, RadicalListIsAlwaysEmpty) {
  tinylog::Capture cap;
  // 休 does have a radical group, as the tests above show, but this call gives an empty list even
  // so. Its log line has the key without padding and without a line break.
  EXPECT_TRUE(search->radicals_by_cp(kYasumu).empty());
  EXPECT_EQ(debugLines(cap), std::vector<std::string>{"Searchig for radicals for codepoint 4f11"});
}

INSTANTIATE_TEST_SUITE_P(BuiltAndMerged, GraphicsSearchTest,
                         ::testing::Values(velra_test::CorpusForm::AsBuilt, velra_test::CorpusForm::Merged));
// The derived fixture is a suite of its own and needs its own instantiation. It runs only the
// tests declared on it, not those of its base.
INSTANTIATE_TEST_SUITE_P(BuiltAndMerged, StrokeGroupTableTest,
                         ::testing::Values(velra_test::CorpusForm::AsBuilt, velra_test::CorpusForm::Merged));

// A corpus that could not be opened answers empty everywhere.
TEST(GraphicsSearchWithoutConnection, EveryAnswerIsEmpty) {
  velra_test::TempDir dir;
  tinylog::Capture cap;
  // The folder does not exist and SQLite does not create folders, so the access point is left
  // without a connection.
  Razudud::CorpusAccessPoint corpus(dir.file("missing/folder/corpus.db3"));
  Search::GraphicsSearch search(&corpus);
  EXPECT_EQ(search.svg_by_cp(kYasumu), "");
  EXPECT_TRUE(search.stroke_paths_by_cp(kYasumu).d.empty());
  EXPECT_TRUE(search.components_by_cp(kYasumu).empty());
  EXPECT_TRUE(search.placed_components_by_cp(kYasumu).empty());
  EXPECT_TRUE(search.radical_stroke_answers_by_cp(kYasumu).empty());
  // The absent connection is reported like a database error, under the name of the operation, and
  // does not reach the caller as an exception.
  EXPECT_TRUE(cap.contains("Exception: the corpus has no database connection at stroke_paths_by_cp "));
}

}  // namespace
