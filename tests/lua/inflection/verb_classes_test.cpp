// The verb classes (IchidanInflector, GodanInflector, IrregularInflector) and
// the Inflector directory in the shared Lua state, over real JMdict entries.
#include <gtest/gtest.h>

#include <string>

#include "support/grammar_lua.h"
#include "support/real_grammar_corpus.h"

namespace {

using velra_test::evalLua;
using velra_test::expectCases;
using velra_test::expectForms;
using velra_test::FormCase;

// Conjugates Japanese verbs through the Lua verb classes and compares the results with literals,
// so that a change to a suffix, a stem rule or a dictionary lookup fails on a particular row. Rows
// for expectForms give the class, the word, the method to call and the expected value; rows for
// expectCases give a free Lua expression and what it should yield. The fixtures supply the Lua
// state and the dictionary behind it. Where a test needs other dictionary answers, it first
// overwrites functions of JmdictSearch in that state and only then builds inflectors.
class VerbClasses : public velra_test::GrammarLua {};

// An ichidan verb keeps one stem through these forms: the last character goes and a suffix is
// added, so 食べる gives 食べ + ました = 食べました. Passive and potential share られる, and formalConjunctiveForm
// is the bare stem with nothing added.
TEST_F(VerbClasses, IchidanFormsOfTaberu) {
  // Expected values are written as Lua literals: a string carries its quotes and nil is bare,
  // which keeps an empty string and nil apart. 死ぬ and 也 do not end in る and get in through the
  // irregular lists, while 書く is refused in RefusalsAndErrors. The final character is cut whatever
  // it is; 也 has only one, so nothing but the suffix ます is left.
  expectForms({
      {"IchidanInflector", "食べる", "presentSimpleForm", "\"食べる\""},
      {"IchidanInflector", "食べる", "presentSimpleNegativeForm", "\"食べない\""},
      {"IchidanInflector", "食べる", "pastSimpleForm", "\"食べた\""},
      {"IchidanInflector", "食べる", "pastSimpleNegativeForm", "\"食べなかった\""},
      {"IchidanInflector", "食べる", "presentPoliteForm", "\"食べます\""},
      {"IchidanInflector", "食べる", "presentNegativePoliteForm", "\"食べません\""},
      {"IchidanInflector", "食べる", "pastPoliteForm", "\"食べました\""},
      {"IchidanInflector", "食べる", "pastNegativePoliteForm", "\"食べませんでした\""},
      {"IchidanInflector", "食べる", "conjunctiveForm", "\"食べて\""},
      {"IchidanInflector", "食べる", "formalConjunctiveForm", "\"食べ\""},
      {"IchidanInflector", "食べる", "conditionalForm", "\"食べれば\""},
      {"IchidanInflector", "食べる", "imperativeForm", "\"食べろ\""},
      {"IchidanInflector", "食べる", "politeImperativeForm", "\"食べなさい\""},
      {"IchidanInflector", "食べる", "volitionalSuggestiveForm", "\"食べよう\""},
      {"IchidanInflector", "食べる", "passiveForm", "\"食べられる\""},
      {"IchidanInflector", "食べる", "potentialForm", "\"食べられる\""},
      {"IchidanInflector", "食べる", "causativeForm", "\"食べさせる\""},
      {"IchidanInflector", "食べる", "causativePassiveForm", "\"食べさせられる\""},
      {"IchidanInflector", "食べる", "desireForm", "\"食べたい\""},
      {"IchidanInflector", "食べる", "easeOfActionForm", "\"食べ易い\""},
      {"IchidanInflector", "食べる", "difficultyOfActionForm", "\"食べ難い\""},
      {"IchidanInflector", "食べる", "excessiveActionForm", "\"食べ過ぎる\""},
      {"IchidanInflector", "食べる", "simultaneousActionForm", "\"食べながら\""},
      {"IchidanInflector", "食べる", "pastPresumptiveForm", "\"食べたらしい\""},
      {"IchidanInflector", "食べる", "presentContinuousForm", "\"食べている\""},
      {"IchidanInflector", "食べる", "presentContinuousNegativeForm", "\"食べていない\""},
      {"IchidanInflector", "食べる", "presentContinuousPoliteForm", "\"食べています\""},
      {"IchidanInflector", "食べる", "presentContinuousNegativePoliteForm", "\"食べていません\""},
      {"IchidanInflector", "食べる", "pastContinuousForm", "\"食べていた\""},
      {"IchidanInflector", "食べる", "pastContinuousPoliteForm", "\"食べていました\""},
      {"IchidanInflector", "食べる", "presentContinuousCasualForm", "\"食べてる\""},
      {"IchidanInflector", "食べる", "presentContinuousPoliteCasualForm", "\"食べてます\""},
      {"IchidanInflector", "食べる", "pastContinuousCasualForm", "\"食べてた\""},
      {"IchidanInflector", "食べる", "preparednessForm", "\"食べておく\""},
      {"IchidanInflector", "食べる", "completedAndRemainsForm", "\"食べてある\""},
      {"IchidanInflector", "食べる", "attemptForm", "\"食べてみる\""},
      {"IchidanInflector", "食べる", "emphatizedCompletedForm", "\"食べてしまう\""},
      {"IchidanInflector", "食べる", "accidentalForm", "\"食べちゃう\""},
      {"IchidanInflector", "食べる", "negativeForm", "\"食べない\""},
      {"IchidanInflector", "食べる", "pastForm", "\"食べた\""},
      // stem + た for every ichidan verb, also when the stem ends in い
      {"IchidanInflector", "用いる", "pastForm", "\"用いた\""},
      {"IchidanInflector", "いる", "pastForm", "\"いた\""},
      {"IchidanInflector", "見る", "pastForm", "\"見た\""},
      // the irregular lists
      {"IchidanInflector", "死ぬ", "pastSimpleForm", "\"死た\""},
      {"IchidanInflector", "也", "presentPoliteForm", "\"ます\""},
      // every word in る, a godan one too
      {"IchidanInflector", "帰る", "pastSimpleForm", "\"帰た\""},
  });
}

// A godan verb changes its last kana with the form. For 書く the く becomes か before ない, れる and せる, き
// before ます and たい, け in the potential, conditional and imperative, and こ before う; the て and た
// forms take い instead, as in 書いて and 書いた. This long list pins the く row; GodanRowsAndOverrides
// samples others.
TEST_F(VerbClasses, GodanFormsOfKaku) {
  // Several methods name the same form and have to agree: conjunctiveForm, getTeForm and
  // gerundForm give 書いて, and pastSimpleForm, getTaForm and pastForm give 書いた. The continuous,
  // preparedness and attempt forms extend the て form, so a mistake in that sound change shows up
  // in many rows at once.
  expectForms({
      {"GodanInflector", "書く", "presentSimpleForm", "\"書く\""},
      {"GodanInflector", "書く", "presentSimpleNegativeForm", "\"書かない\""},
      {"GodanInflector", "書く", "pastSimpleForm", "\"書いた\""},
      {"GodanInflector", "書く", "pastSimpleNegativeForm", "\"書かなかった\""},
      {"GodanInflector", "書く", "presentPoliteForm", "\"書きます\""},
      {"GodanInflector", "書く", "presentNegativePoliteForm", "\"書きません\""},
      {"GodanInflector", "書く", "pastPoliteForm", "\"書きました\""},
      {"GodanInflector", "書く", "pastNegativePoliteForm", "\"書きませんでした\""},
      {"GodanInflector", "書く", "potentialForm", "\"書ける\""},
      {"GodanInflector", "書く", "passiveForm", "\"書かれる\""},
      {"GodanInflector", "書く", "causativeForm", "\"書かせる\""},
      {"GodanInflector", "書く", "causativePassiveForm", "\"書かせられる\""},
      {"GodanInflector", "書く", "formalConjunctiveForm", "\"書き\""},
      {"GodanInflector", "書く", "conjunctiveForm", "\"書いて\""},
      {"GodanInflector", "書く", "conditionalForm", "\"書けば\""},
      {"GodanInflector", "書く", "desireForm", "\"書きたい\""},
      {"GodanInflector", "書く", "easeOfActionForm", "\"書き易い\""},
      {"GodanInflector", "書く", "difficultyOfActionForm", "\"書き難い\""},
      {"GodanInflector", "書く", "excessiveActionForm", "\"書き過ぎる\""},
      {"GodanInflector", "書く", "simultaneousActionForm", "\"書きながら\""},
      {"GodanInflector", "書く", "imperativeForm", "\"書け\""},
      {"GodanInflector", "書く", "politeImperativeForm", "\"書きなさい\""},
      {"GodanInflector", "書く", "volitionalSuggestiveForm", "\"書こう\""},
      {"GodanInflector", "書く", "preparednessForm", "\"書いておく\""},
      {"GodanInflector", "書く", "completedAndRemainsForm", "\"書いてある\""},
      {"GodanInflector", "書く", "attemptForm", "\"書いてみる\""},
      {"GodanInflector", "書く", "emphatizedCompletedForm", "\"書いてしまう\""},
      {"GodanInflector", "書く", "presentContinuousForm", "\"書いている\""},
      {"GodanInflector", "書く", "presentContinuousNegativeForm", "\"書いていない\""},
      {"GodanInflector", "書く", "presentContinuousPoliteForm", "\"書いています\""},
      {"GodanInflector", "書く", "presentContinuousNegativePoliteForm", "\"書いていません\""},
      {"GodanInflector", "書く", "pastContinuousForm", "\"書いていた\""},
      {"GodanInflector", "書く", "pastContinuousPoliteForm", "\"書いていました\""},
      {"GodanInflector", "書く", "presentContinuousCasualForm", "\"書いてる\""},
      {"GodanInflector", "書く", "presentContinuousPoliteCasualForm", "\"書いてます\""},
      {"GodanInflector", "書く", "pastContinuousCasualForm", "\"書いてた\""},
      {"GodanInflector", "書く", "accidentalForm", "\"書いちゃう\""},
      {"GodanInflector", "書く", "pastPresumptiveForm", "\"書いたらしい\""},
      {"GodanInflector", "書く", "getTeForm", "\"書いて\""},
      {"GodanInflector", "書く", "getTaForm", "\"書いた\""},
      {"GodanInflector", "書く", "gerundForm", "\"書いて\""},
      {"GodanInflector", "書く", "negativeForm", "\"書かない\""},
      {"GodanInflector", "書く", "pastForm", "\"書いた\""},
  });
}

// The ending picks the row and with it the sound change: ぐ gives いで, す gives して, ぬ gives んで, う
// gives って. Voicing carries over to accidentalForm, so 泳ぐ and 死ぬ take じゃう where 書く takes ちゃう.
// Before ない, う goes to わ and not to あ: 買わない.
TEST_F(VerbClasses, GodanRowsAndOverrides) {
  // 行く is an exception inside the く row: it takes って where 歩く and 書く take いて, and the kana
  // spelling いく follows it. 歩く is there to catch an override that spreads to other く verbs. 帰る
  // gives 帰った here but 帰た from IchidanInflector, because the class that is asked decides, not the
  // word.
  expectForms({
      {"GodanInflector", "泳ぐ", "conjunctiveForm", "\"泳いで\""},
      {"GodanInflector", "泳ぐ", "accidentalForm", "\"泳いじゃう\""},
      {"GodanInflector", "話す", "conjunctiveForm", "\"話して\""},
      {"GodanInflector", "死ぬ", "conjunctiveForm", "\"死んで\""},
      {"GodanInflector", "死ぬ", "accidentalForm", "\"死んじゃう\""},
      {"GodanInflector", "買う", "presentSimpleNegativeForm", "\"買わない\""},
      {"GodanInflector", "買う", "conjunctiveForm", "\"買って\""},
      {"GodanInflector", "行く", "conjunctiveForm", "\"行って\""},
      {"GodanInflector", "行く", "pastSimpleForm", "\"行った\""},
      {"GodanInflector", "行く", "accidentalForm", "\"行っちゃう\""},
      {"GodanInflector", "いく", "pastPresumptiveForm", "\"いったらしい\""},
      {"GodanInflector", "歩く", "conjunctiveForm", "\"歩いて\""},
      {"GodanInflector", "帰る", "pastSimpleForm", "\"帰った\""},
      {"GodanInflector", "食べる", "pastSimpleForm", "\"食べった\""},
  });
  // getStem takes a row key and returns the word with its last kana changed, or the word as it is
  // for an unknown key such as x. The entries of getSuffixes include the kana that replaces the
  // ending: 書く loses く and gains いちゃう. dictionaryConfirmed informs and does not gate: 食べる is built
  // with false and still conjugates. isIrregular is true for 意味がある, and isIrregularGodan answers
  // the same kind of question on the class, without an instance.
  expectCases({
      {"assert(GodanInflector or require('GodanInflector')):new('書く'):getStem('e')", "\"書け\"", ""},
      {"require('GodanInflector'):new('書く'):getStem('te')", "\"書いて\"", ""},
      {"require('GodanInflector'):new('書く'):getStem('x')", "\"書く\"", ""},
      {"require('GodanInflector'):new('書く'):getSuffixes().accidentalForm", "\"いちゃう\"", ""},
      {"require('GodanInflector'):new('書く').dictionaryConfirmed", "true", ""},
      {"require('GodanInflector'):new('食べる').dictionaryConfirmed", "false", ""},
      {"require('GodanInflector'):new('書く').isIrregular", "false", ""},
      {"require('GodanInflector'):new('意味がある').isIrregular", "true", ""},
      {"require('GodanInflector'):isIrregularGodan('一理ある')", "true", ""},
      {"require('GodanInflector'):isIrregularGodan('書く')", "false", ""},
  });
}

// ある and the expressions ending in it: ない, not あらない; no potential.
TEST_F(VerbClasses, NegativesOfAru) {
  // Only the trailing ある is replaced, so whatever stands before it stays: 意味がある gives 意味が + ない.
  // The kanji spellings 有る and 在る lose their kanji too and answer in kana. The absent potential is
  // an empty string, not nil. The affirmative forms still follow the ordinary る row, as in あった and
  // あります.
  expectForms({
      {"GodanInflector", "ある", "presentSimpleNegativeForm", "\"ない\""},
      {"GodanInflector", "ある", "negativeForm", "\"ない\""},
      {"GodanInflector", "ある", "pastSimpleNegativeForm", "\"なかった\""},
      {"GodanInflector", "ある", "potentialForm", "\"\""},
      {"GodanInflector", "ある", "pastSimpleForm", "\"あった\""},
      {"GodanInflector", "ある", "presentPoliteForm", "\"あります\""},
      {"GodanInflector", "ある", "conjunctiveForm", "\"あって\""},
      {"GodanInflector", "有る", "presentSimpleNegativeForm", "\"ない\""},
      {"GodanInflector", "在る", "pastSimpleNegativeForm", "\"なかった\""},
      {"GodanInflector", "意味がある", "presentSimpleNegativeForm", "\"意味がない\""},
      {"GodanInflector", "意味がある", "pastSimpleNegativeForm", "\"意味がなかった\""},
      {"GodanInflector", "意味がある", "pastSimpleForm", "\"意味があった\""},
      {"GodanInflector", "人間は万物の尺度である", "negativeForm", "\"人間は万物の尺度でない\""},
      // other verbs in る keep their rows
      {"GodanInflector", "帰る", "presentSimpleNegativeForm", "\"帰らない\""},
      {"GodanInflector", "帰る", "potentialForm", "\"帰れる\""},
      {"IrregularInflector", "ある", "presentSimpleNegativeForm", "\"ない\""},
  });
}

// No single stem serves these verbs, so a form cannot be inferred from its neighbour: くる gives こない
// but きて, and する gives しません but させる.
TEST_F(VerbClasses, IrregularTableAndAliases) {
  // presentPoliteNegative is a second name for what presentNegativePoliteForm gives, しません. ある has
  // no desire form and yields nil, although the method exists on the class, so code that calls the
  // functions one after another must cope with nil. The name list below is sorted in Lua because
  // pairs has no fixed order. Its 28 names are 27 forms plus new; a helper function put on the
  // class table would join them and be called as a form.
  expectForms({
      {"IrregularInflector", "くる", "presentSimpleNegativeForm", "\"こない\""},
      {"IrregularInflector", "くる", "gerundForm", "\"きて\""},
      {"IrregularInflector", "くる", "imperativeForm", "\"こい\""},
      {"IrregularInflector", "くる", "passiveForm", "\"こられる\""},
      {"IrregularInflector", "する", "presentNegativePoliteForm", "\"しません\""},
      {"IrregularInflector", "する", "presentPoliteNegative", "\"しません\""},
      {"IrregularInflector", "する", "presentPolite", "\"します\""},
      {"IrregularInflector", "する", "volitionalSuggestiveForm", "\"しよう\""},
      {"IrregularInflector", "する", "causativeForm", "\"させる\""},
      {"IrregularInflector", "ある", "gerundNegativeForm", "\"なくて\""},
      {"IrregularInflector", "ある", "imperativePoliteForm", "\"ありなさい\""},
      // the forms the other verb classes have too
      {"IrregularInflector", "する", "desireForm", "\"したい\""},
      {"IrregularInflector", "する", "causativePassiveForm", "\"させられる\""},
      {"IrregularInflector", "する", "simultaneousActionForm", "\"しながら\""},
      {"IrregularInflector", "くる", "desireForm", "\"きたい\""},
      {"IrregularInflector", "くる", "causativePassiveForm", "\"こさせられる\""},
      {"IrregularInflector", "くる", "presentContinuousNegativeForm", "\"きていない\""},
      {"IrregularInflector", "ある", "desireForm", "nil"},
  });
  // The stemmer calls every function of the class but new: exactly these.
  velra_test::LuaOutcome names = evalLua(
      "local names = {}\n"
      "for k, v in pairs(require('IrregularInflector')) do\n"
      "  if type(v) == 'function' then names[#names + 1] = k end\n"
      "end\n"
      "table.sort(names); return #names, table.concat(names, ' ')");
  // The eight shared forms joined them, so that する and くる answer every form.
  EXPECT_EQ(names.value,
            "28, \"causativeForm causativePassiveForm desireForm difficultyOfActionForm "
            "easeOfActionForm excessiveActionForm formalConjunctiveForm gerundForm gerundNegativeForm "
            "imperativeForm imperativeNegativeForm imperativePoliteForm new passiveForm "
            "pastNegativePoliteForm pastPoliteForm pastPresumptiveForm pastSimpleForm pastSimpleNegativeForm "
            "presentContinuousNegativeForm presentNegativePoliteForm presentPolite presentPoliteForm "
            "presentPoliteNegative presentSimpleForm presentSimpleNegativeForm simultaneousActionForm "
            "volitionalSuggestiveForm\"");
}

// JMdict's special godan classes decide the forms that leave the row: the
// -aru honorifics take い before ます and as the imperative, the special
// う-verbs うて and うた; by written form or, for kana, by reading.
TEST_F(VerbClasses, SpecialGodanClassesByTheDictionary) {
  // Only some forms leave the row: いらっしゃる takes い in いらっしゃいます and いらっしゃい, yet keeps ら in いらっしゃらない
  // and れ in いらっしゃれば. 問う keeps う in 問うた but goes to い in 問います. 買う and 帰る have the same endings as
  // the special verbs and must stay ordinary, which shows that the ending alone does not decide.
  expectForms({
      {"GodanInflector", "いらっしゃる", "presentPoliteForm", "\"いらっしゃいます\""},
      {"GodanInflector", "いらっしゃる", "pastNegativePoliteForm", "\"いらっしゃいませんでした\""},
      {"GodanInflector", "いらっしゃる", "imperativeForm", "\"いらっしゃい\""},
      {"GodanInflector", "いらっしゃる", "presentSimpleNegativeForm", "\"いらっしゃらない\""},
      {"GodanInflector", "いらっしゃる", "conditionalForm", "\"いらっしゃれば\""},
      {"GodanInflector", "下さる", "imperativeForm", "\"下さい\""},
      {"GodanInflector", "くださる", "presentPoliteForm", "\"くださいます\""},
      {"GodanInflector", "為さる", "pastPoliteForm", "\"為さいました\""},
      {"GodanInflector", "問う", "pastSimpleForm", "\"問うた\""},
      {"GodanInflector", "問う", "conjunctiveForm", "\"問うて\""},
      {"GodanInflector", "問う", "accidentalForm", "\"問うちゃう\""},
      {"GodanInflector", "問う", "presentPoliteForm", "\"問います\""},
      {"GodanInflector", "請う", "pastSimpleForm", "\"請うた\""},
      {"GodanInflector", "乞う", "pastContinuousForm", "\"乞うていた\""},
      {"GodanInflector", "買う", "pastSimpleForm", "\"買った\""},
      {"GodanInflector", "帰る", "presentPoliteForm", "\"帰ります\""},
  });
  // The suffixes depend on the word's class: 問う gets うて where an ordinary う verb such as 買う gets
  // って. The special class and dictionaryConfirmed are separate answers: くださる has false here and
  // still gives くださいます above.
  expectCases({
      {"require('GodanInflector'):new('問う'):getSuffixes().conjunctiveForm", "\"うて\"", ""},
      {"require('GodanInflector'):new('問う').dictionaryConfirmed", "true", ""},
      // by reading only: the kana spelling has no written-form entry
      {"require('GodanInflector'):new('くださる').dictionaryConfirmed", "false", ""},
  });
}

// The dictionary may list ござる as an archaic yodan verb only; UniDic's
// ござい, the イ音便 that only the -aru honorifics have, puts it in their
// class. 参る and 帰る, which UniDic gives no such form, keep their row.
class VerbClassesRealData : public velra_test::RealGrammarLua {
 protected:
  // The list holds inflected spellings beside the dictionary forms. ござい is the one the decision
  // for ござる rests on; 参り and 帰り are the ordinary stems of the two verbs that must not change
  // class.
  VerbClassesRealData()
      : RealGrammarLua({"ござる", "御座る", "ござい", "ございます", "参る", "まいる", "参り", "帰る", "帰り"}) {}
};

// ござる has to take い before ます but keep ら in ござらない, so both sides of the class are checked.
TEST_F(VerbClassesRealData, AruHonorificsByUniDic) {
  // A test already marked as skipped ends here, before anything that needs the real data is
  // evaluated.
  if (IsSkipped()) return;
  expectForms({
      {"GodanInflector", "ござる", "presentPoliteForm", "\"ございます\""},
      {"GodanInflector", "ござる", "pastPoliteForm", "\"ございました\""},
      {"GodanInflector", "ござる", "presentSimpleNegativeForm", "\"ござらない\""},
      {"GodanInflector", "参る", "presentPoliteForm", "\"参ります\""},
      {"GodanInflector", "帰る", "presentPoliteForm", "\"帰ります\""},
  });
  // Grammar.createAnyInflector is given the word alone, with no class named, and has to arrive at
  // the same polite forms. politeForm returns an object, and toString turns it into the text
  // compared.
  expectCases({
      {"Grammar.createAnyInflector('ござる'):politeForm():toString()", "\"ございます\"", ""},
      {"Grammar.createAnyInflector('参る'):politeForm():toString()", "\"参ります\"", ""},
  });
}

// Both quotings of the u class, and a class only when every godan part of
// speech of the entries names it.
TEST_F(VerbClasses, SpecialGodanClassesNeedOneClass) {
  // Replaces three JmdictSearch lookups with small tables before the forms are asked for.
  // IDbyKanji and IDbyReading lead from a word to entry ids, and posByID from an id to its parts
  // of speech. The "or {}" gives an unlisted word an empty list, not nil. Entry 1 opens the quoted
  // u with a backquote and entry 2 with an apostrophe. The ASSERT stops the test if the chunk
  // fails, since the rows below would then run on other data.
  ASSERT_EQ(velra_test::evalLua(
                "local pos = { [1] = { \"Godan verb with `u' ending (special class)\", 'transitive verb' },\n"
                "  [2] = { \"Godan verb with 'u' ending (special class)\" },\n"
                "  [3] = { \"Godan verb with 'u' ending\" }, [4] = { 'noun (common) (futsuumeishi)' },\n"
                "  [5] = { 'Godan verb - -aru special class' } }\n"
                "local byKanji = { ['問う'] = { 1, 4 }, ['請う'] = { 2 }, ['なさる'] = {} }\n"
                "local byReading = { ['こう'] = { 2, 3 }, ['なさる'] = { 5, 4 } }\n"
                "JmdictSearch.IDbyKanji = function(_, w) return byKanji[w] or {} end\n"
                "JmdictSearch.IDbyReading = function(_, w) return byReading[w] or {} end\n"
                "JmdictSearch.posByID = function(_, id) return pos[id] end")
                .error,
            "");
  // 問う has entries 1 and 4; the noun has no godan part of speech and does not count, so the
  // special class holds. こう has entries 2 and 3, one special and one plain, so there is no single
  // class and the ordinary row gives こった. なさる finds nothing by written form and gets its class
  // from entry 5 by reading.
  expectForms({
      {"GodanInflector", "問う", "pastSimpleForm", "\"問うた\""},
      {"GodanInflector", "請う", "conjunctiveForm", "\"請うて\""},
      {"GodanInflector", "こう", "pastSimpleForm", "\"こった\""},
      {"GodanInflector", "なさる", "imperativeForm", "\"なさい\""},
  });
}

// A refused word comes back as two values, nil and a message, not as a raised error, so a caller
// must test the first value before it asks for a form.
TEST_F(VerbClasses, RefusalsAndErrors) {
  // nil, false and a missing argument count alike as no word. The irregular class takes くる in kana
  // but refuses the kanji spelling 来る.
  expectCases({
      {"require('IchidanInflector'):new(nil)", "nil, \"No input word provided.\"", ""},
      {"require('GodanInflector'):new(false)", "nil, \"No input word provided.\"", ""},
      {"require('IrregularInflector'):new()", "nil, \"No input word provided.\"", ""},
      {"require('IchidanInflector'):new('書く')", "nil, \"The provided verb is not an ichidan verb.\"", ""},
      {"require('GodanInflector'):new('静か')", "nil, \"The provided verb is not a godan verb.\"", ""},
      {"require('IrregularInflector'):new('来る')",
       "nil, \"The provided verb is not an irregular verb.\"", ""},
  });
  // The empty string is not treated as a missing word: new raises on it where nil and false are
  // refused quietly. Code that may pass an empty word therefore needs a check or a pcall.
  for (const char* module : {"IchidanInflector", "GodanInflector"}) {
    // Both modules fail on the same line below, so the trace tells which one it was.
    SCOPED_TRACE(module);
    velra_test::LuaOutcome got = velra_test::evalExpression(std::string("require('") + module + "'):new('')");
    EXPECT_NE(got.error.find("fewer than 1 characters"), std::string::npos) << got.error;
  }
}

// These tests are called on the class itself, so a word can be classified without building an
// inflector, and they answer with a plain true or false.
TEST_F(VerbClasses, DictionaryTests) {
  // The three irregular lists are separate: 死ぬ is accepted by new as irregular, yet isIrregularRi
  // is false for it. The last row compares two tables with ==, which in Lua means identity unless
  // a metamethod says otherwise: getSuffixes hands out one shared table, so a caller that writes
  // to it changes what the next caller sees.
  expectCases({
      {"require('IchidanInflector'):isIchidanInDictionary('食べる')", "true", ""},
      {"require('IchidanInflector'):isIchidanInDictionary('書く')", "false", ""},
      {"require('IchidanInflector'):isIrregularIchidan('然り')", "true", ""},
      {"require('IchidanInflector'):isIrregularNu('往ぬ')", "true", ""},
      {"require('IchidanInflector'):isIrregularRi('死ぬ')", "false", ""},
      {"require('GodanInflector'):isGodanInDictionary('書く')", "true", ""},
      {"require('GodanInflector'):isGodanInDictionary('食べる')", "false", ""},
      {"require('IchidanInflector'):getSuffixes() == require('IchidanInflector'):getSuffixes()",
       "true", ""},
  });
  // The entries are counted with pairs because the # operator measures only a sequence, not named
  // keys. Adding or removing a suffix means changing the expected 38.
  velra_test::LuaOutcome count = evalLua(
      "local n = 0; for _ in pairs(require('IchidanInflector'):getSuffixes()) do n = n + 1 end\n"
      "return n");
  EXPECT_EQ(count.value, "38");
}

// A posByID that raises: the ichidan test lets the error out of new; the
// godan test catches it and leaves dictionaryConfirmed false.
TEST_F(VerbClasses, DictionaryErrorsPropagateForIchidanOnly) {
  // Later checks mean nothing unless the failing lookup is in place, hence ASSERT and not EXPECT.
  ASSERT_EQ(velra_test::evalLua("JmdictSearch.posByID = function() error('corpus gone') end").error, "");
  velra_test::LuaOutcome ichidan = velra_test::evalExpression("require('IchidanInflector'):new('食べる')");
  // Lua puts a source position in front of an error string, so the test looks for the text inside
  // the message and does not compare the whole.
  EXPECT_NE(ichidan.error.find("corpus gone"), std::string::npos) << ichidan.error;
  // With the lookup failing, the godan class still conjugates: the ending く is enough to get 書いた,
  // and only the confirmation is lost.
  expectCases({
      {"require('GodanInflector'):new('書く').dictionaryConfirmed", "false", ""},
      {"require('GodanInflector'):new('書く'):pastSimpleForm()", "\"書いた\"", ""},
  });
}

// The directory fields must be the very tables that require returns, not copies, so that a method
// changed on a class is seen through Inflector as well.
TEST_F(VerbClasses, InflectorDirectoryAndDescriptions) {
  // The word is put into an English template, and with imperativeForm its first letter is raised:
  // sit gives Sit!, while 食べる passes through unchanged. An unknown form gives an empty string, not
  // nil. 100% and %1 must come out literally; in a Lua gsub replacement string the percent sign is
  // special, so a word used there without escaping would raise an error or be altered.
  expectCases({
      {"require('Inflector') == Inflector", "true", ""},
      {"Inflector.ichidan == IchidanInflector and Inflector.godan == GodanInflector", "true", ""},
      {"Inflector.irregular == IrregularInflector", "true", ""},
      {"Inflector.adji == require('IAdjectiveInflector')", "true", ""},
      {"Inflector.adjna == require('NaAdjectiveInflector')", "true", ""},
      {"Inflector:getInflectionDescription('pastSimpleForm', 'walk')", "\"I walked.\"", ""},
      {"Inflector:getInflectionDescription('imperativeForm', 'sit')", "\"Sit!\"", ""},
      {"Inflector:getInflectionDescription('imperativePoliteForm', 'sit')", "\"Please, Sit!\"", ""},
      {"Inflector:getInflectionDescription('presentPoliteForm', 'go')",
       "\"I go./I don't go.\"", ""},
      {"Inflector:getInflectionDescription('imperativeForm', '食べる')", "\"食べる!\"", ""},
      {"Inflector:getInflectionDescription('noSuchForm', 'walk')", "\"\"", ""},
      {"Inflector:getInflectionDescription('pastSimpleForm', '100%')", "\"I 100%ed.\"", ""},
      {"Inflector:getInflectionDescription('imperativeForm', '%1')", "\"%1!\"", ""},
  });
  // An unknown form gives an empty string, so counting the non-empty answers shows whether a
  // description exists for the names listed. The list has 32 names, and the count must match; one
  // lost or renamed description gives 31.
  velra_test::LuaOutcome count = evalLua(
      "local n = 0\n"
      "for _, f in ipairs({'causativeForm','causativePassiveForm','desireForm',"
      "'difficultyOfActionForm','easeOfActionForm','excessiveActionForm','formalConjunctiveForm',"
      "'gerundForm','gerundFormNegative','imperativeForm','imperativeNegativeForm',"
      "'imperativePoliteForm','passiveForm','pastNegativePoliteForm','pastPoliteForm',"
      "'pastPresumptiveForm','pastSimpleForm','pastSimpleNegativeForm','potentialForm',"
      "'presentContinuousNegativeForm','presentNegativePoliteForm','presentPoliteForm',"
      "'presentSimpleForm','presentSimpleNegativeForm','simultaneousActionForm',"
      "'volitionalSuggestiveForm','volitionalSuggestiveNegativeForm','preparednessForm',"
      "'completedAndRemainsForm','attemptForm','emphatizedCompletedForm','accidentalForm'}) do\n"
      "  if Inflector:getInflectionDescription(f, 'x') ~= '' then n = n + 1 end\n"
      "end\nreturn n");
  EXPECT_EQ(count.value, "32");
}

// The two functions are globals and take an inflector object, not a word.
TEST_F(VerbClasses, NominalizationGlobals) {
  // The first row requires the module before it uses the global names; the second has no require
  // of its own and relies on them being there already.
  expectCases({
      {"(require('IchidanInflector') and nominalizationForm(IchidanInflector:new('食べる')))",
       "\"食べの\"", ""},
      {"nominalizationForm2(IchidanInflector:new('食べる'))", "\"食べこと\"", ""},
  });
}

}  // namespace
