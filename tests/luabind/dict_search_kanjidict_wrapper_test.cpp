// The KanjiDictSearch table on a main corpus of real KANJIDIC2 rows: its
// argument forms, result shapes, timing sites, and LexError as a Lua error.
#include <string>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "search/dict_search.h"
#include "settings/paths.h"
#include "support/kanjidic2_slice.h"
#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/timed_members.h"

namespace {

using velra_test::evalExpression;

// One of the two texts is empty in each row, and both are compared. A row for a success therefore
// also demands that no error was raised, and a row for an error that no value came back.
struct Case {
  std::string expression;
  std::string value;  // rendered results, when the call succeeds
  std::string error;  // the Lua error text, when it raises
};

class KanjiDictSearchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(velra_test::makeKanjiCorpus(velra_test::sourceFolder(env)));
    // A second connection of the test's own, opened once the corpus exists at the main path. It is
    // writable because one test adds a row through it.
    db.emplace(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE);
  }
  // The KanjiDict ID of a literal, as text.
  std::string id(const std::string& literal) {
    // The ids are read from the corpus, so the rows do not depend on the order in which it was
    // filled. A literal without a row gives "0", the same answer the members give for a miss, so
    // use this only with literals the corpus holds; otherwise a row meant as a hit checks for a
    // miss.
    SQLite::Statement row(*db, "SELECT ID FROM KanjiDict WHERE literal=?");
    row.bind(1, literal);
    return row.executeStep() ? row.getColumn(0).getString() : "0";
  }
  void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      velra_test::LuaOutcome got = evalExpression(c.expression);
      EXPECT_EQ(got.value, c.value) << c.expression;
      EXPECT_EQ(got.error, c.error) << c.expression;
    }
  }

  velra_test::SettingsEnv env;
  // Optional because the database can be opened only after SetUp has made the corpus. It is
  // declared after env and so destroyed before it, which closes the connection while the
  // environment is still there.
  std::optional<SQLite::Database> db;
};

TEST_F(KanjiDictSearchTable, LookupsByCharacterAndCodePoint) {
  const std::string sun = id("日");
  // IDbyLiteralStr wants exactly one character: two of them, or none, give 0 and not an error.
  // Calls joined by a comma in one expression give several results, rendered with a comma and a
  // space between them. So "4, 4, 1, 1" is strokes, JLPT level, grade and frequency rank of 日, in
  // that order.
  expectCases({
      {"KanjiDictSearch.IDbyLiteral(0x65E5)", sun, ""},
      {"KanjiDictSearch:IDbyLiteral(0x65E5)", sun, ""},  // method form
      {"KanjiDictSearch.IDbyLiteral(0x9B31)", "0", ""},  // a kanji the corpus lacks
      {"KanjiDictSearch.IDbyLiteralStr('日')", sun, ""},
      {"KanjiDictSearch:IDbyLiteralStr('日')", sun, ""},
      {"KanjiDictSearch.IDbyLiteralStr('日本'), KanjiDictSearch.IDbyLiteralStr('')", "0, 0", ""},
      {"KanjiDictSearch.IDbyCodePoint(0x65E5)", sun, ""},
      // Stored as 4E0F, 2000B and FA11 in the real file.
      {"KanjiDictSearch.IDbyCodePoint(0x4E0F)", id("丏"), ""},
      {"KanjiDictSearch.IDbyCodePoint(0x2000B)", id("𠀋"), ""},
      {"KanjiDictSearch.IDbyCodePoint(0xFA11)", id("﨑"), ""},
      {"KanjiDictSearch.IDbyCodePoint(4294967295)", "0", ""},
      {"KanjiDictSearch.LiteralByID(" + sun + ")", "\"日\"", ""},
      {"KanjiDictSearch.LiteralByID(9999)", "\"\"", ""},
      {"KanjiDictSearch.StrokesByID(" + sun + "), KanjiDictSearch.JlptByID(" + sun +
           "), KanjiDictSearch.GradeByID(" + sun + "), KanjiDictSearch.FreqByID(" + sun + ")",
       "4, 4, 1, 1", ""},
      {"KanjiDictSearch.FreqByID(" + id("丏") + ")", "0", ""},
  });
}

TEST_F(KanjiDictSearchTable, IdListsAndStringLists) {
  const std::string sun = id("日"), han = id("漢");
  // IDsByFreq includes its lower bound, as 日 has rank 1 and comes first for (1, 3); a range that
  // runs backwards, such as (1, 0), is empty and not an error. IDsInString follows the text: 猫と犬と猫
  // gives 猫, 犬 and 猫 again, with the repeat kept and the kana skipped. A broken UTF-8 byte is
  // passed over as well. String lists without content are nil, both for a kanji that has no such
  // data and for an unknown id.
  expectCases({
      {"#KanjiDictSearch.IDs()", std::to_string(velra_test::kanjidic2Slice().size()), ""},
      {"KanjiDictSearch.IDsByFreq(1, 3)", "{" + sun + "," + id("一") + "," + id("国") + "}", ""},
      {"KanjiDictSearch:IDsByFreq(1, 3)", "{" + sun + "," + id("一") + "," + id("国") + "}", ""},
      {"KanjiDictSearch.IDsByFreq(1, 0)", "{}", ""},
      {"KanjiDictSearch.IDsByJLPT(1)", "{" + id("亜") + "}", ""},
      {"KanjiDictSearch.IDsByGrade(6)", "{" + id("私") + "}", ""},
      {"KanjiDictSearch.IDsByGrade(7)", "{}", ""},
      {"#KanjiDictSearch.IDsByStrokeNumber(4)", "9", ""},
      {"KanjiDictSearch.IDsInString('猫と犬と猫')",
       "{" + id("猫") + "," + id("犬") + "," + id("猫") + "}", ""},
      {"KanjiDictSearch.IDsInString('ねこ\\xff')", "{}", ""},
      {"KanjiDictSearch.KunByID(" + sun + ")", R"({"ひ","-び","-か"})", ""},
      {"KanjiDictSearch.KunByID(" + han + ")", "nil", ""},
      {"KanjiDictSearch.OnByID(" + sun + ")", R"({"ニチ","ジツ"})", ""},
      {"KanjiDictSearch.MeaningByID(" + id("猫") + ")", R"({"cat"})", ""},
      {"KanjiDictSearch.MeaningByID(" + id("𠀋") + ")", "nil", ""},
      {"KanjiDictSearch.NanoriByID(" + id("食") + ")", R"({"ぐい"})", ""},
      {"KanjiDictSearch.NanoriByID(9999)", "nil", ""},
  });
}

TEST_F(KanjiDictSearchTable, ArgumentsAreRangeTestedAtThePositionRead) {
  // IDsByFreq reads its two numbers counting back from the top of the stack, the first of them
  // first, so (-1, -1) complains about argument 1. With the colon and one number, the table sits
  // where the lower bound is expected and is reported as a bad self.
  expectCases({
      {"KanjiDictSearch.IDbyCodePoint(-1)", "",
       "test:1: bad argument #1 to 'IDbyCodePoint' (integer out of range)"},
      {"KanjiDictSearch.LiteralByID(4294967296)", "",
       "test:1: bad argument #1 to 'LiteralByID' (integer out of range)"},
      {"KanjiDictSearch.KunByID(1.5)", "",
       "test:1: bad argument #1 to 'KunByID' (number has no integer representation)"},
      {"KanjiDictSearch.StrokesByID()", "",
       "test:1: bad argument #1 to 'StrokesByID' (number expected, got no value)"},
      {"KanjiDictSearch.IDsByFreq(5)", "",
       "test:1: bad argument #2 to 'IDsByFreq' (number expected, got no value)"},
      // In method form the table is at -2; Lua's message counts one less for the self.
      {"KanjiDictSearch:IDsByFreq(5)", "",
       "test:1: calling 'IDsByFreq' on bad self (number expected, got table)"},
      {"KanjiDictSearch.IDsByFreq(-1, 3)", "",
       "test:1: bad argument #1 to 'IDsByFreq' (integer out of range)"},
      {"KanjiDictSearch.IDsByFreq(-1, -1)", "",
       "test:1: bad argument #1 to 'IDsByFreq' (integer out of range)"},
      {"KanjiDictSearch.IDsByFreq(1, -1)", "",
       "test:1: bad argument #2 to 'IDsByFreq' (integer out of range)"},
      {"KanjiDictSearch.IDsInString({})", "",
       "test:1: bad argument #1 to 'IDsInString' (string expected, got table)"},
      {"KanjiDictSearch.IDbyLiteralStr(42)", "0", ""},  // Lua turns the number into text
  });
}

// A LexError ends the call with a Lua error carrying its text; the state and
// the process go on.
TEST_F(KanjiDictSearchTable, LexErrorBecomesALuaError) {
  // This second row for 猫 makes both its literal and its code point ambiguous. It is committed at
  // once, as no transaction is open, so the connection behind the Lua members sees it in the calls
  // below.
  db->exec("INSERT INTO KanjiDict (literal, cp_value) VALUES ('猫', '732b')");
  // 65 is the letter A. 0xFA11 is refused by IDbyLiteral although IDbyCodePoint finds it, so the
  // two do not accept the same characters. One ambiguous kanji fails the whole of
  // IDsInString('日猫'), with no partial list for 日. The last row runs after all the errors and
  // shows that the state still answers.
  expectCases({
      {"KanjiDictSearch.IDbyLiteral(65)", "", "test:1: Provided character is not a kanji"},
      {"KanjiDictSearch.IDbyLiteral(0xFA11)", "", "test:1: Provided character is not a kanji"},
      {"KanjiDictSearch.IDbyLiteral(0x732B)", "", "test:1: Kanji literal is not unique"},
      {"KanjiDictSearch.IDbyCodePoint(0x732B)", "", "test:1: Kanji literal is not unique: 732b"},
      {"KanjiDictSearch.IDsInString('日猫')", "", "test:1: Kanji literal is not unique"},
      {"pcall(KanjiDictSearch.IDbyLiteral, 65)", "false, \"Provided character is not a kanji\"",
       ""},
      {"KanjiDictSearch.IDbyLiteral(0x65E5)", id("日"), ""},
  });
}

TEST_F(KanjiDictSearchTable, AReleasedFrontDoorGivesALuaError) {
  // The reset comes after SetUp and before the call, so the member finds no search object and has
  // to report that as an error a script can catch.
  Search::DictSearch::sharedInstance().reset();
  expectCases({
      {"KanjiDictSearch.IDs()", "", "test:1: The search front door has been released"},
  });
}

TEST_F(KanjiDictSearchTable, EachMemberTimesItselfOnItsOwnSite) {
  // The arguments only need to reach the member; what it finds plays no part here. That is why id
  // 1 is used without asking which kanji it belongs to.
  velra_test::expectTimedMembers("KanjiDictSearch", {
      {"IDs()", "DictSearch_all_ids"},
      {"IDsInString('日')", "DictSearch_ids_in_string"},
      {"IDsByFreq(1, 1)", "DictSearch_ids_by_freq"},
      {"IDsByStrokeNumber(4)", "DictSearch_ids_by_stroke_number"},
      {"IDsByJLPT(4)", "DictSearch_ids_by_jlpt"},
      {"IDsByGrade(1)", "DictSearch_ids_by_grade"},
      {"IDbyLiteralStr('日')", "DictSearch_id_by_literalStr"},
      {"IDbyLiteral(65)", "DictSearch_id_by_literal"},  // timed also when it raises
      {"IDbyCodePoint(0x65E5)", "DictSearch_id_by_code_point"},
      {"LiteralByID(1)", "DictSearch_literal_by_id"},
      {"StrokesByID(1)", "DictSearch_stroke_number_by_id"},
      {"JlptByID(1)", "DictSearch_jlpt_by_id"},
      {"GradeByID(1)", "DictSearch_grade_by_id"},
      {"FreqByID(1)", "DictSearch_freq_by_id"},
      {"KunByID(1)", "DictSearch_kun_by_id"},
      {"OnByID(1)", "DictSearch_on_by_id"},
      {"MeaningByID(1)", "DictSearch_meaning_by_id"},
      {"NanoriByID(1)", "DictSearch_nanori_by_id"},
  });
}

}  // namespace
