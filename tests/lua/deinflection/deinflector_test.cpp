// Deinflector over the real JapaneseTransforms table, its load-time checks on
// malformed tables, and MayBePosDeinflector, in the shared Lua state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "luabind/lua_context.h"
#include "support/inflected_words.h"
#include "support/lua_eval.h"
#include "support/lua_helpers.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"

namespace {

using testing::HasSubstr;
using velra_test::evalLua;
using velra_test::expectCases;

class Deinflector : public ::testing::Test {
 protected:
  velra_test::SettingsEnv env;
};

// Each result as "text [states] ids", one a line.
std::string results(const std::string& word) {
  // word is Lua source, not plain text: it is pasted between the parentheses, so callers pass
  // their own quotes.
  velra_test::LuaOutcome got = evalLua(
      "local D = require('Deinflector'); local out = {}\n"
      "for _, r in ipairs(D.deinflect(" + word + ")) do\n"
      "  out[#out + 1] = r.text .. ' [' .. table.concat(D.conditionNames(r.conditions), ',') .. '] ' ..\n"
      "                  table.concat(r.ids, ',')\n"
      "end\nreturn table.concat(out, '\\n')");
  EXPECT_EQ(got.error, "") << word;
  return got.value;
}

TEST_F(Deinflector, RealWordsInTableOrder) {
  // The value comes back as a quoted Lua string, hence the outer quotes and the backslash before
  // each line break. The word itself stands first without states, then the one-step results, then
  // longer chains. The ids run from the outermost ending inwards: 食べませんでした becomes 食べます by
  // masendeshita, that becomes 食べる by masu, and that 食ぶ by potential.
  EXPECT_EQ(results("'食べませんでした'"),
            "\"食べませんでした [] \\\n"
            "食べます [] masendeshita\\\n"
            "食べませんでしる [v1] ta\\\n"
            "食べませんです [v5] ta\\\n"
            "食べませんでする [vs] ta\\\n"
            "食べませんでしたる [v1] masu_stem\\\n"
            "食べません [adj-na] na_adjective_deshita\\\n"  // one copula transform per feature set
            "食べる [v1] masendeshita,masu\\\n"
            "食べまする [v1] masendeshita,masu_stem\\\n"
            "食ぶ [v5] masendeshita,masu,potential\"");
  EXPECT_EQ(results("'書いた'"),
            "\"書いた [] \\\n書いる [v1] ta\\\n書く [v5] ta\\\n書いたる [v1] masu_stem\"");
  const std::string kita = results("'来なかった'");
  EXPECT_THAT(kita, HasSubstr("来る [v1] nakatta,nai"));
  // The same text is expected once for each state, so merging results by text alone would lose the
  // vk reading.
  EXPECT_THAT(kita, HasSubstr("来る [vk] nakatta,nai"));
}

TEST_F(Deinflector, TracesAndFeaturesOfThePoliteForms) {
  // Each search snippet takes the first result whose text is 食べる, so it also depends on the order
  // of results. Features are collected over the ids of a chain: masen makes it negative, and the
  // masu after it does not undo that. An unknown id such as nosuch is passed over, and without ids
  // the answer is plain, positive, present.
  expectCases({
      {"(function() local D = require('Deinflector')\n"
       "  for _, r in ipairs(D.deinflect('食べませんでした')) do\n"
       "    if r.text == '食べる' then return r.trace, D.features(r.ids) end end end)()",
       "{\"～ませんでした (polite past negative)\",\"～ます (polite)\"}, "
       "{formality=\"polite\",polarity=\"negative\",tense=\"past\"}",
       ""},
      {"(function() local D = require('Deinflector')\n"
       "  for _, r in ipairs(D.deinflect('食べません')) do\n"
       "    if r.text == '食べる' then return r.ids, D.features(r.ids) end end end)()",
       "{\"masen\",\"masu\"}, {formality=\"polite\",polarity=\"negative\",tense=\"present\"}", ""},
      {"(function() local D = require('Deinflector')\n"
       "  for _, r in ipairs(D.deinflect('食べましょう')) do\n"
       "    if r.text == '食べる' then return r.ids, D.features(r.ids) end end end)()",
       "{\"mashou\",\"masu\"}, {formality=\"polite\",polarity=\"positive\",tense=\"present\"}", ""},
      {"require('Deinflector').features({'mashita', 'masu'})",
       "{formality=\"polite\",polarity=\"positive\",tense=\"past\"}", ""},
      {"require('Deinflector').features({'nai', 'nosuch', 'ta'})",
       "{formality=\"plain\",polarity=\"negative\",tense=\"past\"}", ""},
      {"require('Deinflector').features(nil)",
       "{formality=\"plain\",polarity=\"positive\",tense=\"present\"}", ""},
  });
}

TEST_F(Deinflector, EdgesOfTheSearch) {
  // A number is refused like nil instead of being turned into text. The input itself is the first
  // result, with conditions 0 and an empty trace. The count of 72 and the first id are fixed here,
  // so adding a transform to the table means changing this test.
  expectCases({
      {"require('Deinflector').deinflect('')", "{}", ""},
      {"require('Deinflector').deinflect(12)", "{}", ""},
      {"require('Deinflector').deinflect(nil)", "{}", ""},
      {"require('Deinflector').deinflect('猫')[1]", "{conditions=0,ids={},text=\"猫\",trace={}}", ""},
      // the continuative-stem rule appends る to the input word
      {"require('Deinflector').deinflect('猫')[2].text", "\"猫る\"", ""},
      {"require('Deinflector').conditionNames(0)", "{}", ""},
      {"require('Deinflector').describe('～ます (polite)')",
       "\"Polite non-past. Attaches to the continuative stem.\"", ""},
      {"require('Deinflector').describe('no such name')", "nil", ""},
      // seven copula transforms beside na_adjective, one per feature set
      {"#require('Deinflector').transformIds()", "72", ""},
      {"require('Deinflector').transformIds()[1]", "\"adj_derivation\"", ""},
      {"require('Deinflector').transformSources().sugiru.source", "{}", ""},
      {"require('Deinflector').transformSources().mashou.source",
       "{\"quorvane:polite_masu\",\"quorvane:volitional\"}", ""},
  });
  // conditionNames of v1's flags, taken from a result in state v1.
  expectCases({{"(function() local D = require('Deinflector')\n"
                "  return D.conditionNames(D.deinflect('書いた')[2].conditions) end)()",
                "{\"v1\"}", ""}});
}

// A table of our own: a rule that keeps applying, a rule leaving nothing, and
// two rules reaching one text in two states.
TEST_F(Deinflector, LimitsOnASyntheticTable) {
  // A rule lists the ending to strip, the ending to put in its place, the states the text may be
  // in before, and the states it is in after. An empty list of input states lets a rule act on the
  // original word only. The table must be defined before Deinflector is first required, because
  // require hands back a loaded module without running it again.
  velra_test::definePreloadModule("JapaneseTransforms", R"(
    return {
      conditions = { a = { isDictionaryForm = true }, b = { isDictionaryForm = true } },
      transforms = {
        { id = "grow", name = "grow", rules = { { "", "x", { "a" }, { "a" } }, { "", "y", {}, { "a" } } } },
        { id = "gone", name = "gone", rules = { { "q", "", {}, { "a" } } } },
        { id = "twice", name = "twice", rules = { { "q", "z", {}, { "a" } }, { "q", "z", {}, { "b" } },
                                                    { "q", "z", {}, { "b" } } } },
      },
    })");
  // The 26 results are the word, 4 from the first step and 3 from each of the steps two to eight:
  // 1 + 4 + 3 * 7. The three growing texts began as qx, qy and z in state a. The last result has
  // used all eight steps, so its trace holds 8 names.
  expectCases({
      // q takes every rule: qx, qy, z in a and z in b (once each), nothing for
      // the empty text; then x grows what is in state a (not z in b, and the
      // rule without input conditions never again), eight deep at most.
      {"(function() local r = require('Deinflector').deinflect('q'); return #r, r[2].text, r[3].text, r[4].text, r[5].text end)()",
       "26, \"qx\", \"qy\", \"z\", \"z\"", ""},
      {"(function() local r = require('Deinflector').deinflect('q'); return #r[#r].trace end)()", "8", ""},
  });
}

TEST_F(Deinflector, TheResultLimitIsTestedBeforeEachExpansion) {
  // Each replacement ends in its own number i, so the 50 rules give 50 different texts and none is
  // dropped as a duplicate. The total goes 1, 51, 101, 151, 201: at 151 the limit is not yet
  // reached, so one more expansion runs in full, and at 201 the search stops.
  velra_test::definePreloadModule("JapaneseTransforms", R"(
    local rules = {}
    for i = 1, 50 do rules[i] = { "", string.char(96 + (i % 26) + 1) .. i, { "a" }, { "a" } } end
    return { conditions = { a = { isDictionaryForm = true } },
             transforms = { { id = "fan", name = "fan", rules = rules } } })");
  // The word gives 50, each of the first three 50 more: 1 + 50 * 4 > 192.
  expectCases({{"#require('Deinflector').deinflect('w')", "201", ""}});
}

TEST_F(Deinflector, MalformedTablesFailToLoadWithTheirMessage) {
  struct Case {
    const char* transforms;  // Lua source of the transforms list
    // Until a transform has a valid id, the message gives its position, as in #1; after that it
    // gives the id, and for a rule also the rule's position.
    const char* message;
  } cases[] = {
      {"{ 'x' }", "Deinflector: transform #1 is not a table"},
      {"{ { id = 'Bad', name = 'n', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform #1 has no id (lower-case letters, digits and _)"},
      {"{ { id = 'd', name = 'n', rules = { { '', 'a', {}, { 'a' } } } },"
       "  { id = 'd', name = 'n', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd' is declared twice"},
      {"{ { id = 'd', name = '', rules = { { '', 'a', {}, { 'a' } } } } }", "Deinflector: transform 'd' has no name"},
      {"{ { id = 'd', name = 'n', description = 1, rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': description is not a string"},
      {"{ { id = 'd', name = 'n', colour = 'red', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': unknown field 'colour'"},
      {"{ { id = 'd', name = 'n', tense = 'future', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': tense = 'future' is not a value it can take"},
      {"{ { id = 'd', name = 'n', source = 'x:y', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': source is not a list of \"<source>:<family>\" strings"},
      {"{ { id = 'd', name = 'n', source = { 'nocolon' }, rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': source entry 'nocolon' is not of the form <source>:<family> "
       "(lower-case letters, digits and _)"},
      {"{ { id = 'd', name = 'n', source = {}, rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': an empty source needs a source_note saying why the books have no "
       "such family"},
      {"{ { id = 'd', name = 'n', source_note = '', rules = { { '', 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd': source_note is not a string"},
      {"{ { id = 'd', name = 'n', rules = {} } }", "Deinflector: transform 'd' has no rules"},
      {"{ { id = 'd', name = 'n', rules = { { '', 'a', {} } } } }",
       "Deinflector: transform 'd', rule #1 does not have four fields"},
      {"{ { id = 'd', name = 'n', rules = { { 1, 'a', {}, { 'a' } } } } }",
       "Deinflector: transform 'd', rule #1: the suffixes are not strings"},
      {"{ { id = 'd', name = 'n', rules = { { '', 'a', {}, {} } } } }",
       "Deinflector: transform 'd', rule #1: conditions are lists of names, and a rule must lead to a state"},
      {"{ { id = 'd', name = 'n', rules = { { '', 'a', {}, { 'a' } }, { '', 'b', { 'zz' }, { 'a' } } } } }",
       "Deinflector: transform 'd', rule #2: unknown condition 'zz'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The wrapper declares a as the one condition, which is why zz in the last case is unknown.
    velra_test::definePreloadModule(
        "JapaneseTransforms",
        std::string("return { conditions = { a = {} }, transforms = ") + c.transforms + " }");
    // The table is checked while the module loads, and require caches modules, so both entries are
    // cleared to make each case load afresh.
    velra_test::LuaOutcome got =
        evalLua("package.loaded.Deinflector = nil; package.loaded.JapaneseTransforms = nil\n"
                "return require('Deinflector')");
    // Matched as a part of the error, since Lua can put a source position in front of it.
    EXPECT_THAT(got.error, HasSubstr(c.message));
  }
  // a contains b and b contains a, so neither can be worked out first. The transforms list is
  // empty, so the complaint can only come from the conditions.
  velra_test::definePreloadModule(
      "JapaneseTransforms",
      "return { conditions = { a = { subConditions = { 'b' } }, b = { subConditions = { 'a' } } }, "
      "transforms = {} }");
  EXPECT_THAT(evalLua("package.loaded.Deinflector = nil; package.loaded.JapaneseTransforms = nil\n"
                      "return require('Deinflector')")
                  .error,
              HasSubstr("Deinflector: cycle or missing condition in rule table"));
}

// The search indexed by the texts' last bytes equals a plain scan of every
// rule, on every word of both real lists and on texts whose last bytes are
// only part of an ending's characters: the tail bytes of た, a stray
// continuation byte or a second lead byte before it, and a lone lead byte.
TEST_F(Deinflector, IndexedSearchEqualsThePlainScan) {
  const std::vector<std::string> malformed = {"\x81\x9f", "\xa3\xe3\x81\x9f", "\xe3\xe3\x81\x9f",
                                              "\xe3\x81\x9f\xe3", "\x9f\xe3\x81\xa6"};
  const std::vector<std::string>* lists[] = {&velra_test::uniDicInflectedWords(),
                                             &velra_test::edictInflectedWords(), &malformed};
  // An empty list would pass the comparison below without testing anything, so both real lists
  // need a minimum size.
  ASSERT_GT(lists[0]->size(), 1000u);
  ASSERT_GT(lists[1]->size(), 1000u);
  // The reference function and the words are Lua globals because they have to last from one
  // evalLua call to the next.
  ASSERT_EQ(evalLua("_reference = dofile('" + velra_test::fixturePath("grammar/deinflect_reference.lua").string() +
                    "'); _words = {}")
                .error,
            "");
  for (const auto* list : lists) {
    std::string load = "_words = {";
    // Long brackets take the bytes as they are, which the malformed texts need. A word must not
    // begin with a line break, contain ]] or end in ], or it would change or break the chunk.
    for (const std::string& word : *list) load += "[[" + word + "]],";
    ASSERT_EQ(evalLua(load + "}").error, "");
    // Results are compared position by position on text, ids and trace, so a different order
    // counts as a difference; the conditions are not compared.
    velra_test::LuaOutcome differing = evalLua(R"(
      local D = require('Deinflector')
      local function same(a, b)
        if #a ~= #b then return false end
        for i = 1, #a do
          local x, y = a[i], b[i]
          if x.text ~= y.text or table.concat(x.ids, ',') ~= table.concat(y.ids, ',') then return false end
          if table.concat(x.trace, '/') ~= table.concat(y.trace, '/') then return false end
        end
        return true
      end
      local bad = {}
      for _, w in ipairs(_words) do
        if not same(D.deinflect(w), _reference(w)) then bad[#bad + 1] = w end
      end
      return #bad, bad[1])");
    EXPECT_EQ(differing.error, "");
    // On a mismatch the second value names the first word that differs.
    EXPECT_EQ(differing.value, "0, nil");
  }
}

TEST_F(Deinflector, MayBePosDeinflectorKeepsTheWord) {
  // No deinflection happens here: the stem and the terminal form are the word as given, and the
  // possible parts of speech are empty. Without a word, new returns nil and a message. setCurrent
  // replaces original too, so the first word is gone afterwards.
  expectCases({
      {"require('MayBePosDeinflector') == MayBePosDeinflector", "true", ""},
      {"MayBePosDeinflector:new()", "nil, \"No input word provided.\"", ""},
      {"MayBePosDeinflector:new('猫'):getStems()", "{\"猫\"}", ""},
      {"MayBePosDeinflector:new('猫'):getPossiblePos()", "{}", ""},
      {"MayBePosDeinflector:new('猫'):getTerminalForm()", "\"猫\"", ""},
      {"(function() local d = MayBePosDeinflector:new('猫'); d:setCurrent('犬'); return d.original, d:getBareStem() end)()",
       "\"犬\", \"犬\"", ""},
      {"MayBePosDeinflector:deriveBareStem(nil)", "\"\"", ""},
  });
}

TEST(MayBePosDeinflectorPrint, PrintsTheWord) {
  velra_test::SettingsEnv env;
  // The line is printed by new, so the capture has to start before the script runs. The check on
  // the error is non-fatal, so GetCapturedStdout is still reached and ends the capture.
  testing::internal::CaptureStdout();
  EXPECT_EQ(evalLua("require('MayBePosDeinflector'):new('食べる')").error, "");
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("MaybePOS inputWord: 食べる\n"));
}

}  // namespace
