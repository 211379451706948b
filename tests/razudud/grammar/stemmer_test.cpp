// Grammar::BaseStemmer, Grammar::Stemmer and Grammar::scanLookupPrefix: the
// real module over real JMdict and UniDic rows, and stand-in modules that
// raise, count their calls or answer wrong types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/stemmer.h"
#include "luabind/lua_exception.h"
#include "support/grammar_lua.h"
#include "support/lua_eval.h"
#include "support/lua_helpers.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class StemmerTest : public velra_test::GrammarLua {};

// A Stemmer module answering `plainForms` and `best` (Lua expressions) and
// counting its getPlainForms calls in _calls.
void standIn(const std::string& plainForms, const std::string& best) {
  // The answers are pasted in as Lua source, so a caller passes a string with its own quotes, such
  // as "'x'", and nil as plain nil. _calls is a global so that a test can read it from outside the
  // module, and it goes back to 0 whenever the chunk runs again. The inflectionForms answer mixes
  // one full row, one value that is no table and one integer key with only a label.
  velra_test::definePreloadModule("Stemmer", "_calls = 0\nreturn {\n"
                                             "  getPlainForms = function(w) _calls = _calls + 1; return " +
                                                 plainForms + " end,\n"
                                                 "  getBestPlainForm = function(w) return " + best + " end,\n"
                                                 "  inflectionForms = function() return { a = { tense = 'past', polarity = 'negative',"
                                                 " formality = 'polite', label = 'A' }, b = 5, [3] = { label = 'three' } } end,\n"
                                                 "  scanPrefix = function(t) if t == 'bad' then error('scan failed') end return 'p' end,\n"
                                                 "}");
}

TEST_F(StemmerTest, RealWords) {
  Grammar::Stemmer stemmer("食べませんでした");
  EXPECT_EQ(stemmer.word(), "食べませんでした");
  EXPECT_EQ(stemmer.bestPlainForm(), "食べる");
  EXPECT_EQ(stemmer.String(), "食べる");
  EXPECT_EQ(stemmer.bareStem(), "食べる");
  EXPECT_EQ(stemmer.terminalForm(), "食べませんでした");
  // The class lists hold mechanical candidates, not checked words: 食べませんでしたる is the whole input
  // plus る. The right verb comes last here, so the best form is not simply the first of the list.
  EXPECT_THAT(stemmer.ichidanPlainForms(), ElementsAre("食べませんでしたる", "食べませんでしる", "食べる"));
  EXPECT_THAT(stemmer.possiblePos(), ElementsAre("Ichidan", "Godan"));
  // With plain forms at hand stems() is that same list; its fallbacks for empty lists are in
  // EmptyListsAndTheBestFormRules.
  EXPECT_EQ(stemmer.stems(), stemmer.allPlainForms());
  const auto chains = stemmer.chainDetails();
  ASSERT_EQ(chains.size(), 8u);
  // Index 6 is the seventh chain, chains[7] in Lua. Its ids and matches run in parallel, and the
  // tense and polarity are those of the first link, ～ませんでした, not of the ～ます behind it.
  EXPECT_EQ(chains[6].base, "食べる");
  EXPECT_THAT(chains[6].ids, ElementsAre("masendeshita", "masu"));
  EXPECT_THAT(chains[6].matches, ElementsAre("～ませんでした (polite past negative)", "～ます (polite)"));
  EXPECT_EQ(chains[6].tense + "/" + chains[6].polarity + "/" + chains[6].formality, "past/negative/polite");
  const auto details = stemmer.ichidanDetails();
  ASSERT_FALSE(details.empty());
  // A candidate reached without any inflection rule is kept as a detail too, with no ids and an
  // empty tense.
  EXPECT_THAT(details[0].ids, IsEmpty());
  EXPECT_EQ(details[0].tense, "");

  // A second word leaves no trace of the first.
  stemmer.word("猫");
  EXPECT_EQ(stemmer.bestPlainForm(), "猫る");  // nil from Lua: the first plain form
  EXPECT_THAT(stemmer.ichidanPlainForms(), ElementsAre("猫る"));
  EXPECT_THAT(stemmer.godanPlainForms(), IsEmpty());
  EXPECT_EQ(stemmer.chainDetails().size(), 1u);
  EXPECT_EQ(stemmer.chainDetails()[0].base, "猫る");
  // With the godan list empty, Ichidan is the one class left.
  EXPECT_THAT(stemmer.possiblePos(), ElementsAre("Ichidan"));

  Grammar::Stemmer irregular("した");
  EXPECT_EQ(irregular.String(), "する");
  EXPECT_THAT(irregular.possiblePos(), ElementsAre("Ichidan", "Godan", "Irregular"));
  EXPECT_EQ(irregular.stemIfInflected(), "する");
  EXPECT_THAT(irregular.explain(), HasSubstr("  best plain form: する\n"));
  EXPECT_EQ(velra_test::timedCalls("explain"), 1u);
  // Two constructions and one word("猫") call make the three.
  EXPECT_GE(velra_test::timedCalls("setWord"), 3u);
}

TEST_F(StemmerTest, TheEmptyWordCallsNoLua) {
  standIn("{}", "'x'");
  Grammar::Stemmer stemmer("");
  EXPECT_EQ(stemmer.String(), "");
  EXPECT_THAT(stemmer.stems(), IsEmpty());
  EXPECT_THAT(stemmer.possiblePos(), IsEmpty());
  EXPECT_EQ(stemmer.stemIfInflected(), "");
  EXPECT_EQ(stemmer.explain(), "");
  stemmer.word("");
  // Reading 0 and not nil shows that the module's chunk has run and set its counter, while
  // getPlainForms was not called.
  EXPECT_EQ(velra_test::evalExpression("_calls").value, "0");
}

TEST_F(StemmerTest, EmptyListsAndTheBestFormRules) {
  // The first two fields are Lua expressions for standIn; the others are the answers expected for
  // the word 語.
  struct Case {
    const char* plainForms;
    const char* best;
    const char* bestPlainForm;
    const char* bareStem;
    std::vector<std::string> stems;
  } cases[] = {
      // all lists empty: the best form, or the word, as the one stem
      {"{ ichidan = {}, godan = {}, irregular = {}, all = {} }", "'ベスト'", "ベスト", "ベスト", {"ベスト"}},
      {"{ ichidan = {}, godan = {}, irregular = {}, all = {} }", "nil", "", "語", {"語"}},
      // nil best: the first of all; all made from the class lists
      {"{ ichidan = { 'い' }, godan = { 'ご' }, irregular = { 'き' } }", "nil", "い", "い", {"い", "ご", "き"}},
      {"{ all = { 'a', 'b' } }", "''", "a", "a", {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainForms);
    standIn(c.plainForms, c.best);
    // require returns what package.loaded holds, so without this line a later case would still
    // meet the module of the case before it.
    ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
    Grammar::Stemmer stemmer("語");
    // The two accessors part when nothing is found: in the second case bestPlainForm() stays
    // empty, while bareStem() and stems() fall back to the word 語.
    EXPECT_EQ(stemmer.bestPlainForm(), c.bestPlainForm);
    EXPECT_EQ(stemmer.bareStem(), c.bareStem);
    EXPECT_EQ(stemmer.terminalForm(), "語");
    EXPECT_EQ(stemmer.stems(), c.stems);
  }
}

TEST_F(StemmerTest, WrongTypesAreSkippedAndANonTableIsAnEmptyResult) {
  // Numbers count as text, as Lua converts them, so 5 and the tense 7 come through as "5" and "7";
  // tables and booleans among strings are dropped. A string or number in place of a list reads as
  // an empty list. The 'x' among the details is dropped as well, which puts the row with base b at
  // index 0.
  standIn("{ all = { 'a', 5, {}, true, 'b' }, ichidan = 'x', details = { ichidan = { 'x', { base = 'b', "
          "matches = { 'm', {} }, tense = 7, ids = 'no' } }, chains = 4 } }",
          "'b'");
  Grammar::Stemmer stemmer("語");
  EXPECT_THAT(stemmer.allPlainForms(), ElementsAre("a", "5", "b"));
  EXPECT_THAT(stemmer.ichidanPlainForms(), IsEmpty());
  ASSERT_EQ(stemmer.ichidanDetails().size(), 1u);
  EXPECT_EQ(stemmer.ichidanDetails()[0].base, "b");
  EXPECT_THAT(stemmer.ichidanDetails()[0].matches, ElementsAre("m"));
  EXPECT_EQ(stemmer.ichidanDetails()[0].tense, "7");
  EXPECT_THAT(stemmer.ichidanDetails()[0].ids, IsEmpty());
  EXPECT_THAT(stemmer.chainDetails(), IsEmpty());

  standIn("'not a table'", "nil");
  ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
  Grammar::Stemmer other("語");
  EXPECT_THAT(other.allPlainForms(), IsEmpty());
  // With neither plain forms nor a best form, the word stands in for itself.
  EXPECT_EQ(other.String(), "語");
  EXPECT_THAT(other.stems(), ElementsAre("語"));
}

TEST_F(StemmerTest, ARaisingModuleLogsAndThrows) {
  velra_test::definePreloadModule("Stemmer", "return { getPlainForms = function() error('rules broke') end }");
  tinylog::Capture capture;
  // The constructor does the stemming, so the error comes out of it and no half-filled Stemmer
  // exists. The capture has to be in place before this line to see the debug message.
  EXPECT_THROW(Grammar::Stemmer("食べた"), LuaScripting::LuaException);
  EXPECT_THAT(capture.texts(tinylog::debug), Contains(HasSubstr("BaseStemmer Lua exception: ")));
  EXPECT_TRUE(capture.contains("rules broke"));
  // Here getPlainForms succeeds and the best form is a table. That is an error, unlike a wrong
  // type inside the lists, which is skipped.
  velra_test::definePreloadModule("Stemmer", "return { getPlainForms = function() return {} end,"
                                             " getBestPlainForm = function() return {} end }");
  ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
  EXPECT_THROW(Grammar::Stemmer("食べた"), LuaScripting::LuaException);
  // The lock is free again: other Lua work goes on.
  EXPECT_EQ(velra_test::evalExpression("1 + 1").value, "2");
}

TEST_F(StemmerTest, AModuleThatCannotLoadFailsTheConstructor) {
  // The error is raised while the chunk runs, before there is any function to call.
  velra_test::definePreloadModule("Stemmer", "error('cannot load')");
  EXPECT_THROW(Grammar::Stemmer("食べた"), LuaScripting::LuaException);
}

TEST_F(StemmerTest, MovesTakeOverTheResults) {
  Grammar::Stemmer first("食べた");
  Grammar::Stemmer second(std::move(first));
  EXPECT_EQ(second.String(), "食べる");
  // The target already holds the results of した; the assignment must replace them, or String()
  // would still say する.
  Grammar::Stemmer third("した");
  third = std::move(second);
  EXPECT_EQ(third.String(), "食べる");
}

// Details are read list by list when first asked for: by then the module has
// stemmed other words and a script may have edited its own copy of the answer.
TEST_F(StemmerTest, DetailsAskedForLaterAreThoseOfTheWord) {
  // The script stems the same word as first does and writes into the tables it gets. Were those
  // tables shared with the C++ side, 'edited' would show up in the details read later. Lua's
  // chains[7] is chains[6] below.
  const std::string edit = "local r = require('Stemmer').getPlainForms('食べませんでした')\n"
                           "r.details.chains[7].base = 'edited'; r.details.ichidan[1].base = 'edited'";
  Grammar::Stemmer first("食べませんでした");
  Grammar::Stemmer second("帰った");
  ASSERT_EQ(velra_test::runLua(edit), "");
  // Moved before any detail was read, so the means to read them later must move along with the
  // results.
  Grammar::Stemmer moved(std::move(first));
  const auto chains = moved.chainDetails();
  ASSERT_EQ(chains.size(), 8u);
  EXPECT_EQ(chains[6].base, "食べる");
  EXPECT_THAT(chains[6].ids, ElementsAre("masendeshita", "masu"));
  // The other lists are still unread: more stemming and edits in between.
  Grammar::Stemmer third("読んだ");
  ASSERT_EQ(velra_test::runLua(edit), "");
  const auto ichidan = moved.ichidanDetails();
  // Without this check the loop below would pass on an empty list.
  EXPECT_FALSE(ichidan.empty());
  for (const auto& detail : ichidan) EXPECT_NE(detail.base, "edited");
  EXPECT_EQ(moved.chainDetails().size(), 8u);  // asked twice, the same
  bool reachesKaeru = false;
  // The godan list holds several possible bases for った, so the test looks for 帰る anywhere in it.
  for (const auto& detail : second.godanDetails()) reachesKaeru = reachesKaeru || detail.base == "帰る";
  EXPECT_TRUE(reachesKaeru);
}

TEST_F(StemmerTest, InflectionFormsSkipsValuesThatAreNotTables) {
  standIn("{}", "nil");
  const auto rows = Grammar::BaseStemmer::inflectionForms();
  ASSERT_EQ(rows.size(), 2u);
  // Lua gives no fixed order for the keys of a table, so the rows are told apart by their form.
  // The integer key 3 becomes the text "3", fields a row lacks become empty, and b = 5 yields no
  // row.
  for (const auto& row : rows) {
    if (row.form == "a") {
      EXPECT_EQ(row.tense + row.polarity + row.formality + row.label, "pastnegativepoliteA");
    } else {
      EXPECT_EQ(row.form, "3");
      EXPECT_EQ(row.label, "three");
      EXPECT_EQ(row.tense, "");
    }
  }
}

TEST_F(StemmerTest, InflectionFormsOfTheRealModule) {
  const auto rows = Grammar::BaseStemmer::inflectionForms();
  // The size of the module's whole catalogue: adding or removing a form there changes this number.
  EXPECT_EQ(rows.size(), 44u);
  bool found = false;
  for (const auto& row : rows)
    if (row.form == "pastNegativePoliteForm") {
      found = true;
      EXPECT_EQ(row.label, "polite past negative");
      EXPECT_EQ(row.tense + "/" + row.polarity + "/" + row.formality, "past/negative/polite");
    }
  // Without the flag, a missing row would leave the checks in the loop unrun and the test green.
  EXPECT_TRUE(found);
}

TEST_F(StemmerTest, ScanLookupPrefix) {
  EXPECT_EQ(Grammar::scanLookupPrefix(""), "");
  // The empty text returns before the module is loaded. This must be checked first, since the next
  // calls load it.
  EXPECT_EQ(velra_test::evalExpression("package.loaded.Stemmer").value, "nil");
  // The prefix keeps the inflected ending たい and drops です; in the next line it stops before the
  // particle が.
  EXPECT_EQ(Grammar::scanLookupPrefix("食べたいです"), "食べたい");
  EXPECT_EQ(Grammar::scanLookupPrefix("猫がいる"), "猫");
}

TEST_F(StemmerTest, ScanLookupPrefixErrorsGiveAnEmptyText) {
  standIn("{}", "nil");
  tinylog::Capture capture;
  EXPECT_EQ(Grammar::scanLookupPrefix("ok"), "p");
  // An error inside scanPrefix is logged and answered with an empty text, where the Stemmer
  // constructor would throw.
  EXPECT_EQ(Grammar::scanLookupPrefix("bad"), "");
  EXPECT_THAT(capture.texts(tinylog::debug), Contains(HasSubstr("scanLookupPrefix Lua exception: ")));
}

TEST_F(StemmerTest, AFailedFacadeCreationIsTriedAgain) {
  velra_test::definePreloadModule("Stemmer", "error('not yet')");
  // A module that fails to load does throw here, unlike an error raised by scanPrefix itself. The
  // failure must not be remembered, or the last call would throw again in spite of the good
  // module.
  EXPECT_THROW(Grammar::scanLookupPrefix("猫"), LuaScripting::LuaException);
  standIn("{}", "nil");
  ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
  EXPECT_EQ(Grammar::scanLookupPrefix("猫"), "p");
}

}  // namespace
