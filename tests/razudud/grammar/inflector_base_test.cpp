// Grammar::BaseInflector, its subclasses and the verb-class picker of
// Grammar::AnyInflector, on the real Lua rules over a corpus of real JMdict
// entries, and over an empty corpus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "grammar/inflector_base.h"
#include "luabind/lua_exception.h"
#include "razudud/grammar/verb_inflectors.h"
#include "support/grammar_lua.h"
#include "support/lua_helpers.h"
#include "support/settings_env.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using Grammar::BaseInflector;
using testing::Contains;
using testing::HasSubstr;

// Checks the C++ inflectors that keep a word together with a Lua rule object and turn it into its
// forms, and the picker that chooses the verb class. A word is set first with plainForm or
// bindVerb; each operation then replaces the current form and returns the same inflector, and
// String reads that form. The picker is run twice, with a dictionary and without one, and where
// both lists hold the same word they expect the same result. Refused words and broken rule modules
// are covered because they leave an inflector in a state its user has to know.
class Inflector : public velra_test::GrammarLua {
 protected:
  using GrammarLua::GrammarLua;
};

// The inherited constructor passes the two flags on to the fixture, which then sets up no
// dictionary entries, so that the picker has only the spelling to go by.
class InflectorWithoutDictionary : public Inflector {
 protected:
  InflectorWithoutDictionary() : Inflector({false, false}) {}
};

// A dynamic_cast to a base class succeeds too, so a class has to be tested before any base of its
// own; keep that order when adding a kind. A null pointer has its own name, which lets a table row
// expect that no inflector was made.
const char* kindOf(const BaseInflector* inflector) {
  if (!inflector) return "null";
  if (dynamic_cast<const Grammar::detail::ZuruVerbInflector*>(inflector)) return "zuru";
  if (dynamic_cast<const Grammar::IchidanInflector*>(inflector)) return "ichidan";
  if (dynamic_cast<const Grammar::GodanInflector*>(inflector)) return "godan";
  if (dynamic_cast<const Grammar::detail::IrregularVerbInflector*>(inflector)) return "irregular";
  return "other";
}

TEST(InflectorType, ValuesOutsideTheKindsThrow) {
  velra_test::SettingsEnv env;
  for (int value : {2, 6, -1}) {
    SCOPED_TRACE(value);
    try {
      // The cast lets a number without an enumerator reach the constructor. Only
      // std::invalid_argument is caught, so an exception of another type would fail the test as
      // well.
      BaseInflector inflector(static_cast<Grammar::InflectorType>(value));
      ADD_FAILURE() << "constructed";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid inflector type");
    }
  }
}

// Without a word there is no rule object, so the ichidan form is empty and the failed call is only
// logged. The copula answers all the same with ではない and だろう, and its restart is empty because no
// plain form is stored.
TEST_F(Inflector, FormsBeforePlainFormAreEmptyOrTheCopulasConstants) {
  tinylog::Capture capture;
  Grammar::IchidanInflector ichidan;
  EXPECT_EQ(ichidan.pastPlain().String(), "");
  EXPECT_TRUE(capture.contains("Error calling a method pastSimpleForm: "));
  Grammar::CopulaInflector copula;
  EXPECT_EQ(copula.presentNegative().String(), "ではない");
  EXPECT_EQ(copula.presumptiveVolitional().String(), "だろう");
  EXPECT_EQ(copula.restart().String(), "");
}

TEST_F(Inflector, FormsDoNotComposeAndRestartGivesThePlainForm) {
  Grammar::IchidanInflector inflector;
  inflector.plainForm("食べる");
  EXPECT_EQ(inflector.pastPlain().String(), "食べた");
  // The negative is made from the stored word and not from the current form 食べた, so chained
  // operations do not build on one another. presentPlain in the next line leaves the current form
  // as it is; only restart goes back to 食べる.
  EXPECT_EQ(inflector.pastPlain().presentNegative().String(), "食べない");
  EXPECT_EQ(inflector.pastPlain().presentPlain().String(), "食べた");
  EXPECT_EQ(inflector.restart().String(), "食べる");
  EXPECT_EQ(inflector.past().String(), "食べた");
  // An operation the class has no rule for empties the current form and does not keep the previous
  // one.
  EXPECT_EQ(inflector.adverbial().String(), "");
  // A second word replaces the instance.
  EXPECT_EQ(inflector.plainForm("見る").politeForm().String(), "見ます");
}

TEST_F(Inflector, EachOperationCallsItsMethod) {
  Grammar::GodanInflector inflector;
  inflector.plainForm("書く");
  struct Case {
    // A pointer to a member function lets one loop call all the operations on one object. The rows
    // can stand in any order, since each form starts from 書く; even the empty adverbial leaves the
    // causative passive after it intact.
    BaseInflector& (BaseInflector::*operation)();
    const char* form;
  } cases[] = {
      {&BaseInflector::presentNegative, "書かない"},
      {&BaseInflector::pastPlain, "書いた"},
      {&BaseInflector::pastNegative, "書かなかった"},
      {&BaseInflector::presentNegativeContinous, "書いていない"},
      {&BaseInflector::presumptiveVolitional, "書こう"},
      {&BaseInflector::pastPresumptive, "書いたらしい"},
      {&BaseInflector::passive, "書かれる"},
      {&BaseInflector::potential, "書ける"},
      {&BaseInflector::causative, "書かせる"},
      {&BaseInflector::conjunctive, "書いて"},
      {&BaseInflector::adverbial, ""},
      {&BaseInflector::causativePassive, "書かせられる"},
      {&BaseInflector::imperative, "書け"},
      {&BaseInflector::politeForm, "書きます"},
      {&BaseInflector::desire, "書きたい"},
      {&BaseInflector::easyToDo, "書き易い"},
      {&BaseInflector::difficultyToDo, "書き難い"},
      {&BaseInflector::excessiveness, "書き過ぎる"},
      {&BaseInflector::simultaneous, "書きながら"},
      {&BaseInflector::politeImparative, "書きなさい"},
      {&BaseInflector::negative, "書かない"},
      {&BaseInflector::past, "書いた"},
  };
  for (const Case& c : cases) EXPECT_EQ((inflector.*c.operation)().String(), c.form);
  EXPECT_EQ(velra_test::timedCalls("potentialForm"), 1u);
  // Both pastPlain and past are in the table and give 書いた, yet the Lua method is counted only
  // once.
  EXPECT_EQ(velra_test::timedCalls("pastSimpleForm"), 1u);
}

// The new word is stored before the rules accept it, while the old rule object stays. After the
// exception String and restart give 食べる, but the volitional is still でしょう, from です. A caller that
// catches the exception has to set a valid word before asking for more forms.
TEST_F(Inflector, ARefusedWordLeavesTheFormsAtTheWordAndTheOldInstance) {
  Grammar::CopulaInflector copula;
  copula.plainForm("です");
  tinylog::Capture capture;
  EXPECT_THROW(copula.plainForm("食べる"), LuaScripting::LuaException);
  EXPECT_EQ(copula.String(), "食べる");
  EXPECT_EQ(copula.restart().String(), "食べる");
  EXPECT_EQ(copula.presumptiveVolitional().String(), "でしょう");
  EXPECT_THAT(capture.texts(tinylog::debug),
              Contains(HasSubstr("BaseInflector Lua exception: ")));
  EXPECT_TRUE(capture.contains("Failed to create new instance: not a table."));
}

// One adjective inflector serves both kinds: 高い gives 高かった, and after plainForm the same object
// gives 綺麗ではない. Forms without a rule are empty, which for an adverb includes past and polite,
// while restart still returns the word.
TEST_F(Inflector, AdjectivesAndAdverbs) {
  Grammar::AdjectiveInflector adjective;
  adjective.plainForm("高い");
  EXPECT_EQ(adjective.pastPlain().String(), "高かった");
  EXPECT_EQ(adjective.adverbial().String(), "高く");
  EXPECT_EQ(adjective.presumptiveVolitional().String(), "");
  adjective.plainForm("綺麗");
  EXPECT_EQ(adjective.presentNegative().String(), "綺麗ではない");
  Grammar::AdverbInflector adverb;
  adverb.plainForm("ゆっくり");
  EXPECT_EQ(adverb.pastPlain().String(), "");
  EXPECT_EQ(adverb.politeForm().String(), "");
  EXPECT_EQ(adverb.restart().String(), "ゆっくり");
}

TEST_F(Inflector, AModuleThatFailsToLoadThrowsFromTheConstructor) {
  // The constructor loads the rule module, so the error shows there, before any word is set. The
  // module has to be defined before the first godan inflector is made.
  velra_test::definePreloadModule("GodanInflector", "error('broken rules')");
  EXPECT_THROW(Grammar::GodanInflector(), LuaScripting::LuaException);
  // The picker takes it as a refusal.
  EXPECT_EQ(Grammar::AnyInflector("静か").createInflector(), nullptr);
}

// In a row of kind "null" the two forms are left empty and are not compared, since there is no
// inflector to ask.
struct PickCase {
  const char* word;
  const char* kind;
  const char* past;
  const char* negative;
};

void expectPicks(std::initializer_list<PickCase> cases) {
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.word);
    std::unique_ptr<BaseInflector> inflector = Grammar::AnyInflector(c.word).createInflector();
    EXPECT_STREQ(kindOf(inflector.get()), c.kind);
    if (!inflector) continue;
    EXPECT_EQ(inflector->pastPlain().String(), c.past);
    EXPECT_EQ(inflector->presentNegative().String(), c.negative);
    // The plain form is the word as written, even where the forms change their spelling: 為る gives
    // した and しない, but restart returns 為る.
    EXPECT_EQ(inflector->restart().String(), c.word);
  }
}

// The endings alone do not decide these words: 食べる is ichidan but 帰る godan, いる ichidan but 要る
// godan, and こする ends in する without being a する verb. 信ずる has a class of its own, whose forms use
// じ: 信じた.
TEST_F(Inflector, PickerWithTheDictionary) {
  expectPicks({
      {"書く", "godan", "書いた", "書かない"},
      {"食べる", "ichidan", "食べた", "食べない"},
      {"見る", "ichidan", "見た", "見ない"},
      {"いる", "ichidan", "いた", "いない"},
      {"帰る", "godan", "帰った", "帰らない"},
      {"入る", "godan", "入った", "入らない"},
      {"走る", "godan", "走った", "走らない"},
      {"知る", "godan", "知った", "知らない"},
      {"切る", "godan", "切った", "切らない"},
      {"要る", "godan", "要った", "要らない"},
      {"とる", "godan", "とった", "とらない"},
      {"ある", "godan", "あった", "ない"},
      {"する", "irregular", "した", "しない"},
      {"為る", "irregular", "した", "しない"},
      {"くる", "irregular", "きた", "こない"},
      {"来る", "irregular", "来た", "来ない"},
      {"勉強する", "irregular", "勉強した", "勉強しない"},
      // JMdict's "suru verb - special class": 愛さない, not the noun + する 愛しない
      {"愛する", "irregular", "愛した", "愛さない"},
      {"持って来る", "irregular", "持って来た", "持って来ない"},
      {"こする", "godan", "こすった", "こすらない"},
      {"信ずる", "zuru", "信じた", "信じない"},
      {"いらっしゃる", "godan", "いらっしゃった", "いらっしゃらない"},
      {"問う", "godan", "問うた", "問わない"},
      {"静か", "null", "", ""},
  });
}

// Taking each -eる or -iる verb as ichidan would turn 帰る into 帰た, and taking each word in する as
// irregular would turn こする into こした. Both kinds of exception must hold without a dictionary, also
// inside compounds: 持ち帰る follows 帰る and 気に入る follows 入る.
TEST_F(InflectorWithoutDictionary, PickerBySpelling) {
  expectPicks({
      {"書く", "godan", "書いた", "書かない"},
      {"食べる", "ichidan", "食べた", "食べない"},
      {"見る", "ichidan", "見た", "見ない"},
      {"いる", "ichidan", "いた", "いない"},
      {"帰る", "godan", "帰った", "帰らない"},
      {"入る", "godan", "入った", "入らない"},
      {"走る", "godan", "走った", "走らない"},
      {"知る", "godan", "知った", "知らない"},
      {"切る", "godan", "切った", "切らない"},
      {"要る", "godan", "要った", "要らない"},
      {"持ち帰る", "godan", "持ち帰った", "持ち帰らない"},
      {"気に入る", "godan", "気に入った", "気に入らない"},
      {"はしる", "godan", "はしった", "はしらない"},
      {"とる", "godan", "とった", "とらない"},
      {"わかる", "godan", "わかった", "わからない"},
      {"ある", "godan", "あった", "ない"},
      {"する", "irregular", "した", "しない"},
      {"くる", "irregular", "きた", "こない"},
      {"来る", "irregular", "来た", "来ない"},
      {"勉強する", "irregular", "勉強した", "勉強しない"},
      {"テストする", "irregular", "テストした", "テストしない"},
      {"ぼんやりする", "irregular", "ぼんやりした", "ぼんやりしない"},
      {"持ってくる", "irregular", "持ってきた", "持ってこない"},
      {"こする", "godan", "こすった", "こすらない"},
      {"信ずる", "zuru", "信じた", "信じない"},
      {"静か", "null", "", ""},
  });
}

// A word with no verb ending is offered to the ichidan rules and to the godan rules before the
// picker gives up. Both refusals are logged at debug level, and the caller gets a null pointer.
TEST_F(InflectorWithoutDictionary, TheLastResortLogsBothRefusals) {
  tinylog::Capture capture;
  EXPECT_EQ(Grammar::AnyInflector("静か").createInflector(), nullptr);
  EXPECT_THAT(capture.texts(tinylog::debug), Contains("Not an ichidan verb\n"));
  EXPECT_THAT(capture.texts(tinylog::debug), Contains("Not a godan verb\n"));
}

// The part before する or くる is carried through unchanged: 勉強 + できる gives 勉強できる. くる shows the
// changing stem, きます but こられる and こさせる, which the kanji of 来る hides. 愛する differs from 勉強する in the
// potential, 愛せる against 勉強できる, but shares the pattern of the polite form.
TEST_F(Inflector, IrregularVerbForms) {
  struct Case {
    const char* word;
    const char* polite;
    const char* conjunctive;
    const char* potential;
    const char* passive;
    const char* causative;
    const char* politeImperative;
    const char* desire;  // desire and pastPresumptive were empty: the table lacked them
    const char* pastPresumptive;
  } cases[] = {
      {"する", "します", "して", "できる", "される", "させる", "しなさい", "したい", "したらしい"},
      {"勉強する", "勉強します", "勉強して", "勉強できる", "勉強される", "勉強させる", "勉強しなさい", "勉強したい",
       "勉強したらしい"},
      {"くる", "きます", "きて", "こられる", "こられる", "こさせる", "きなさい", "きたい", "きたらしい"},
      {"来る", "来ます", "来て", "来られる", "来られる", "来させる", "来なさい", "来たい", "来たらしい"},
      {"持って来る", "持って来ます", "持って来て", "持って来られる", "持って来られる", "持って来させる",
       "持って来なさい", "持って来たい", "持って来たらしい"},
      // "suru verb - special class" in the fixture's JMdict entry
      {"愛する", "愛します", "愛して", "愛せる", "愛される", "愛させる", "愛しなさい", "愛したい", "愛したらしい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // A new inflector for each word keeps a form or rule object of the previous row from answering
    // for this one.
    Grammar::detail::IrregularVerbInflector inflector;
    inflector.bindVerb(c.word);
    EXPECT_EQ(inflector.politeForm().String(), c.polite);
    EXPECT_EQ(inflector.conjunctive().String(), c.conjunctive);
    EXPECT_EQ(inflector.potential().String(), c.potential);
    EXPECT_EQ(inflector.passive().String(), c.passive);
    EXPECT_EQ(inflector.causative().String(), c.causative);
    EXPECT_EQ(inflector.politeImparative().String(), c.politeImperative);
    EXPECT_EQ(inflector.desire().String(), c.desire);
    EXPECT_EQ(inflector.pastPresumptive().String(), c.pastPresumptive);
    EXPECT_EQ(inflector.adverbial().String(), "");
  }
  Grammar::detail::IrregularVerbInflector refused;
  EXPECT_THROW(refused.bindVerb("食べる"), LuaScripting::LuaException);
  // As with plainForm, the refused word is already stored when the exception leaves bindVerb, so
  // String returns it although no rules stand behind it.
  EXPECT_EQ(refused.String(), "食べる");
}

}  // namespace
