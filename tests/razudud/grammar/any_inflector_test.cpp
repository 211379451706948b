// Grammar.createAnyInflector on common words of the special verb classes,
// over the real JMdict-layout entries and UniDic rows of those words.
#include <gtest/gtest.h>

#include <string>

#include "support/lua_eval.h"
#include "support/real_grammar_corpus.h"

namespace {

class AnyInflectorRealData : public velra_test::RealGrammarLua {
 protected:
  AnyInflectorRealData()
      : RealGrammarLua({"愛する", "あいする", "訳する", "勉強", "勉強する", "する", "為る", "来る", "くる",
                        "いらっしゃる", "為さる", "なさる", "下さる", "くださる", "おっしゃる", "仰る", "問う",
                        "請う", "乞う", "こう", "買う", "言う", "行く", "帰る", "食べる", "回る", "きる", "切る", "着る"}) {}
};

struct FormCase {
  const char* word;
  const char* method;  // a method of the inflector userdata
  const char* form;
};

void expectForms(std::initializer_list<FormCase> cases) {
  for (const FormCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.method);
    const velra_test::LuaOutcome got = velra_test::evalLua(std::string("return Grammar.createAnyInflector('") +
                                                           c.word + "'):" + c.method + "():toString()");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.value, std::string("\"") + c.form + "\"");
  }
}

// JMdict's "suru verb - special class": the す-row where noun + する keeps
// the する table.
TEST_F(AnyInflectorRealData, SpecialClassSuruVerbs) {
  expectForms({
      {"愛する", "presentNegative", "愛さない"},
      {"愛する", "negative", "愛さない"},
      {"愛する", "pastNegative", "愛さなかった"},
      {"愛する", "presumptiveVolitional", "愛そう"},
      {"愛する", "imperative", "愛せ"},
      {"愛する", "potential", "愛せる"},
      {"愛する", "pastPlain", "愛した"},
      {"愛する", "politeForm", "愛します"},
      {"愛する", "conjunctive", "愛して"},
      {"愛する", "passive", "愛される"},
      {"愛する", "causative", "愛させる"},
      {"あいする", "presentNegative", "あいさない"},
      {"訳する", "potential", "訳せる"},
      {"勉強する", "presentNegative", "勉強しない"},
      {"勉強する", "presumptiveVolitional", "勉強しよう"},
      {"勉強する", "imperative", "勉強しろ"},
      {"勉強する", "potential", "勉強できる"},
      {"する", "presentNegative", "しない"},
      {"する", "imperative", "しろ"},
      {"する", "potential", "できる"},
  });
}

// The -aru honorifics (polite stem い, imperative in い) and the special
// う-verbs (うた, うて); the other godan verbs keep their rows.
TEST_F(AnyInflectorRealData, SpecialGodanClasses) {
  expectForms({
      {"いらっしゃる", "politeForm", "いらっしゃいます"},
      {"いらっしゃる", "imperative", "いらっしゃい"},
      {"いらっしゃる", "pastPlain", "いらっしゃった"},
      {"いらっしゃる", "presentNegative", "いらっしゃらない"},
      {"いらっしゃる", "conjunctive", "いらっしゃって"},
      {"くださる", "politeForm", "くださいます"},
      {"くださる", "imperative", "ください"},
      {"下さる", "imperative", "下さい"},
      {"なさる", "politeForm", "なさいます"},
      {"為さる", "imperative", "為さい"},
      {"おっしゃる", "politeForm", "おっしゃいます"},
      {"仰る", "politeForm", "仰います"},
      {"問う", "pastPlain", "問うた"},
      {"問う", "conjunctive", "問うて"},
      {"問う", "pastPresumptive", "問うたらしい"},
      {"問う", "presentNegative", "問わない"},
      {"問う", "politeForm", "問います"},
      {"請う", "pastPlain", "請うた"},
      {"乞う", "conjunctive", "乞うて"},
      // こう is also the reading of 恋う, a plain う-verb: no class is sure
      {"こう", "pastPlain", "こった"},
      {"買う", "pastPlain", "買った"},
      {"言う", "conjunctive", "言って"},
      {"帰る", "politeForm", "帰ります"},
      {"帰る", "imperative", "帰れ"},
      {"行く", "pastPlain", "行った"},
  });
}

// A word with entries of two classes takes the class of the entry JMdict
// marks common: 回る [まわる] (godan, ichi1) before the archaic ichidan
// 回る [みる]; at equal rank, the class of UniDic's cheapest row: きる as
// 切る (godan) before 着る.
TEST_F(AnyInflectorRealData, TheCommonEntrysClassWins) {
  expectForms({
      {"回る", "pastPlain", "回った"},
      {"回る", "presentNegative", "回らない"},
      {"回る", "presumptiveVolitional", "回ろう"},
      {"回る", "imperative", "回れ"},
      {"回る", "politeForm", "回ります"},
      {"回る", "conjunctive", "回って"},
      {"きる", "pastPlain", "きった"},
      {"きる", "presentNegative", "きらない"},
      {"切る", "pastPlain", "切った"},
      {"着る", "pastPlain", "着た"},
  });
}

// Every form operation of the userdata answers for する and 来る.
TEST_F(AnyInflectorRealData, IrregularVerbsAnswerEveryForm) {
  expectForms({
      {"する", "desire", "したい"},
      {"する", "causativePassive", "させられる"},
      {"する", "presentNegativeContinuous", "していない"},
      {"する", "pastPresumptive", "したらしい"},
      {"する", "easyToDo", "し易い"},
      {"する", "difficultyToDo", "し難い"},
      {"する", "excessiveness", "し過ぎる"},
      {"する", "simultaneous", "しながら"},
      {"する", "politeImperative", "しなさい"},
      {"為る", "desire", "したい"},
      {"来る", "desire", "来たい"},
      {"来る", "causativePassive", "来させられる"},
      {"来る", "simultaneous", "来ながら"},
      {"くる", "desire", "きたい"},
      {"くる", "causativePassive", "こさせられる"},
      {"くる", "presentNegativeContinuous", "きていない"},
      {"くる", "pastPresumptive", "きたらしい"},
      {"勉強する", "desire", "勉強したい"},
      {"勉強する", "causativePassive", "勉強させられる"},
      {"食べる", "desire", "食べたい"},
  });
  // No form operation of the userdata answers empty.
  for (const char* word : {"する", "来る", "くる", "勉強する", "愛する"}) {
    SCOPED_TRACE(word);
    const velra_test::LuaOutcome empty = velra_test::evalLua(
        std::string("local inflector, empty = Grammar.createAnyInflector('") + word + "'), {}\n"
        "for _, m in ipairs({'presentNegative', 'pastPlain', 'pastNegative',\n"
        "    'presentNegativeContinuous', 'presumptiveVolitional', 'pastPresumptive', 'passive',\n"
        "    'potential', 'causative', 'causativePassive', 'politeForm', 'desire', 'easyToDo',\n"
        "    'difficultyToDo', 'excessiveness', 'simultaneous', 'politeImperative', 'negative',\n"
        "    'past', 'conjunctive', 'imperative'}) do\n"
        "  if inflector[m](inflector):toString() == '' then empty[#empty + 1] = m end\n"
        "end\n"
        "return table.concat(empty, ' ')");
    EXPECT_EQ(empty.error, "");
    EXPECT_EQ(empty.value, "\"\"");
  }
}

}  // namespace
