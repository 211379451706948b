// The Grammar table and its inflector userdata, in the shared state over a
// corpus of real JMdict entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/grammar_lua.h"
#include "support/lua_helpers.h"
#include "support/timed_calls.h"

namespace {

using testing::HasSubstr;
using velra_test::evalExpression;
using velra_test::evalLua;
using velra_test::expectCases;

// Drives the Grammar table as a script would: create an inflector, bind it to a plain form where
// it needs one, chain methods that hand back an inflector, and read the text with toString. The
// base fixture supplies the state and the corpus that createAnyInflector relies on to choose an
// inflector for a word. Beyond the chained results, the tests cover error texts, userdata whose
// object is already gone, a module that fails to load, and the timing sites.
class GrammarTable : public velra_test::GrammarLua {};

TEST_F(GrammarTable, InflectorsChainFromScripts) {
  // 帰る looks like an ichidan verb but has to give 帰った, so createAnyInflector cannot go by the
  // ending alone. restart drops the forms applied so far and returns to 書く. The copula starts from
  // empty text and needs no plain form, and an adverb's past is empty text rather than an error.
  // There is no __tostring, so scripts have to call toString themselves.
  expectCases({
      {"Grammar.createIchidanInflector():plainForm('食べる'):pastPlain():toString()", "\"食べた\"", ""},
      {"Grammar.createIchidanInflector():plainForm('食べる'):negative():toString()", "\"食べない\"", ""},
      {"Grammar.createAnyInflector('書く'):politeForm():toString()", "\"書きます\"", ""},
      {"Grammar.createAnyInflector('帰る'):pastPlain():toString()", "\"帰った\"", ""},
      {"Grammar.createAnyInflector('する'):potential():toString()", "\"できる\"", ""},
      {"Grammar.createAnyInflector('書く'):pastPlain():restart():toString()", "\"書く\"", ""},
      {"Grammar.createCopulaInflector():toString()", "\"\"", ""},
      {"Grammar.createCopulaInflector():presentNegative():toString()", "\"ではない\"", ""},
      {"Grammar.createAdjectiveInflector():plainForm('高い'):pastNegative():toString()",
       "\"高くなかった\"", ""},
      {"Grammar.createAdverbInflector():plainForm('ゆっくり'):pastPlain():toString()", "\"\"", ""},
      {"type(Grammar.createGodanInflector())", "\"userdata\"", ""},
      {"getmetatable(Grammar.createGodanInflector()).__tostring", "nil", ""},
      {"getmetatable(Grammar.createGodanInflector()) == debug.getregistry()['Velra.Grammar.Inflector']",
       "true", ""},
  });
}

TEST_F(GrammarTable, InflectorTypeValues) {
  expectCases({
      {"Grammar.InflectorType",
       "{Adjective=3,Adverb=4,Copula=5,Godan=1,Ichidan=0}", ""},
  });
  // The values have a gap: no name holds 2, so the loop ends without returning and the result is
  // empty. A script should therefore go through the names and not count from 0 to 5.
  EXPECT_EQ(evalLua("for k, v in pairs(Grammar.InflectorType) do if v == 2 then return k end end")
                .value,
            "");
}

TEST_F(GrammarTable, Errors) {
  // The number 12 counts as text, so it passes the argument check and fails only when no inflector
  // fits, whereas a table fails the check itself. Calling with a dot makes 42 the self argument,
  // which the userdata type check refuses. After __gc the userdata is still there but its object
  // is null, so methods must raise. A second __gc has to be harmless, because the collector also
  // runs it on a userdata that a script has already finalized by hand.
  struct Case {
    const char* chunk;
    const char* error;  // a substring of the message
  } cases[] = {
      {"return Grammar.createAnyInflector('静か')", "Failed to resolve inflector for the given plain form"},
      {"return Grammar.createAnyInflector(12)", "Failed to resolve inflector for the given plain form"},
      {"return Grammar.createAnyInflector({})", "bad argument #1 to 'createAnyInflector'"},
      {"return Grammar.createAnyInflector()", "bad argument #1 to 'createAnyInflector'"},
      {"return Grammar.createIchidanInflector():plainForm()", "bad argument #1 to 'plainForm' (string expected"},
      {"return Grammar.createIchidanInflector():plainForm({})", "bad argument #1 to 'plainForm' (string expected"},
      {"return Grammar.createCopulaInflector():plainForm('食べる')",
       "Failed to bind Grammar inflector to the plain form: LuaException: Failed to create new "
       "instance: not a table."},
      {"local i = Grammar.createIchidanInflector(); return i.pastPlain(42)", "Velra.Grammar.Inflector expected"},
      {"local i = Grammar.createIchidanInflector(); return i.toString({})", "Velra.Grammar.Inflector expected"},
      {"local i = Grammar.createIchidanInflector(); getmetatable(i).__gc(i); return i:pastPlain()",
       "Invalid Grammar inflector userdata (null object)"},
      {"local i = Grammar.createIchidanInflector(); getmetatable(i).__gc(i); getmetatable(i).__gc(i);"
       " return i:toString()",
       "Invalid Grammar inflector userdata (null object)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    // A substring is enough, as Lua puts the chunk name and line in front of a message.
    EXPECT_THAT(evalLua(c.chunk).error, HasSubstr(c.error));
  }
}

TEST_F(GrammarTable, AModuleThatCannotLoadFailsTheCreation) {
  // Has to be in place before the creation, because require runs a preload entry only while the
  // module is not yet in package.loaded.
  velra_test::definePreloadModule("CopulaInflector", "error('no copula today')");
  velra_test::LuaOutcome got = evalExpression("Grammar.createCopulaInflector()");
  // The script sees both parts: the general message of the binding and the module's own error text
  // behind it.
  EXPECT_THAT(got.error, HasSubstr("Failed to create Grammar inflector: "));
  EXPECT_THAT(got.error, HasSubstr("no copula today"));
}

TEST_F(GrammarTable, EveryFunctionAndMethodIsTimedOnItsSite) {
  // Every method is called on the same inflector c and its result is dropped, so no chain builds
  // up and each name is called once. The loop takes the names from a list, and the closing __gc
  // call guarantees at least one finalizer run.
  const std::string chunk =
      "local c = Grammar.createIchidanInflector(); Grammar.createGodanInflector()\n"
      "Grammar.createCopulaInflector(); Grammar.createAdjectiveInflector()\n"
      "Grammar.createAdverbInflector(); local a = Grammar.createAnyInflector('書く')\n"
      "c:plainForm('食べる')\n"
      "for _, m in ipairs({'presentNegative','presentPlain','pastPlain','pastNegative',"
      "'presentNegativeContinuous','presumptiveVolitional','pastPresumptive','passive','potential',"
      "'causative','causativePassive','politeForm','desire','easyToDo','difficultyToDo',"
      "'excessiveness','simultaneous','politeImperative','negative','past','conjunctive',"
      "'imperative','restart','toString'}) do c[m](c) end\n"
      "getmetatable(c).__gc(c)";
  // An error would stop the chunk halfway and make every count below meaningless.
  ASSERT_EQ(evalLua(chunk).error, "");
  // Five calls on five sites: the fixed creators share one name, but each has a site of its own.
  // createAnyInflector is timed under a separate name and does not add to these.
  EXPECT_EQ(velra_test::timedCalls("createInflector"), 5u);
  EXPECT_EQ(velra_test::timedSites("createInflector"), 5);
  EXPECT_EQ(velra_test::timedCalls("Grammar_createAny"), 1u);
  // At least one, not exactly one, since the collector may finalize the other inflectors at any
  // time.
  EXPECT_GE(velra_test::timedCalls("Grammar_inflector_gc"), 1u);
  EXPECT_EQ(velra_test::timedCalls("Grammar_inflector_toString"), 1u);
  // The methods from the chunk's list except toString, which is checked above, and with plainForm
  // added. A new method has to go into both lists.
  for (const char* name :
       {"plainForm", "presentNegative", "presentPlain", "pastPlain", "pastNegative",
        "presentNegativeContinuous", "presumptiveVolitional", "pastPresumptive", "passive",
        "potential", "causative", "causativePassive", "politeForm", "desire", "easyToDo",
        "difficultyToDo", "excessiveness", "simultaneous", "politeImperative", "negative", "past",
        "conjunctive", "imperative", "restart"}) {
    SCOPED_TRACE(name);
    // Exactly one call also shows that related methods do not record on each other's sites: past
    // and pastPlain each stay at 1.
    EXPECT_EQ(velra_test::timedCalls(std::string("Grammar_inflector_") + name), 1u);
  }
}

}  // namespace
