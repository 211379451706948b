// The conjugation table and conjugation detection of the word analyzer, on
// the real rule modules over real JMdict entries and real UniDic rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "grammar/stemmer.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "support/grammar_lua.h"
#include "support/lua_helpers.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using Grammar::WordAnalyzer;
using Impl = WordAnalyzer::Impl;
using testing::Contains;
using testing::HasSubstr;

// Checks how the analyzer names the conjugation of a word and lists the forms of its base.
// Detection first uses the stemmer's evidence, either direct matches or rule chains, and otherwise
// generates the base's forms and compares them with the word. The table comes from the same
// inflector and goes into the same result, so one call to applyConjugationDetection fills both.
// Some tests replace a Lua module by a small one of their own to reach cases that real words do
// not give; such a module has to be defined before the code under test loads it.
class Conjugation : public velra_test::GrammarLua {
 protected:
  Impl impl() const { return Impl(Search::DictSearch::sharedInstance()); }
};

// Joins the labels or the forms with single spaces, and gives an empty string for an empty table.
// Labels contain spaces themselves, so the joined text fixes their order and wording but not where
// one entry ends.
std::string table(const std::vector<Grammar::ConjugationTableEntry>& entries, bool labels) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : " ") + (labels ? e.form : e.conjugation);
  return out;
}

// Rows are kept by label and not by form, so equal forms stay: 食べられる appears as potential and as
// passive, and 綺麗で as te-form and as adverbial. Nouns, adverbs and an empty base give no rows, the
// last even with a verb's part of speech.
TEST_F(Conjugation, TablesByPartOfSpeech) {
  const Impl analysis = impl();
  struct Case {
    const char* base;
    const char* pos;
    const char* labels;
    const char* forms;
  } cases[] = {
      {"食べる", "Ichidan verb",
       "dictionary form plain past plain negative past negative polite present te-form potential passive causative",
       "食べる 食べた 食べない 食べなかった 食べます 食べて 食べられる 食べられる 食べさせる"},
      {"帰る", "Godan verb", nullptr, "帰る 帰った 帰らない 帰らなかった 帰ります 帰って 帰れる 帰られる 帰らせる"},
      {"する", "Irregular verb", nullptr, "する した しない しなかった します して できる される させる"},
      {"勉強する", "Irregular verb", nullptr,
       "勉強する 勉強した 勉強しない 勉強しなかった 勉強します 勉強して 勉強できる 勉強される 勉強させる"},
      {"来る", "Irregular verb", nullptr, "来る 来た 来ない 来なかった 来ます 来て 来られる 来られる 来させる"},
      {"ある", "Godan verb", nullptr, "ある あった ない なかった あります あって あられる あらせる"},
      {"綺麗", "Na-adjective", "present past negative past negative polite present te-form adverbial",
       "綺麗 綺麗だった 綺麗ではない 綺麗ではなかった 綺麗です 綺麗で 綺麗で"},
      {"高い", "I-adjective", "present past negative past negative te-form adverbial",
       "高い 高かった 高くない 高くなかった 高くて 高く"},
      {"猫", "Noun", "", ""},
      {"ゆっくり", "Adverb", "", ""},
      {"", "Ichidan verb", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const auto entries = analysis.generateConjugationTable(c.base, c.pos);
    // A null label list means that the row checks the forms only; the verb labels are spelled out
    // once, for 食べる.
    if (c.labels) {
      EXPECT_EQ(table(entries, true), c.labels);
    }
    EXPECT_EQ(table(entries, false), c.forms);
  }
}

// When the adjective rules refuse the word, the table still holds the base itself as its one row.
// A verb without an inflector gets no row at all, as the test with 静か shows.
TEST_F(Conjugation, ARefusedIAdjectiveHasOnlyItsDictionaryForm) {
  const auto entries = impl().generateConjugationTable("あおい", "I-adjective");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].form, "present");
  EXPECT_EQ(entries[0].conjugation, "あおい");
}

TEST_F(Conjugation, AFailingPassiveLosesItsRowOnly) {
  // The replacement has the methods the table calls, and only passiveForm raises an error. The
  // other forms are the word plus the method's name, so no real rule takes part.
  velra_test::definePreloadModule("IchidanInflector", R"(
    local C = {}; C.__index = C
    function C:new(w) return setmetatable({ w = w }, C) end
    for _, m in ipairs({ 'pastSimpleForm', 'presentSimpleNegativeForm', 'pastSimpleNegativeForm',
                         'presentPoliteForm', 'conjunctiveForm', 'potentialForm', 'causativeForm' }) do
      C[m] = function(self) return self.w .. '-' .. m end
    end
    function C:passiveForm() error('no passive') end
    return C)");
  const auto entries = impl().generateConjugationTable("食べる", "Ichidan verb");
  // The causative, which comes after the failing passive, is still listed: the error drops one row
  // and does not end the loop over the forms.
  EXPECT_EQ(table(entries, true),
            "dictionary form plain past plain negative past negative polite present te-form potential causative");
}

// The bare part of speech "Verb" names no class, so the choice is left to AnyInflector, which
// finds none for 静か. The table is then empty and both steps log the fact; nothing is thrown.
TEST_F(Conjugation, NoVerbInflectorLogsTheWarning) {
  tinylog::Capture capture;
  EXPECT_TRUE(impl().generateConjugationTable("静か", "Verb").empty());
  EXPECT_TRUE(capture.contains("WordAnalyzer::createInflectorForPos - AnyInflector returned null for '静か'\n"));
  EXPECT_TRUE(capture.contains("WordAnalyzer::generateConjugationTable - no inflector for verb '静か'\n"));
}

// "plain past negative" loses its "plain" for verbs and adjectives alike, but "plain past" and
// "plain negative" are shortened for adjectives only. That is why a verb's table reads "plain
// negative past negative" and an adjective's "negative past negative".
TEST(ConjugationLabels, Relabel) {
  struct Case {
    const char* label;
    bool adjective;
    const char* shown;
  } cases[] = {
      {"plain past negative", false, "past negative"}, {"plain past negative", true, "past negative"},
      {"plain past", false, "plain past"},             {"plain past", true, "past"},
      {"dictionary form", true, "present"},            {"dictionary form", false, "dictionary form"},
      {"plain negative", true, "negative"},            {"te-form", true, "te-form"},
  };
  for (const Case& c : cases) EXPECT_EQ(Impl::relabelFormForDisplay(c.label, c.adjective), c.shown) << c.label;
}

// Sets just the base and the part of speech, which detection takes as given. The other fields keep
// their defaults, so whatever a test finds in them later was put there by the call under test.
Grammar::WordAnalysisResult resultFor(const char* base, const char* pos) {
  Grammar::WordAnalysisResult result;
  result.dictionary_form = base;
  result.pos = pos;
  return result;
}

// A form with two readings reports both: 食べられる matches the potential and the passive of 食べる, and
// the two labels are joined by " / " in one form_type. Tense, polarity and formality stay single
// values.
TEST_F(Conjugation, DetectionFromTheStemmersEvidence) {
  const Impl analysis = impl();
  struct Case {
    const char* word;
    const char* base;
    const char* pos;
    const char* info;  // tense/polarity/formality/form_type
  } cases[] = {
      {"食べた", "食べる", "Ichidan verb", "past/positive/plain/plain past"},
      {"帰った", "帰る", "Godan verb", "past/positive/plain/plain past"},
      {"した", "する", "Irregular verb", "past/positive/plain/plain past"},
      {"食べられる", "食べる", "Ichidan verb",
       "present/positive/plain/potential (～られる/～える) / passive (～られる/～れる)"},
      {"食べませんでした", "食べる", "Ichidan verb", "past/negative/polite/polite past negative"},
      // generation: the i-adjective rows
      {"高かった", "高い", "I-adjective", "past/positive/plain/plain past"},
      // the dictionary form itself
      {"帰る", "帰る", "Godan verb", "present/positive/plain/dictionary form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Grammar::Stemmer stemmer(c.word);
    Grammar::WordAnalysisResult result = resultFor(c.base, c.pos);
    analysis.applyConjugationDetection(stemmer, c.word, result);
    ASSERT_TRUE(result.conjugation.has_value());
    const auto& i = *result.conjugation;
    EXPECT_EQ(i.tense + "/" + i.polarity + "/" + i.formality + "/" + i.form_type, c.info);
    // A recognised form adds no note, so the field stays as empty as resultFor left it.
    EXPECT_EQ(result.note, "");
    EXPECT_FALSE(result.conjugation_table.empty());
  }
}

// Detection by generation and the table of one result share one inflector
// (each asks the dictionary) and the rows they have in common; the table is
// the one the base and part of speech give alone.
TEST_F(Conjugation, DetectionAndTableMakeOneInflector) {
  const Impl analysis = impl();
  struct Case {
    const char* word;
    const char* base;
    const char* pos;
    const char* made;  // the log line of the inflector's making
    const char* form_type;
  } cases[] = {
      {"帰る", "帰る", "Godan verb", "creating inflector for '帰る' (Godan verb)", "dictionary form"},
      {"高かった", "高い", "I-adjective", "creating inflector for '高い' (i-adjective)", "plain past"},
      {"綺麗だった", "綺麗", "Na-adjective", "creating inflector for '綺麗' (Na-adjective)", "plain past"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Grammar::Stemmer stemmer(c.word);
    Grammar::WordAnalysisResult result = resultFor(c.base, c.pos);
    // Built before the capture starts, so that the log line of its own inflector is not counted
    // below. If detection and the table each made an inflector, the count would be 2.
    const auto alone = analysis.generateConjugationTable(c.base, c.pos);
    tinylog::Capture capture;
    analysis.applyConjugationDetection(stemmer, c.word, result);
    const auto texts = capture.texts(tinylog::debug);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(c.made) != std::string::npos; }),
              1);
    ASSERT_TRUE(result.conjugation.has_value());
    // Detection keeps the rule's own label where the table shows the shortened one: 高かった is
    // reported as "plain past", while its row in the table is labelled "past".
    EXPECT_EQ(result.conjugation->form_type, c.form_type);
    EXPECT_EQ(table(result.conjugation_table, true), table(alone, true));
    EXPECT_EQ(table(result.conjugation_table, false), table(alone, false));
  }
}

TEST_F(Conjugation, TheIAdjectiveFallbackAndTheNounWarning) {
  const Impl analysis = impl();
  tinylog::Capture capture;
  EXPECT_TRUE(analysis.detectConjugation("高かった", "高い", "I-adjective").has_value());
  EXPECT_TRUE(capture.contains("WordAnalyzer::detectConjugation - matched i-adjective fallback form 'plain past'\n"));
  // A noun has no forms to compare with, so even a word equal to its base gives no conjugation.
  // The caller has to treat the missing value as normal.
  EXPECT_FALSE(analysis.detectConjugation("猫", "猫", "Noun").has_value());
  EXPECT_TRUE(capture.contains("WordAnalyzer::detectConjugation - no inflector available for '猫' (Noun)\n"));
}

// The old conjugation is dropped before detection, so a failure cannot leave a stale one behind.
// The old note is kept, and the new sentence is added after "; ".
TEST_F(Conjugation, NoteOnlyForAWordThatDiffersAndEarlierValuesCleared) {
  const Impl analysis = impl();
  Grammar::Stemmer stemmer("ねこねこ");
  Grammar::WordAnalysisResult differs = resultFor("猫", "Noun");
  differs.note = "Validated via JMdict";
  differs.conjugation = Grammar::ConjugationInfo{"past", "positive", "plain", "x"};
  tinylog::Capture capture;
  analysis.applyConjugationDetection(stemmer, "ねこねこ", differs);
  EXPECT_FALSE(differs.conjugation.has_value());
  EXPECT_EQ(differs.note, "Validated via JMdict; This conjugation form could not be identified");
  EXPECT_TRUE(capture.contains("WordAnalyzer::analyze - unrecognized conjugation for 'ねこねこ' (base '猫')\n"));
  EXPECT_TRUE(differs.conjugation_table.empty());
  // Nothing is detected here either, but the word equals its base, so there is no unexplained form
  // to report and the note stays empty.
  Grammar::Stemmer same("猫");
  Grammar::WordAnalysisResult equal = resultFor("猫", "Noun");
  analysis.applyConjugationDetection(same, "猫", equal);
  EXPECT_EQ(equal.note, "");
}

// A Stemmer of the test's own, whose details decide.
TEST_F(Conjugation, LabelsAndChainsFromCraftedEvidence) {
  // The real InflectionForms module is still used for the labels; only the matches are made up.
  // Base x has direct ichidan matches, y has one chain with empty tense, polarity and formality,
  // and z has two chains of different classes.
  velra_test::definePreloadModule("Stemmer", R"(
    return {
      inflectionForms = function() return require('InflectionForms') end,
      getBestPlainForm = function() return nil end,
      getPlainForms = function(w)
        return { ichidan = { 'x' }, all = { 'x' }, details = {
          ichidan = { { base = 'x', matches = { 'unknownForm', 'gerundNegativeForm', 'gerundForm', 'conjunctiveForm' } } },
          chains = { { base = 'y', matches = { 'first', 'second', 'third' }, ids = {}, tense = '', polarity = '',
                       formality = '' },
                     { base = 'z', classes = { 'v1', 'v5' }, matches = { 'prohibitive' }, polarity = 'negative' },
                     { base = 'z', classes = { 'adj-na' }, matches = { 'attributive' } } } } }
      end,
    })");
  const Impl analysis = impl();
  Grammar::Stemmer stemmer("word");
  const auto fromStemmer = analysis.conjugationFromStemmer(stemmer, "x", "Ichidan verb");
  ASSERT_TRUE(fromStemmer.has_value());
  // The unknown method name is skipped, and the label comes from gerundNegativeForm, not from the
  // two te-form methods listed after it. The polarity follows that choice.
  EXPECT_EQ(fromStemmer->form_type, "negative te-form (～なくて)");
  EXPECT_EQ(fromStemmer->polarity, "negative");
  // The evidence for x is filed under ichidan, so asking for it as an i-adjective finds nothing.
  EXPECT_FALSE(analysis.conjugationFromStemmer(stemmer, "x", "I-adjective").has_value());
  const auto fromChains = analysis.conjugationFromChains(stemmer, "y");
  ASSERT_TRUE(fromChains.has_value());
  // The chain's steps are joined in reverse order: first, second, third becomes "third + second +
  // first". The empty fields of the chain are filled with present, positive and plain.
  EXPECT_EQ(fromChains->form_type, "third + second + first");
  EXPECT_EQ(fromChains->tense + fromChains->polarity + fromChains->formality, "presentpositiveplain");
  // Of two chains to one base, the one whose class agrees with the part of speech.
  struct ChainCase {
    const char* pos;
    const char* formType;
  } chainCases[] = {
      {"Na-adjective", "attributive"}, {"Godan verb", "prohibitive"}, {"Verb", "prohibitive"},
      {"Noun", "prohibitive"},         {"", "prohibitive"},
  };
  // A part of speech that agrees with neither chain still gets an answer: for "Noun" and for the
  // empty string the first chain is taken. Only "Na-adjective" reaches the second one, through its
  // class adj-na.
  for (const ChainCase& c : chainCases) {
    const auto found = analysis.conjugationFromChains(stemmer, "z", c.pos);
    ASSERT_TRUE(found.has_value()) << c.pos;
    EXPECT_EQ(found->form_type, c.formType) << c.pos;
  }
  // The calls above have built the index of form names once, and the further call below must reuse
  // it, so the count stays at 1.
  EXPECT_EQ(velra_test::timedCalls("buildFormsIndex"), 1u);
  analysis.conjugationFromStemmer(stemmer, "x", "Verb");
  EXPECT_EQ(velra_test::timedCalls("buildFormsIndex"), 1u);
}

// An error while the index is built reaches the caller and must not leave the index marked as
// ready. The same analyzer and stemmer are used for the second try, which shows that the failure
// is not remembered.
TEST_F(Conjugation, AFailedIndexBuildIsTriedAgain) {
  velra_test::definePreloadModule("Stemmer", R"(
    return { inflectionForms = function() error('not ready') end,
             getPlainForms = function() return {} end, getBestPlainForm = function() return nil end })");
  const Impl analysis = impl();
  Grammar::Stemmer stemmer("word");
  EXPECT_THROW(analysis.conjugationFromStemmer(stemmer, "x", "Ichidan verb"), LuaScripting::LuaException);
  velra_test::definePreloadModule("Stemmer", R"(
    return { inflectionForms = function() return require('InflectionForms') end,
             getPlainForms = function() return {} end, getBestPlainForm = function() return nil end })");
  // Lua's require returns the module kept in package.loaded, so the new definition would have no
  // effect until that entry is removed.
  ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
  EXPECT_FALSE(analysis.conjugationFromStemmer(stemmer, "x", "Ichidan verb").has_value());
  // The failed attempt counts as well, so 2 means one failure and one success. The empty result
  // just above comes from a stemmer without plain forms, not from a missing index.
  EXPECT_EQ(velra_test::timedCalls("buildFormsIndex"), 2u);
}

}  // namespace
