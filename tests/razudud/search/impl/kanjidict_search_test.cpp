/*
 * Checks the kanji dictionary lookups: numbers by id, ids by literal or code point, lists by
 * column, the kanji of a text, and readings and meanings. The fixture opens one corpus file twice:
 * the search reads through the access point, while db_ changes rows behind it, which shows what is
 * read afresh and what stays cached. The error tests use a database without tables or without a
 * connection. Database failures become empty answers, while LexError reports a character that is
 * not a kanji or a literal or code point held twice.
 */
#include "razudud/search/impl/kanjidict_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <optional>

#include "corpus/corpus_access_point.h"
#include "search/lex_error.h"
#include "support/kanjidic2_slice.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using Ids = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;
using Search::KanjiDictSearch;

namespace {

// The search on a corpus of real KANJIDIC2 rows; a second connection lets a
// test change the rows under the search.
class KanjiDictSearchTest : public ::testing::Test {
 protected:
  // The search gets the address of the object inside corpus_, so corpus_ must be filled first and
  // not replaced while the search is in use. db_ opens the file without the create flag, so the
  // file must already exist.
  void SetUp() override {
    path_ = velra_test::makeKanjiCorpus(dir_.path().string());
    corpus_.emplace(path_);
    search_.emplace(&*corpus_);
    db_.emplace(path_, SQLite::OPEN_READWRITE);
  }
  // Asks the second connection, so expected ids do not depend on the lookups under test. An absent
  // literal gives 0. With a literal held twice the query does not say which row comes first, so
  // tests fetch the id before they add the duplicate.
  std::uint32_t id(const std::string& literal) {
    SQLite::Statement row(*db_, "SELECT ID FROM KanjiDict WHERE literal=?");
    row.bind(1, literal);
    return row.executeStep() ? row.getColumn(0).getUInt() : 0;
  }
  // Keeps order and repeats, so naming 猫 twice gives its id twice, as a text with two 猫 should.
  Ids ids(std::initializer_list<const char*> literals) {
    Ids out;
    for (const char* l : literals) out.push_back(id(l));
    return out;
  }
  // Goes through the search's own literal(), so an id it cannot resolve shows up as an empty
  // string in the comparison.
  Texts literals(const Ids& found) {
    Texts out;
    for (std::uint32_t i : found) out.push_back(search_->literal(i));
    return out;
  }
  // Both values are pasted into the SQL text, so they must not contain a single quote. The other
  // columns are not set.
  void addKanji(const std::string& literal, const std::string& codePoint) {
    db_->exec("INSERT INTO KanjiDict (literal, cp_value) VALUES ('" + literal + "', '" +
              codePoint + "')");
  }
  KanjiDictSearch& search() { return *search_; }

  // The order matters for destruction, which runs from the last member to the first: the search
  // goes before the corpus it points into, and both connections go before the directory.
  velra_test::TempDir dir_;
  std::string path_;
  std::optional<Razudud::CorpusAccessPoint> corpus_;
  std::optional<KanjiDictSearch> search_;
  std::optional<SQLite::Database> db_;
};

TEST_F(KanjiDictSearchTest, TheSliceHoldsRealRowsAsTheCompilerWritesThem) {
  EXPECT_EQ(search().id_list().size(), velra_test::kanjidic2Slice().size());
  // File order: 亜 is the file's first character, so it gets ID 1.
  EXPECT_EQ(id("亜"), 1u);
  EXPECT_EQ(db_->execAndGet("SELECT cp_value FROM KanjiDict WHERE literal='丏'").getString(),
            "4E0F");
}

TEST_F(KanjiDictSearchTest, NumbersLiteralAndCodePointById) {
  struct Case {
    const char* literal;
    std::uint32_t strokes, jlpt, grade, freq, codePoint;
  };
  const Case cases[] = {
      {"日", 4, 4, 1, 1, 0x65E5},     {"猫", 11, 2, 8, 1702, 0x732B},
      {"違", 13, 2, 8, 344, 0x9055},  // the first stroke count; the others are miscounts
      {"丏", 4, 0, 0, 0, 0x4E0F},     {"㐬", 7, 0, 0, 0, 0x342C},
      {"𠀋", 4, 0, 0, 0, 0x2000B},    {"﨑", 12, 0, 0, 0, 0xFA11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const std::uint32_t kanji = id(c.literal);
    // Stops here on a missing row, since an id of 0 would turn the checks below into checks of an
    // absent kanji.
    ASSERT_NE(kanji, 0u);
    EXPECT_EQ(search().strokes_number(kanji), c.strokes);
    EXPECT_EQ(search().jlpt(kanji), c.jlpt);
    EXPECT_EQ(search().grade(kanji), c.grade);
    EXPECT_EQ(search().freq(kanji), c.freq);
    EXPECT_EQ(search().UCS_by_id(kanji), c.codePoint);
    EXPECT_EQ(search().literal(kanji), c.literal);
  }
  // IDs start at 1 and the slice ends well below 9999. An absent id answers 0, the same as a kanji
  // without a level, grade or rank, so a caller cannot tell the two apart by the number.
  for (std::uint32_t absent : {0u, 9999u}) {
    EXPECT_EQ(search().strokes_number(absent), 0u);
    EXPECT_EQ(search().UCS_by_id(absent), 0u);
    EXPECT_EQ(search().literal(absent), "");
  }
}

TEST_F(KanjiDictSearchTest, AReadDoesNotHoldAnOldSnapshotOfTheCorpus) {
  const std::uint32_t cat = id("猫");
  // Each of these stops after one row of its cached statement.
  ASSERT_EQ(search().strokes_number(cat), 11u);
  ASSERT_EQ(search().UCS_by_id(cat), 0x732Bu);
  ASSERT_EQ(search().id_by_literal(std::string("猫")), cat);
  ASSERT_EQ(search().literal(cat), "猫");
  // A cached statement that is not reset keeps its read transaction open. This update would then
  // fail on the lock or, in WAL mode, stay unseen by the next read, even though grade() uses
  // another statement.
  db_->exec("UPDATE KanjiDict SET grade = 1 WHERE literal = '猫'");
  EXPECT_EQ(search().grade(cat), 1u);
}

TEST_F(KanjiDictSearchTest, CodePointTextIsReadAsHexUpToTheFirstOtherCharacter) {
  struct Case {
    const char* stored;
    std::uint32_t codePoint;
  };
  const Case cases[] = {
      {"004e00", 0x4E00}, {"4e00x", 0x4E00}, {"4E00", 0x4E00}, {"ffffffff", 0xFFFFFFFF},
      {"", 0},            {"x4e00", 0},      {" 4e00", 0},     {"+4e00", 0},
      {"100000000", 0},  // needs more than 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    addKanji("〇", c.stored);
    // Every case adds the same literal, so the new row can only be told apart by the id of the
    // last insert, which belongs to the connection that made it.
    EXPECT_EQ(search().UCS_by_id(static_cast<std::uint32_t>(db_->getLastInsertRowid())),
              c.codePoint);
  }
  // A row stored without any cp_value must also read as 0.
  db_->exec("INSERT INTO KanjiDict (literal) VALUES ('〆')");
  EXPECT_EQ(search().UCS_by_id(static_cast<std::uint32_t>(db_->getLastInsertRowid())), 0u);
}

TEST_F(KanjiDictSearchTest, CharacterLookupTestsForKanjiAndUniqueness) {
  EXPECT_EQ(search().id_by_literal(U'日'), id("日"));
  EXPECT_EQ(search().id_by_literal(U'㐬'), id("㐬"));
  EXPECT_EQ(search().id_by_literal(U'鬱'), 0u);  // a kanji the slice lacks
  // Not kanji here: Latin, kana, and the compatibility and supplementary
  // characters that the corpus does hold.
  for (char32_t c : {U'A', U'ね', U'﨑', U'𠀋', U'\u9FC0', U'\u33FF'}) {
    // EXPECT_THROW would not show the message, and the text matters because the same exception
    // type also reports a duplicate. U+33FF is the last code point before the block that holds 㐬,
    // so it tests the lower edge.
    try {
      search().id_by_literal(c);
      ADD_FAILURE() << "no LexError for U+" << std::hex << static_cast<std::uint32_t>(c);
    } catch (const LexError& e) {
      EXPECT_STREQ(e.what(), "Provided character is not a kanji");
    }
  }
  // Added only now, because the lookup of 日 above needs the literal to be unique.
  addKanji("日", "65e5");
  try {
    search().id_by_literal(U'日');
    ADD_FAILURE() << "no LexError for a literal held twice";
  } catch (const LexError& e) {
    EXPECT_STREQ(e.what(), "Kanji literal is not unique");
  }
}

// The overload for text compares the whole string and skips both tests of the character overload.
// So 﨑 is found, a duplicate gives the earlier row instead of an exception, and "日本" gives 0
// although each of its characters has a row.
TEST_F(KanjiDictSearchTest, TextLookupTakesTheFirstRowWithoutTests) {
  const std::uint32_t first = id("日");
  addKanji("日", "65e5");
  struct Case {
    const char* text;
    std::uint32_t id;
  };
  const Case cases[] = {{"日", first}, {"﨑", id("﨑")}, {"", 0}, {"日本", 0}, {"A", 0}, {"鬱", 0}};
  for (const Case& c : cases) EXPECT_EQ(search().id_by_literal(std::string(c.text)), c.id) << c.text;
}

TEST_F(KanjiDictSearchTest, CodePointLookupFindsEitherCaseOfTheStoredHex) {
  struct Case {
    std::uint32_t codePoint;
    const char* literal;
  };
  // 丏, 㐬, 𠀋 and 﨑 are stored in upper-case hex, as the real file has them.
  const Case cases[] = {{0x65E5, "日"}, {0x4E0F, "丏"}, {0x342C, "㐬"},
                        {0x2000B, "𠀋"}, {0xFA11, "﨑"}, {0x9B31, nullptr}};
  // A null literal marks a code point that the corpus lacks, for which the answer must be 0 and
  // not an exception.
  for (const Case& c : cases)
    EXPECT_EQ(search().id_by_UCS(c.codePoint), c.literal ? id(c.literal) : 0u) << c.codePoint;
  addKanji("七", "004e03");  // leading zeros are a different text
  // The lookup compares hex text, so 4e03 does not equal the stored 004e03, although UCS_by_id
  // would read that same text as 0x4E03.
  EXPECT_EQ(search().id_by_UCS(0x4E03), 0u);
}

TEST_F(KanjiDictSearchTest, CodePointHeldTwiceNamesItInLowerCaseHex) {
  // The slice already holds 4E0F. The two texts differ only in case, so they count as the same
  // code point held twice.
  addKanji("丏", "4e0f");
  try {
    search().id_by_UCS(0x4E0F);
    ADD_FAILURE() << "no LexError";
  } catch (const LexError& e) {
    EXPECT_STREQ(e.what(), "Kanji literal is not unique: 4e0f");
  }
}

TEST_F(KanjiDictSearchTest, IdListsByColumn) {
  // The order inside the column lists is not part of these checks, so both sides are sorted before
  // comparing.
  auto sorted = [](Texts t) {
    std::sort(t.begin(), t.end());
    return t;
  };
  EXPECT_EQ(sorted(literals(search().list_by_stroke_number(4))),
            sorted({"日", "月", "火", "水", "中", "犬", "木", "丏", "𠀋"}));
  EXPECT_EQ(sorted(literals(search().list_by_jlpt(1))), Texts{"亜"});
  EXPECT_EQ(sorted(literals(search().list_by_grade(8))), sorted({"亜", "猫", "違"}));
  EXPECT_EQ(sorted(literals(search().list_by_grade(6))), Texts{"私"});
  // A kanji without a level or grade is NULL there, not 0.
  EXPECT_EQ(search().list_by_jlpt(0), Ids{});
  EXPECT_EQ(search().list_by_grade(0), Ids{});
  EXPECT_EQ(search().list_by_stroke_number(99), Ids{});

  const Ids all = search().id_list();
  std::vector<std::uint32_t> strokes;
  for (std::uint32_t kanji : all) strokes.push_back(search().strokes_number(kanji));
  // Unlike the lists above, id_list has a checked order: ascending stroke count, not ascending id.
  EXPECT_TRUE(std::is_sorted(strokes.begin(), strokes.end()));
}

TEST_F(KanjiDictSearchTest, FrequencyRangeFromTheMinimumUpwards) {
  EXPECT_EQ(literals(search().list_by_freq(1, 10)),
            (Texts{"日", "一", "国", "人", "年", "大", "二", "本", "中", "三"}));
  // The second argument is a number of rows, not an upper rank: 違 has rank 344 and is still
  // returned with a limit of 2.
  EXPECT_EQ(literals(search().list_by_freq(328, 2)), (Texts{"食", "違"}));
  EXPECT_EQ(literals(search().list_by_freq(1702, 0xFFFFFFFF)), Texts{"猫"});
  // A limit of 0 gives no rows here; it does not mean unlimited.
  EXPECT_EQ(search().list_by_freq(1, 0), Ids{});
  // 猫 with rank 1702 is the last ranked kanji of the slice, so a minimum one higher finds nothing.
  EXPECT_EQ(search().list_by_freq(1703, 5), Ids{});
  EXPECT_EQ(search().list_by_freq(0, 100).size(), 37u);  // kanji without a rank never appear
}

TEST_F(KanjiDictSearchTest, KanjiOfAText) {
  struct Case {
    const char* text;
    Ids ids;
  };
  // The result has one id for each kanji in text order, repeats included. Kana, Latin letters and
  // punctuation are dropped, but a kanji the corpus lacks keeps its place as 0, as 鬱 does.
  const Case cases[] = {
      {"", {}},
      {"ねこ猫cat猫。", ids({"猫", "猫"})},
      {"日本語を読む", ids({"日", "本", "語", "読"})},
      {"鬱だ", {0}},
      {"﨑𠀋", {}},  // not kanji here, so skipped
  };
  for (const Case& c : cases) {
    tinylog::Capture capture;
    EXPECT_EQ(search().id_list_in_string(c.text), c.ids) << c.text;
    EXPECT_EQ(capture.texts(), Texts{});
  }
  tinylog::Capture capture;
  // The byte FF cannot occur in UTF-8. The whole text is given up, so even the valid 猫 before it
  // yields no id.
  EXPECT_EQ(search().id_list_in_string("猫\xff"), Ids{});
  EXPECT_EQ(capture.texts(tinylog::debug),
            Texts{"Failed to decode UTF-8 word '猫\xff' while collecting kanji IDs"});
}

TEST_F(KanjiDictSearchTest, KanjiOfATextStopsAtALiteralHeldTwice) {
  addKanji("猫", "732b");
  // 日 alone would be found, but the exception for 猫 leaves the caller without a partial list.
  EXPECT_THROW(search().id_list_in_string("日猫"), LexError);
}

TEST_F(KanjiDictSearchTest, ReadingsAndEnglishMeanings) {
  const std::uint32_t sun = id("日");
  EXPECT_EQ(search().kun(sun), (Texts{"ひ", "-び", "-か"}));
  EXPECT_EQ(search().on(sun), (Texts{"ニチ", "ジツ"}));
  EXPECT_EQ(search().meaning(sun), (Texts{"day", "sun", "Japan", "counter for days"}));
  const Texts nanori = search().nanori(sun);
  // Stops on a short list, because the next check indexes into it.
  ASSERT_EQ(nanori.size(), 12u);
  EXPECT_EQ(nanori[1], "あき");
  EXPECT_EQ(search().kun(id("漢")), Texts{});
  EXPECT_EQ(search().meaning(id("𠀋")), Texts{});  // the file has no English meaning for it
  EXPECT_EQ(search().on(9999), Texts{});
}

TEST_F(KanjiDictSearchTest, KunOnAndMeaningsStayAsFirstReadNanoriDoNot) {
  const std::uint32_t han = id("漢");
  const std::uint32_t cat = id("猫");
  // These first reads fill the cache, so they have to come before the rows are changed.
  EXPECT_EQ(search().kun(han), Texts{});  // an empty list is kept too
  EXPECT_EQ(search().on(cat), Texts{"ビョウ"});
  EXPECT_EQ(search().meaning(cat), Texts{"cat"});
  const Texts catNanori = search().nanori(cat);
  db_->exec("INSERT INTO KanjiDictKun (read, kanjiID) VALUES ('から', " + std::to_string(han) + ")");
  // With every row gone, the values expected below can only come from the cache.
  db_->exec("DELETE FROM KanjiDictOn; DELETE FROM KanjiDictMeaning;");
  db_->exec("INSERT INTO KanjiDictNanori (read, kanjiID) VALUES ('ねこ', " + std::to_string(cat) + ")");
  EXPECT_EQ(search().kun(han), Texts{});
  EXPECT_EQ(search().on(cat), Texts{"ビョウ"});
  EXPECT_EQ(search().meaning(cat), Texts{"cat"});
  // nanori runs its query again each time, so it sees the row just added.
  EXPECT_EQ(search().nanori(cat).size(), catNanori.size() + 1);
}

TEST_F(KanjiDictSearchTest, AFailedReadingQueryIsNotCached) {
  const std::uint32_t cat = id("猫");
  // On the search's own connection, so that it sees the schema change at once.
  SQLite::Database& own = *corpus_->database();
  own.exec("ALTER TABLE KanjiDictKun RENAME TO Hidden");
  {
    tinylog::Capture capture;
    EXPECT_EQ(search().kun(cat), Texts{});
    EXPECT_TRUE(capture.contains("Exception: no such table: KanjiDictKun"));
    EXPECT_TRUE(capture.contains(" at kun "));
  }
  own.exec("ALTER TABLE Hidden RENAME TO KanjiDictKun");
  // Had the empty list from the failed query been kept, this call would still return nothing after
  // the table is back.
  EXPECT_EQ(search().kun(cat), Texts{"ねこ"});
}

// Every operation on a corpus without the kanji tables answers empty and
// logs under its own name, but the few with logs of their own.
TEST(KanjiDictSearchErrors, DatabaseErrorsGiveEmptyAnswers) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(dir.file("empty.db3"));
  KanjiDictSearch search(&corpus);
  // The trace names the operation, since the failure message would otherwise show only the flag.
  auto check = [](const char* operation, bool empty) {
    SCOPED_TRACE(operation);
    EXPECT_TRUE(empty);
  };
  tinylog::Capture capture;
  check("id_list", search.id_list().empty());
  check("id_by_literal", search.id_by_literal(U'日') == 0);
  check("id_by_literal", search.id_by_literal(std::string("日")) == 0);
  check("id_by_UCS", search.id_by_UCS(0x65E5) == 0);
  check("strokes_number", search.strokes_number(1) == 0);
  check("list_by_stroke_number", search.list_by_stroke_number(4).empty());
  check("jlpt", search.jlpt(1) == 0);
  check("list_by_jlpt", search.list_by_jlpt(4).empty());
  check("grade", search.grade(1) == 0);
  check("list_by_grade", search.list_by_grade(1).empty());
  check("freq", search.freq(1) == 0);
  check("kun", search.kun(1).empty());
  check("on", search.on(1).empty());
  check("meaning", search.meaning(1).empty());
  check("nanori", search.nanori(1).empty());
  // Taken before the calls further down, so it holds one message for each of the 15 checks. There
  // are 14 names because id_by_literal is called in both overloads.
  const Texts debug = capture.texts(tinylog::debug);
  const char* named[] = {"id_list", "id_by_literal", "id_by_UCS", "strokes_number",
                         "list_by_stroke_number", "jlpt", "list_by_jlpt", "grade",
                         "list_by_grade", "freq", "kun", "on", "meaning", "nanori"};
  for (const char* operation : named) {
    // The spaces on both sides make the name match whole, so a message from list_by_jlpt does not
    // count for jlpt.
    const std::string tail = std::string(" at ") + operation + " ";
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [&](const std::string& t) {
      // rfind with position 0 tests for a prefix. The prefix stops after KanjiDict, so it also
      // covers the tables for readings and meanings, such as KanjiDictKun.
      return t.rfind("Exception: no such table: KanjiDict", 0) == 0 &&
             t.find(tail) != std::string::npos;
    })) << operation;
  }
  EXPECT_EQ(debug.size(), 15u);

  // A fresh capture, so the counts below cover just the next three calls.
  tinylog::Capture own;
  EXPECT_EQ(search.list_by_freq(1, 10), Ids{});
  EXPECT_EQ(search.UCS_by_id(7), 0u);
  EXPECT_EQ(search.literal(7), "");
  const Texts trace = own.texts(tinylog::trace);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].rfind("SQL exception: no such table: KanjiDict at ", 0), 0u);
  EXPECT_NE(trace[0].find("KanjiDictSearch::list_by_freq("), std::string::npos) << trace[0];
  EXPECT_EQ(own.texts(tinylog::debug),
            Texts{"Failed to find kanji 7 with no such table: KanjiDict\r\n"});
  // Three calls leave two messages, one at trace level from list_by_freq and one at debug level,
  // so one of the two lookups by id fails silently.
  EXPECT_EQ(own.texts().size(), 2u);
}

TEST(KanjiDictSearchErrors, ACorpusWithoutConnectionAnswersEmptyButStillRejectsNonKanji) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(dir.file("missing/folder/corpus.db3"));
  KanjiDictSearch search(&corpus);
  EXPECT_EQ(search.id_list(), Ids{});
  EXPECT_EQ(search.id_by_literal(U'日'), 0u);
  EXPECT_EQ(search.kun(1), Texts{});
  // The test for a kanji does not depend on the database, so it still throws where a real kanji
  // merely gives 0.
  EXPECT_THROW(search.id_by_literal(U'A'), LexError);
}

}  // namespace
