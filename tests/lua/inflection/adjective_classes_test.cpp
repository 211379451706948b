// The i-adjective, na-adjective, dispatcher, copula and adverb classes in the
// shared Lua state, over real JMdict entries.
#include <gtest/gtest.h>

#include <string>

#include "support/grammar_lua.h"
#include "support/real_grammar_corpus.h"

namespace {

using velra_test::expectCases;
using velra_test::expectForms;

// Checks the forms that the adjective, copula and adverb inflectors build, and the words they
// refuse. Most tests are tables of rows run in the shared Lua state: a row names a class, a word
// and a method, or gives a whole expression, and the expected value is written as a Lua literal
// with its quotes. The fixtures differ in the dictionary behind the classes, since a word's listed
// part of speech decides which class takes it. Rows run in order, and some read state that earlier
// rows left.
class AdjectiveClasses : public velra_test::GrammarLua {};

// いい changes its stem to よ before an ending that replaces い, as in よくない and よかった, but keeps its
// spelling where です is only added, as in いいです.
TEST_F(AdjectiveClasses, IAdjectiveForms) {
  expectForms({
      {"IAdjectiveInflector", "高い", "presentSimpleForm", "\"高い\""},
      {"IAdjectiveInflector", "高い", "presentPoliteForm", "\"高いです\""},
      {"IAdjectiveInflector", "高い", "pastSimpleForm", "\"高かった\""},
      {"IAdjectiveInflector", "高い", "pastPoliteForm", "\"高かったです\""},
      {"IAdjectiveInflector", "高い", "presentSimpleNegativeForm", "\"高くない\""},
      {"IAdjectiveInflector", "高い", "presentSimpleNegativeForm2", "\"高くないです\""},
      {"IAdjectiveInflector", "高い", "presentNegativePoliteForm", "\"高くありません\""},
      {"IAdjectiveInflector", "高い", "pastSimpleNegativeForm", "\"高くなかった\""},
      {"IAdjectiveInflector", "高い", "pastNegativePoliteForm", "\"高くなかったです\""},
      {"IAdjectiveInflector", "高い", "pastNegativePoliteForm2", "\"高くありませんでした\""},
      {"IAdjectiveInflector", "高い", "gerundForm", "\"高くて\""},
      {"IAdjectiveInflector", "高い", "conjunctiveForm", "\"高くて\""},
      {"IAdjectiveInflector", "高い", "adverbialForm", "\"高く\""},
      {"IAdjectiveInflector", "いい", "presentSimpleNegativeForm", "\"よくない\""},
      {"IAdjectiveInflector", "いい", "pastSimpleForm", "\"よかった\""},
      {"IAdjectiveInflector", "いい", "gerundForm", "\"よくて\""},
      {"IAdjectiveInflector", "いい", "presentPoliteForm", "\"いいです\""},
      {"AdjectiveInflector", "高い", "pastSimpleForm", "\"高かった\""},
  });
}

// The numbered variants don't line up between the two classes. For the polite past negative, the
// i-adjective's first form ends in なかったです and its second in ありませんでした; the na-adjective has them
// the other way round.
TEST_F(AdjectiveClasses, NaAdjectiveFormsAndTheDispatcher) {
  expectForms({
      {"AdjectiveInflector", "綺麗", "presentSimpleForm", "\"綺麗だ\""},
      {"AdjectiveInflector", "綺麗", "presentSimpleNegativeForm", "\"綺麗ではない\""},
      {"AdjectiveInflector", "綺麗", "gerundForm", "\"綺麗で\""},
      {"NaAdjectiveInflector", "静か", "presentPoliteForm", "\"静かです\""},
      {"NaAdjectiveInflector", "静か", "pastSimpleForm", "\"静かだった\""},
      {"NaAdjectiveInflector", "静か", "pastPoliteForm", "\"静かでした\""},
      {"NaAdjectiveInflector", "静か", "presentSimpleNegativeForm2", "\"静かではないです\""},
      {"NaAdjectiveInflector", "静か", "presentNegativePoliteForm", "\"静かではありません\""},
      {"NaAdjectiveInflector", "静か", "pastSimpleNegativeForm", "\"静かではなかった\""},
      {"NaAdjectiveInflector", "静か", "pastNegativePoliteForm", "\"静かではありませんでした\""},
      {"NaAdjectiveInflector", "静か", "pastNegativePoliteForm2", "\"静かではなかったです\""},
      {"NaAdjectiveInflector", "静か", "conjunctiveForm", "\"静かで\""},
  });
  // The dispatcher returns an object of the concrete class, not one of its own, so a caller can
  // tell the kind of adjective by the metatable. Na-adjectives have no adverbialForm method at
  // all, so a script must test for it before calling.
  expectCases({
      {"require('NaAdjectiveInflector').adverbialForm", "nil", ""},
      {"getmetatable(require('AdjectiveInflector'):new('綺麗')) == require('NaAdjectiveInflector')",
       "true", ""},
      {"getmetatable(require('AdjectiveInflector'):new('高い')) == require('IAdjectiveInflector')",
       "true", ""},
  });
}

// An adjective written in kana is found by its reading.
TEST_F(AdjectiveClasses, KanaSpellingsByReading) {
  // The ending alone can't choose the class: きれい ends in い like よい, yet takes だった, not かった.
  expectForms({
      {"IAdjectiveInflector", "よい", "pastSimpleForm", "\"よかった\""},
      {"IAdjectiveInflector", "たかい", "presentSimpleNegativeForm", "\"たかくない\""},
      {"AdjectiveInflector", "よい", "adverbialForm", "\"よく\""},
      {"AdjectiveInflector", "きれい", "pastSimpleForm", "\"きれいだった\""},
      {"NaAdjectiveInflector", "しずか", "presentSimpleNegativeForm", "\"しずかではない\""},
  });
  // A refusal by new is two return values, nil and a message, not a raised error, so the error
  // column stays empty. For a word that is neither kind, the dispatcher gives the na-adjective
  // message.
  expectCases({
      {"Grammar.createAdjectiveInflector():plainForm('きれい'):presentNegative():toString()",
       "\"きれいではない\"", ""},
      {"getmetatable(require('AdjectiveInflector'):new('きれい')) == require('NaAdjectiveInflector')",
       "true", ""},
      {"require('IAdjectiveInflector'):new('きれい')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"require('AdjectiveInflector'):new('ねこ')",
       "nil, \"The provided word is not a keiyodoshi adjective.\"", ""},
  });
}

class AdjectiveClassesRealData : public velra_test::RealGrammarLua {
 protected:
  // The base class gets every word that the test below asks about. A new row there needs its word
  // here too, and ねこ is listed for the refusal at the end.
  AdjectiveClassesRealData()
      : RealGrammarLua({"よい", "いい", "きれい", "かわいい", "おいしい", "うれしい", "すごい", "しずか", "げんき",
                        "高い", "綺麗", "ねこ"}) {}
};

// Common adjectives in kana through the Grammar table, as a script asks.
TEST_F(AdjectiveClassesRealData, KanaSpellingsByReading) {
  struct Case {
    const char* word;
    const char* method;
    const char* form;
  } cases[] = {
      {"よい", "pastPlain", "\"よかった\""},
      {"よい", "presentNegative", "\"よくない\""},
      {"いい", "pastPlain", "\"よかった\""},
      {"きれい", "presentNegative", "\"きれいではない\""},
      {"きれい", "pastPlain", "\"きれいだった\""},
      {"かわいい", "pastPlain", "\"かわいかった\""},
      {"おいしい", "presentNegative", "\"おいしくない\""},
      {"うれしい", "conjunctive", "\"うれしくて\""},
      {"すごい", "pastNegative", "\"すごくなかった\""},
      {"しずか", "politeForm", "\"しずかです\""},
      {"げんき", "pastNegative", "\"げんきではなかった\""},
      {"高い", "pastPlain", "\"高かった\""},
      {"綺麗", "presentNegative", "\"綺麗ではない\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.method);
    const velra_test::LuaOutcome got = velra_test::evalLua(
        std::string("return Grammar.createAdjectiveInflector():plainForm('") + c.word + "'):" + c.method +
        "():toString()");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.value, c.form);
  }
  // Unlike new, plainForm raises an error for a word that is no adjective, so a chained call stops
  // here instead of going on with nil.
  EXPECT_NE(velra_test::evalExpression("Grammar.createAdjectiveInflector():plainForm('ねこ')").error, "");
}

// だ and です share their forms except the volitional, だろう against でしょう. The method sets the
// politeness, not the input: です gives だ as its plain present, and だ gives ではありませんでした. An adverb
// comes back unchanged, even when empty.
TEST_F(AdjectiveClasses, CopulaAndAdverb) {
  expectForms({
      {"CopulaInflector", "だ", "volitionalSuggestiveForm", "\"だろう\""},
      {"CopulaInflector", "です", "volitionalSuggestiveForm", "\"でしょう\""},
      {"CopulaInflector", "だ", "presentSimpleNegativeForm", "\"ではない\""},
      {"CopulaInflector", "です", "presentSimpleNegativeForm", "\"ではない\""},
      {"CopulaInflector", "です", "presentSimpleNegativeCasualForm", "\"じゃない\""},
      {"CopulaInflector", "だ", "pastSimpleNegativeCasualForm", "\"じゃなかった\""},
      {"CopulaInflector", "だ", "pastNegativePoliteForm", "\"ではありませんでした\""},
      {"CopulaInflector", "だ", "conditionalForm", "\"なら\""},
      {"CopulaInflector", "です", "presentSimpleForm", "\"だ\""},
      {"AdverbInflector", "ゆっくり", "presentSimpleForm", "\"ゆっくり\""},
      {"AdverbInflector", "", "presentSimpleForm", "\"\""},
  });
  expectCases({
      {"require('CopulaInflector') == CopulaInflector", "true", ""},
      {"require('AdverbInflector') == AdverbInflector", "true", ""},
      {"require('CopulaInflector'):new('です').polite", "true", ""},
      {"require('CopulaInflector'):new('だ').polite", "false", ""},
  });
}

TEST_F(AdjectiveClasses, Refusals) {
  // 食べたい inflects like an i-adjective but is a form of a verb, so the class refuses it.
  expectCases({
      {"require('IAdjectiveInflector'):new(nil)", "nil, \"No input word provided.\"", ""},
      {"require('NaAdjectiveInflector'):new(nil)", "nil, \"No input word provided.\"", ""},
      {"require('AdjectiveInflector'):new(nil)", "nil, \"No input word provided.\"", ""},
      {"require('AdverbInflector'):new(nil)", "nil, \"No input word provided.\"", ""},
      {"require('IAdjectiveInflector'):new('綺麗')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"require('IAdjectiveInflector'):new('食べたい')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"require('NaAdjectiveInflector'):new('書く')",
       "nil, \"The provided word is not a keiyodoshi adjective.\"", ""},
      {"require('AdjectiveInflector'):new('書く')",
       "nil, \"The provided word is not a keiyodoshi adjective.\"", ""},
      {"require('CopulaInflector'):new('である')", "nil, \"The copula inflector accepts だ or です.\"", ""},
      {"require('CopulaInflector'):new(nil)", "nil, \"The copula inflector accepts だ or です.\"", ""},
  });
  // A single character is a harder failure than a wrong word: it raises an error instead of
  // returning nil and a message, also through the dispatcher.
  for (const char* expression : {"require('IAdjectiveInflector'):new('い')",
                                 "require('AdjectiveInflector'):new('い')"}) {
    SCOPED_TRACE(expression);
    EXPECT_NE(velra_test::evalExpression(expression).error.find("fewer than 2 characters"),
              std::string::npos);
  }
}

// えい is refused before the dictionary is asked; a missing part of speech
// counts as yes.
TEST_F(AdjectiveClasses, DictionaryTestRules) {
  // The wrapper counts kanji lookups and passes them on, so the answers stay the same. The counter
  // is a global because later rows read it from separate chunks.
  ASSERT_EQ(velra_test::evalLua("_asked = 0\n"
                                "local ids = JmdictSearch.IDbyKanji\n"
                                "JmdictSearch.IDbyKanji = function(...) _asked = _asked + 1; return ids(...) end")
                .error,
            "");
  // きれい ends in れい, so it is looked up and the count becomes 1. ええい ends in えい and is refused by
  // spelling, so the count must still be 1. The order of the rows matters.
  expectCases({
      {"require('IAdjectiveInflector'):new('きれい')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"_asked", "1", ""},
      {"require('IAdjectiveInflector'):new('ええい')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"_asked", "1", ""},
  });
  // Every word now has two entries: id 1 is a noun, which fits neither class, and id 2 has no part
  // of speech. That one gap is enough for both classes to accept: あおい loses its い to give the stem
  // あお, while しずか is its own stem.
  ASSERT_EQ(velra_test::evalLua("JmdictSearch.IDbyKanji = function() return {1, 2} end\n"
                                "JmdictSearch.posByID = function(_, id) if id == 2 then return nil end return {'noun (common) (futsuumeishi)'} end")
                .error,
            "");
  expectCases({
      {"require('IAdjectiveInflector'):new('あおい').bareStem", "\"あお\"", ""},
      {"require('NaAdjectiveInflector'):new('しずか').bareStem", "\"しずか\"", ""},
  });
}

class AdjectivesWithoutDictionary : public velra_test::GrammarLua {
 protected:
  AdjectivesWithoutDictionary() : GrammarLua({false, false}) {}
};

// Without entries the i-adjective class refuses even 高い, and only the irregular いい passes. The
// verb classes are more lenient: 食べる still inflects, and 書く still makes a godan object, marked as
// not confirmed so that callers can tell.
TEST_F(AdjectivesWithoutDictionary, OnlyIiIsKnown) {
  expectCases({
      {"require('IAdjectiveInflector'):new('高い')",
       "nil, \"The provided word is not a keiyoushi adjective.\"", ""},
      {"require('IAdjectiveInflector'):new('いい'):pastSimpleForm()", "\"よかった\"", ""},
      {"require('IchidanInflector'):new('食べる'):pastSimpleForm()", "\"食べた\"", ""},
      {"require('IchidanInflector'):new('書く')", "nil, \"The provided verb is not an ichidan verb.\"", ""},
      {"require('GodanInflector'):new('書く').dictionaryConfirmed", "false", ""},
  });
}

}  // namespace
