// The Morph table over the shared front door's UniDic, on a main corpus of
// real rows of Debian's UniDic lexicon.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <set>
#include <string>

#include "corpus/corpus_tables.h"
#include "settings/paths.h"
#include "support/lua_eval.h"
#include "support/lua_helpers.h"
#include "support/real_grammar_corpus.h"
#include "support/settings_env.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace {

void writeMainCorpus(const std::set<std::string>& surfaces) {
  SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(createTableSql(Table::UniDic, false));
  velra_test::loadUniDicLexicon(db, surfaces);
}

// A Stemmer module of the test's own: a best plain form for 食べた and
// たべた, nil for every other word; it lists the words it was asked.
constexpr char kTestStemmer[] = R"(
  stemmerAsked = {}
  local Stemmer = {}
  function Stemmer.getBestPlainForm(word)
    stemmerAsked[#stemmerAsked + 1] = word
    if word == "食べた" then return "食べる" end
    if word == "たべた" then return "たべる" end
    return nil
  end
  return Stemmer)";

TEST(MorphTable, LemmaGivesTheCheapestEntrysLemma) {
  velra_test::SettingsEnv env;
  writeMainCorpus({"する", "来る", "が", "食べる", "いる"});
  velra_test::definePreloadModule("Stemmer", kTestStemmer);
  velra_test::expectCases({
      {"Morph.lemma('する')", "\"為る\"", ""},
      {"Morph.lemma('来る')", "\"来る\"", ""},
      {"Morph.lemma('が')", "\"が\"", ""},
      {"Morph.lemma('いる')", "\"居る\"", ""},
      {"Morph.lemma('')", "\"\"", ""},
      {"Morph.lemma(42)", "\"42\"", ""},
      {"Morph.lemma('する\\0が')", "\"為る\"", ""},
      // Not in UniDic: the test stemmer's answer, else the word itself.
      {"Morph.lemma('食べた')", "\"食べる\"", ""},
      {"Morph.lemma('ぬぬぬ')", "\"ぬぬぬ\"", ""},
      {"Morph.lemma('猫')", "\"猫\"", ""},
      {"Morph.lemma('ネコ')", "\"ネコ\"", ""},
      {"Morph.lemma('\\xff')", "\"\xff\"", ""},
      // Only words that end in hiragana reach the stemmer.
      {"stemmerAsked", R"({"食べた","ぬぬぬ"})", ""},
      {"select('#', Morph.lemma('する'))", "1", ""},
  });
  for (const char* call : {"Morph.lemma()", "Morph.lemma({})", "Morph.analyze()", "Morph.analyze(true)"}) {
    const auto got = velra_test::evalExpression(call);
    EXPECT_NE(got.error.find("bad argument #1"), std::string::npos) << call << ": " << got.error;
  }
}

TEST(MorphTable, AnalyzeGivesRecordsWithEightKeys) {
  velra_test::SettingsEnv env;
  writeMainCorpus({"食べ", "た", "食", "べ"});
  velra_test::definePreloadModule("Stemmer", kTestStemmer);
  velra_test::expectCases({
      {"Morph.analyze('食べた')",
       "{{conj_form=\"連用形-一般\",conj_type=\"下一段-バ行\",found=true,lemma=\"食べる\",pos=\"動詞\","
       "reading=\"タベル\",surface=\"食べ\",via_fallback=false},"
       "{conj_form=\"連体形-一般\",conj_type=\"助動詞-タ\",found=true,lemma=\"た\",pos=\"助動詞\","
       "reading=\"タ\",surface=\"た\",via_fallback=false}}",
       ""},
      // Code points UniDic lacks: one record each, empty strings as strings.
      {"Morph.analyze('猫😀')",
       "{{conj_form=\"\",conj_type=\"\",found=false,lemma=\"猫\",pos=\"\",reading=\"\",surface=\"猫\","
       "via_fallback=false},"
       "{conj_form=\"\",conj_type=\"\",found=false,lemma=\"😀\",pos=\"\",reading=\"\",surface=\"😀\","
       "via_fallback=false}}",
       ""},
      {"Morph.analyze('')", "{}", ""},
      {"Morph.analyze('食べ\\xe3')", "{}", ""},
      {"#Morph.analyze(12)", "2", ""},
  });
}

TEST(MorphTable, AFailingStemmerModuleIsALuaError) {
  velra_test::SettingsEnv env;
  writeMainCorpus({"する"});
  velra_test::definePreloadModule("Stemmer", "error('the stemmer is broken')");
  const auto got = velra_test::evalLua("return pcall(Morph.lemma, 'ぬぬぬ')");
  EXPECT_EQ(got.value.rfind("false, ", 0), 0u) << got.value;
  EXPECT_NE(got.value.find("the stemmer is broken"), std::string::npos) << got.value;
  // UniDic words never ask it; once the module loads, the fallback works.
  velra_test::expectCases({{"Morph.lemma('する')", "\"為る\"", ""}});
  velra_test::definePreloadModule("Stemmer", kTestStemmer);
  ASSERT_EQ(velra_test::runLua("package.loaded.Stemmer = nil"), "");
  velra_test::expectCases({{"Morph.lemma('たべた')", "\"たべる\"", ""}});
}

TEST(MorphTable, RegistersWithADebugLine) {
  tinylog::Capture capture;
  velra_test::SettingsEnv env;
  velra_test::expectCases({{"type(Morph.lemma), type(Morph.analyze)", "\"function\", \"function\"", ""}});
  bool logged = false;
  for (const auto& line : capture.lines()) logged = logged || line.text == "Registering Morph Lua bindings\n";
  EXPECT_TRUE(logged);
}

// Common words on the real grammar corpus, with the MeCab folder beside it:
// a kana form of a verb is that verb, though UniDic also spells a noun so
// (した 下, いた 板, しない 竹刀, して そして); a text that is only a noun
// keeps the noun.
class MorphTableRealData : public velra_test::RealGrammarLua {
 protected:
  MorphTableRealData()
      : RealGrammarLua({"して", "した", "いた", "しない", "います", "あります", "なった", "いない", "きた", "北", "板",
                        "する", "為る", "居る", "有る", "成る", "来る", "食べる", "食べた", "下", "そして"}) {}
};

TEST_F(MorphTableRealData, KanaFormsOfVerbsBeforeNounsOfTheSameSpelling) {
  if (IsSkipped()) return;
  velra_test::linkMecabDictionary(
      (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string());
  velra_test::expectCases({
      {"Morph.lemma('して')", "\"為る\"", ""},
      {"Morph.lemma('した')", "\"為る\"", ""},
      {"Morph.lemma('いた')", "\"居る\"", ""},
      {"Morph.lemma('しない')", "\"為る\"", ""},
      {"Morph.lemma('います')", "\"居る\"", ""},
      {"Morph.lemma('あります')", "\"有る\"", ""},
      {"Morph.lemma('なった')", "\"成る\"", ""},
      {"Morph.lemma('いない')", "\"居る\"", ""},
      {"Morph.lemma('きた')", "\"来る\"", ""},
      {"Morph.lemma('食べた')", "\"食べる\"", ""},
      {"Morph.lemma('する')", "\"為る\"", ""},
      {"Morph.lemma('北')", "\"北\"", ""},
      {"Morph.lemma('板')", "\"板\"", ""},
      {"Morph.lemma('下')", "\"下\"", ""},
      {"Morph.lemma('そして')", "\"そして\"", ""},
  });
}

}  // namespace
