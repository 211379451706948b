// The Lua module Stemmer over a corpus of real JMdict entries and real UniDic
// rows, and over dictionaries and costs that a test sets in the state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/grammar_lua.h"
#include "support/real_grammar_corpus.h"
#include "support/lua_helpers.h"

namespace {

using testing::HasSubstr;
using velra_test::evalExpression;
using velra_test::evalLua;
using velra_test::expectCases;

class StemmerModule : public velra_test::GrammarLua {};

TEST_F(StemmerModule, PlainFormsOfRealWords) {
  expectCases({
      {"require('Stemmer').getPlainForms('食べた').ichidan", "{\"食べたる\",\"食べる\"}", ""},
      {"require('Stemmer').getPlainForms('食べた').godan", "{}", ""},
      // 行く's った is its own: not 帰く
      {"require('Stemmer').getPlainForms('帰った').godan", "{\"帰う\",\"帰つ\",\"帰る\"}", ""},
      {"require('Stemmer').getPlainForms('帰った').all",
       "{\"帰ったる\",\"帰っる\",\"帰う\",\"帰つ\",\"帰る\"}", ""},
      {"require('Stemmer').getPlainForms('した').irregular", "{\"する\"}", ""},
      {"require('Stemmer').getPlainForms('した').details.irregular",
       "{{base=\"する\",matches={\"pastSimpleForm\"}}}", ""},
      {"require('Stemmer').getPlainForms('食べた').details.ichidan",
       "{{base=\"食べる\",matches={\"pastSimpleForm\"}},{base=\"食べたる\",matches={\"formalConjunctiveForm\"}}}",
       ""},
      {"require('Stemmer').getPlainForms('食べませんでした').ichidan",
       "{\"食べませんでしたる\",\"食べませんでしる\",\"食べる\"}", ""},
  });
}

// An ending that one verb's forms alone have belongs to that verb: 行く's
// った and って to 行く, its kana spelling and compounds, not to every く
// verb (なった is なる's, not なく's); the -aru honorifics' い before ます and
// as the imperative to them alone.
TEST_F(StemmerModule, IrregularEndingsBelongToTheirOwnVerbs) {
  expectCases({
      {"require('Stemmer').getPlainForms('なった').godan", "{\"なう\",\"なつ\",\"なる\"}", ""},
      {"require('Stemmer').getPlainForms('やって').godan", "{\"やう\",\"やっつ\",\"やつ\",\"やる\"}", ""},
      {"require('Stemmer').getPlainForms('行った').godan", "{\"行う\",\"行く\",\"行つ\",\"行る\"}", ""},
      {"require('Stemmer').getPlainForms('いった').godan", "{\"いう\",\"いく\",\"いつ\",\"いる\"}", ""},
      {"require('Stemmer').getPlainForms('連れて行った').godan",
       "{\"連れて行う\",\"連れて行く\",\"連れて行つ\",\"連れて行る\"}", ""},
      {"require('Stemmer').getPlainForms('書きます').godan", "{\"書きます\",\"書く\"}", ""},
  });
}

// On real entries: a voice that the dictionary lists as a verb but UniDic
// reads in pieces is the verb's form; a compound verb stays itself; the
// copula after a form is not part of it.
class StemmerRealData : public velra_test::RealGrammarLua {
 protected:
  StemmerRealData()
      : RealGrammarLua({"呼ばれる", "呼ばれた", "呼ぶ", "される", "された", "する", "持っていく", "持つ", "入れる", "入る", "いる",
                        "いないだろう", "したいです", "なった", "なる", "なく"}) {}
};

TEST_F(StemmerRealData, BestPlainForms) {
  if (IsSkipped()) return;
  expectCases({
      {"require('Stemmer').getBestPlainForm('呼ばれる')", "\"呼ぶ\"", ""},
      {"require('Stemmer').getBestPlainForm('される')", "\"する\"", ""},
      {"require('Stemmer').getBestPlainForm('された')", "\"する\"", ""},
      {"require('Stemmer').getBestPlainForm('呼ばれた')", "\"呼ぶ\"", ""},
      {"require('Stemmer').getBestPlainForm('持っていく')", "\"持っていく\"", ""},
      {"require('Stemmer').getBestPlainForm('入れる')", "\"入れる\"", ""},  // UniDic has it whole
      {"require('Stemmer').getBestPlainForm('いないだろう')", "\"いる\"", ""},
      {"require('Stemmer').getBestPlainForm('したいです')", "\"する\"", ""},
      {"require('Stemmer').getBestPlainForm('いたなら')", "\"いる\"", ""},
      {"require('Stemmer').getBestPlainForm('いなかったら')", "\"いる\"", ""},
      {"require('Stemmer').getBestPlainForm('なった')", "\"なる\"", ""},
  });
}

// The forms that する and くる share with the other verb classes are in the
// irregular catalogue too.
TEST_F(StemmerModule, IrregularFormsOfTheSharedForms) {
  expectCases({
      {"require('Stemmer').getPlainForms('したい').details.irregular",
       "{{base=\"する\",matches={\"desireForm\"}}}", ""},
      {"require('Stemmer').getPlainForms('させられる').details.irregular",
       "{{base=\"する\",matches={\"causativePassiveForm\"}}}", ""},
      {"require('Stemmer').getPlainForms('こさせられる').details.irregular",
       "{{base=\"くる\",matches={\"causativePassiveForm\"}}}", ""},
      {"require('Stemmer').getPlainForms('きながら').irregular", "{\"くる\"}", ""},
      {"require('Stemmer').getBestPlainForm('こさせられる')", "\"くる\"", ""},
      {"require('Stemmer').getPlainForms('ありたい').irregular", "{}", ""},
  });
}

TEST_F(StemmerModule, ChainsAreSortedByDepthThenBase) {
  velra_test::LuaOutcome got = evalLua(
      "local out = {}\n"
      "for _, c in ipairs(require('Stemmer').getPlainForms('食べませんでした').details.chains) do\n"
      "  out[#out + 1] = c.base .. ' ' .. table.concat(c.ids, ',') .. ' ' .. c.tense .. '/' .. c.polarity .. '/' .. c.formality\n"
      "end\nreturn table.concat(out, '; ')");
  EXPECT_EQ(got.value,
            // でした is the polite past of the copula (no longer one na_adjective transform for all forms)
            "\"食べません na_adjective_deshita past/positive/polite; "
            "食べませんでしたる masu_stem present/positive/plain; "
            "食べませんでしる ta past/positive/plain; "
            "食べませんです ta past/positive/plain; "
            "食べませんでする ta past/positive/plain; "
            "食べまする masendeshita,masu_stem past/negative/polite; "
            "食べる masendeshita,masu past/negative/polite; "
            "食ぶ masendeshita,masu,potential past/negative/polite\"");
  expectCases({
      {"require('Stemmer').getPlainForms('食べませんでした').chains[7].classes", "{\"v1\"}", ""},
      {"require('Stemmer').getPlainForms('食べませんでした').details.chains[7].matches",
       "{\"～ませんでした (polite past negative)\",\"～ます (polite)\"}", ""},
      {"require('Stemmer').getPlainForms('')",
       "{all={},details={godan={},ichidan={},irregular={}},godan={},ichidan={},irregular={}}", ""},
  });
}

// Chains of one depth and base keep the rule table's order (table.sort alone
// is not stable): attributive な before the prohibitive.
TEST_F(StemmerModule, TiedChainsKeepTheDeinflectionOrder) {
  const std::string oneStep =
      "(function(word) local out = {}\n"
      "  for _, c in ipairs(require('Stemmer').getPlainForms(word).details.chains) do\n"
      "    if #c.ids == 1 and c.ids[1] ~= 'masu_stem' then\n"
      "      out[#out + 1] = c.base .. ' ' .. c.ids[1] end\n"
      "  end return table.concat(out, '; ') end)";
  EXPECT_EQ(evalExpression(oneStep + "('静かな')").value,
            "\"静か na_adjective; 静か imperative_negative\"");
  EXPECT_EQ(evalExpression(oneStep + "('有名な')").value,
            "\"有名 na_adjective; 有名 imperative_negative\"");
  // the detail carries the classes, so that detection can match the word's
  EXPECT_EQ(evalExpression("require('Stemmer').getPlainForms('静かな').details.chains[1].classes").value,
            "{\"adj-na\"}");
}

TEST_F(StemmerModule, EachCallerGetsItsOwnPlainForms) {
  // A script that edits its result leaves later answers as they were.
  expectCases({
      {"(function() local S = require('Stemmer'); local r = S.getPlainForms('食べた')\n"
       "  r.ichidan[1] = 'X'; r.all = nil; r.details.ichidan[1].base = 'Y'; r.chains[1] = nil\n"
       "  local again = S.getPlainForms('食べた')\n"
       "  return again.ichidan[1], #again.all, again.details.ichidan[1].base, again.chains[1] ~= nil,\n"
       "    S.getBestPlainForm('食べた') end)()",
       "\"食べたる\", 2, \"食べる\", true, \"食べる\"", ""},
      {"require('Stemmer').getPlainForms('食べた') ~= require('Stemmer').getPlainForms('食べた')", "true", ""},
  });
}

// A learner asks for words without end: the stemmer's memos of ids, costs
// and inflectors keep a bounded number of answers, so a second run of as
// many new words leaves the heap near where the first left it (each memo
// swings by a part of a generation), where a memo per word grew it by 12 MB.
TEST_F(StemmerModule, MemosStayBoundedOverManyNewWords) {
  velra_test::LuaOutcome growth = evalLua(R"(
    local S = require('Stemmer')
    local kana = {}
    for _, c in utf8.codes('あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりれろわ') do
      kana[#kana + 1] = utf8.char(c)
    end
    local n = 0
    -- Each word ends in て, so it has an ichidan stem and a continuative
    -- form of its own to check: two new inflectors a word.
    local function heapAfter(words)
      for _ = 1, words do
        n = n + 1
        local word, rest = {}, n
        for i = 1, 4 do word[i] = kana[rest % #kana + 1]; rest = rest // #kana end
        S.getBestPlainForm(table.concat(word) .. 'て')
      end
      collectgarbage('collect'); collectgarbage('collect')
      return collectgarbage('count')
    end
    local first = heapAfter(25000)
    return heapAfter(25000) - first)");
  ASSERT_EQ(growth.error, "");
  EXPECT_LT(std::stod(growth.value), 4096) << "KB";
}

TEST_F(StemmerModule, BestPlainForms) {
  expectCases({
      {"require('Stemmer').getBestPlainForm('食べた')", "\"食べる\"", ""},
      {"require('Stemmer').getBestPlainForm('帰った')", "\"帰る\"", ""},
      {"require('Stemmer').getBestPlainForm('食べませんでした')", "\"食べる\"", ""},
      {"require('Stemmer').getBestPlainForm('した')", "\"する\"", ""},
      {"require('Stemmer').getBestPlainForm('高かった')", "\"高い\"", ""},
      {"require('Stemmer').getBestPlainForm('書きます')", "\"書く\"", ""},
      {"require('Stemmer').getBestPlainForm('来なかった')", "\"来る\"", ""},
      {"require('Stemmer').getBestPlainForm('猫')", "nil", ""},
      // the word itself, through the suru-compound test
      {"require('Stemmer').getBestPlainForm('勉強する')", "\"勉強する\"", ""},
      {"require('Stemmer').getBestPlainForm('')", "nil", ""},
  });
}

TEST_F(StemmerModule, OtherServices) {
  expectCases({
      {"require('Stemmer').stemIfInflected('食べた')", "\"食べる\"", ""},
      {"require('Stemmer').stemIfInflected('猫')", "\"\"", ""},
      {"require('Stemmer').stemIfInflected('食べタ')", "\"\"", ""},
      {"require('Stemmer').stemIfInflected('')", "\"\"", ""},
      {"require('Stemmer').matchNote('ﾀﾍﾞﾙ')", "\"after converting half-width kana\"", ""},
      {"require('Stemmer').matchNote('食べる')", "\"\"", ""},
      {"require('Stemmer').scanPrefix('食べたいです')", "\"食べたい\"", ""},
      {"require('Stemmer').scanPrefix('猫abc')", "\"猫\"", ""},
      {"require('Stemmer').scanPrefix('abc猫')", "\"\"", ""},
      {"require('Stemmer').scanPrefix('')", "\"\"", ""},
      {"require('Stemmer').endsWithGrammar('食べている', '～ている')", "true", ""},
      {"require('Stemmer').endsWithGrammar('食べている', '～ます')", "false", ""},
      {"require('Stemmer').endsWithGrammar('食べている', '')", "false", ""},
      {"require('Stemmer').endsWithGrammar('', '～ている')", "false", ""},
      {"require('Stemmer').inflectionForms() == require('InflectionForms')", "true", ""},
  });
}

TEST_F(StemmerModule, ExplainText) {
  expectCases({
      {"require('Stemmer').explainText('高かった')",
       "\"高かった\\\n"
       "  best plain form: 高い\\\n"
       "  * 高い  <- ta  [adj-i]  past positive plain\\\n"
       "    高かう  <- ta  [v5]  past positive plain\\\n"
       "    高かったる  <- masu_stem  [v1]  present positive plain\\\n"
       "    高かっる  <- ta  [v1]  past positive plain\\\n"
       "    高かつ  <- ta  [v5]  past positive plain\\\n"
       "    高かる  <- ta  [v5]  past positive plain\\\n"
       "  * = the dictionary validates it\"",
       ""},
      {"require('Stemmer').explainText('')", "\"\"", ""},
  });
}

// Prefix scan limits, with a dictionary of the test's own.
TEST_F(StemmerModule, ScanPrefixLimits) {
  ASSERT_EQ(evalLua("local known = { ['人々'] = { 1 }, [string.rep('あ', 16)] = { 2 }, [string.rep('い', 17)] = { 3 } }\n"
                    "JmdictSearch = { IDbyKanji = function(w) return known[w] or {} end,\n"
                    "                 IDbyReading = function() return {} end, posByID = function() return {} end }")
                .error,
            "");
  expectCases({
      {"require('Stemmer').scanPrefix('人々が')", "\"人々\"", ""},
      {"require('Stemmer').scanPrefix(string.rep('あ', 20))", "\"" "ああああああああああああああああ" "\"", ""},
      {"require('Stemmer').scanPrefix(string.rep('い', 17))", "\"\"", ""},
  });
}

// Ranking with a dictionary and UniDic costs of the test's own: the word
// 帰った has the catalogue candidate 帰っる (ichidan) and the depth-1 chain 帰る.
TEST_F(StemmerModule, ADepthOneChainWithALowerCostWins) {
  struct Case {
    const char* costs;
    const char* best;
  } cases[] = {
      {"{ ['帰る'] = 50, ['帰っる'] = 80 }", "\"帰る\""},
      {"{ ['帰る'] = 90, ['帰っる'] = 80 }", "\"帰っる\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.costs);
    ASSERT_EQ(evalLua(std::string("package.loaded.Stemmer = nil\n"
                                  "local pos = { [1] = { 'Godan verb with `ru\\' ending' }, [2] = { 'Ichidan verb' },"
                                  " [3] = { 'Ichidan verb' } }\n"
                                  "local ids = { ['帰る'] = { 1 }, ['帰っる'] = { 2 }, ['食べる'] = { 3 } }\n"
                                  "JmdictSearch = { IDbyKanji = function(w) return ids[w] or {} end,\n"
                                  "  IDbyReading = function() return {} end, posByID = function(id) return pos[id] end }\n"
                                  "local costs = ") +
                      c.costs + "\nUnidicSearch = { surfaceCost = function(w) return costs[w] end }")
                  .error,
              "");
    EXPECT_EQ(evalLua("return require('Stemmer').getBestPlainForm('帰った')").value, c.best);
  }
}

// 食べませんでした: the catalogue gives 食べる, the validated chains are 食べる
// and 食べまする, both two deep.
TEST_F(StemmerModule, ADeeperChainWinsOnlyOverACatalogueCandidateWithoutCost) {
  struct Case {
    const char* costs;
    const char* best;
  } cases[] = {
      {"{ ['食べまする'] = 10 }", "\"食べまする\""},
      {"{ ['食べまする'] = 10, ['食べる'] = 20 }", "\"食べる\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.costs);
    ASSERT_EQ(evalLua(std::string("package.loaded.Stemmer = nil\n"
                                  "local ids = { ['食べる'] = { 1 }, ['食べまする'] = { 2 } }\n"
                                  "JmdictSearch = { IDbyKanji = function(w) return ids[w] or {} end,\n"
                                  "  IDbyReading = function() return {} end,"
                                  "  posByID = function() return { 'Ichidan verb' } end }\n"
                                  "local costs = ") +
                      c.costs + "\nUnidicSearch = { surfaceCost = function(w) return costs[w] end }")
                  .error,
              "");
    EXPECT_EQ(evalLua("return require('Stemmer').getBestPlainForm('食べませんでした')").value, c.best);
  }
}

TEST_F(StemmerModule, WithoutTheDeinflector) {
  velra_test::definePreloadModule("Deinflector", "error('no rules today')");
  expectCases({
      {"require('Stemmer').getPlainForms('食べた').ichidan", "{\"食べたる\",\"食べる\"}", ""},
      {"require('Stemmer').getPlainForms('食べた').chains", "{}", ""},
      {"require('Stemmer').getBestPlainForm('食べた')", "\"食べる\"", ""},
      {"require('Stemmer').endsWithGrammar('食べている', '～ている')", "false", ""},
      {"require('Stemmer').explainText('食べた')",
       "\"食べた\\\n  best plain form: 食べる\\\n  (no deinflector loaded)\"", ""},
  });
}

TEST_F(StemmerModule, ExplainWithoutChains) {
  velra_test::definePreloadModule(
      "Deinflector",
      "return { deinflect = function() return {} end, conditionNames = function() return {} end,"
      " features = function() return {} end }");
  expectCases({
      {"require('Stemmer').explainText('猫')",
       "\"猫\\\n  best plain form: (none)\\\n  no rule chain reaches a dictionary-form state\\\n"
       "  * = the dictionary validates it\"",
       ""},
  });
}

TEST_F(StemmerModule, LoadsWithoutTextNormalize) {
  velra_test::definePreloadModule("TextNormalize", "error('broken')");
  expectCases({
      {"require('Stemmer').getBestPlainForm('食べた')", "\"食べる\"", ""},
      {"require('Stemmer').matchNote('すっっごーーい')", "\"\"", ""},
  });
}

}  // namespace
