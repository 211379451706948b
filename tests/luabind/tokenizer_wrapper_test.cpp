// The Tokenizer table over the shared front door, on a main corpus of real
// JMdict-layout entries and, where a test says so, real UniDic rows.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <set>
#include <string>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "support/unidic_lexicon.h"

namespace {

// The tests depend on what is left out as much as on what is listed: が, です and た are not here, so
// longest matching has no entry for them and cuts such text into single characters.
const std::set<std::string> kForms = {"日本", "日本語", "猫", "は", "ました", "好き"};

// False (the test skipped) when the real JMdict-layout file is missing.
bool writeMainCorpus(const std::set<std::string>& uniDicSurfaces) {
  const std::filesystem::path xml = velra_test::requireDataFile("jmdict/JMdict.gz");
  if (xml.empty()) return false;
  // The path comes from the settings, so a SettingsEnv must exist before this is called. The
  // connection closes on return, before the first Lua call opens the corpus.
  SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  velra_test::loadJmdictXml(db, kForms, xml.string());
  // The table is made even when no rows are wanted, so "without UniDic" in these tests means an
  // empty table, not an absent one.
  db.exec(createTableSql(Table::UniDic, false));
  if (!uniDicSurfaces.empty()) velra_test::loadUniDicLexicon(db, uniDicSurfaces);
  return true;
}

// The entry the front end orders first, as scripts see it.
std::string idOf(const char* search, const char* word) {
  return velra_test::evalExpression(std::string("JmdictSearch.") + search + "('" + word + "')[1]").value;
}

TEST(TokenizerTableRealData, TokensAsTablesAndWordsAsStrings) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({})) return;
  // The ids are looked up instead of written out, so the expected text does not depend on the
  // numbering in the data file.
  const std::string nihongo = idOf("IDbyKanji", "日本語"), wa = idOf("IDbyReading", "は"),
                    neko = idOf("IDbyKanji", "猫");
  // Positions count characters, with the end exclusive: 日本語 is 0 to 3, は 3 to 4, 猫 4 to 5, the
  // space at 5 gives no token, and abc is 6 to 9, unknown and so without dict_id. 日本 is also in
  // the corpus, but the longer match wins. For blank text tokenize answers an empty table and
  // words answers nil. The string behind c_str() is a temporary that lives until expectCases
  // returns, so it must stay inside this call.
  velra_test::expectCases({
      {"Tokenizer.tokenize('日本語は猫 abc')",
       ("{{dict_id=" + nihongo + ",end=3,known=true,start=0,text=\"日本語\"},"
        "{dict_id=" + wa + ",end=4,known=true,start=3,text=\"は\"},"
        "{dict_id=" + neko + ",end=5,known=true,start=4,text=\"猫\"},"
        "{end=9,known=false,start=6,text=\"abc\"}}").c_str(),
       ""},
      {"Tokenizer.words('日本語は猫')", R"({"日本語","は","猫"})", ""},
      {"Tokenizer.tokenize('')", "{}", ""},
      {"Tokenizer.tokenize(' \\t\\n')", "{}", ""},
      {"Tokenizer.words('')", "nil", ""},
      {"Tokenizer.words(' \\u{3000} ')", "nil", ""},
      {"Tokenizer.words(42)", R"({"42"})", ""},
      {"Tokenizer.words('猫\\0日本')", R"({"猫"})", ""},
      {"Tokenizer.words('\\xff')", "nil", ""},
      {"select('#', Tokenizer.words('猫'))", "1", ""},
  });
  // A number passes as text in the cases above, but a table or a missing argument does not.
  for (const char* call : {"Tokenizer.tokenize({})", "Tokenizer.words()"}) {
    const auto got = velra_test::evalExpression(call);
    EXPECT_NE(got.error.find("bad argument #1"), std::string::npos) << call << ": " << got.error;
  }
}

TEST(TokenizerTableRealData, WithoutUniDicRowsThereIsNoRecheck) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({})) return;
  velra_test::expectCases({{"Tokenizer.words('ました')", R"({"ました"})", ""}});
}

TEST(TokenizerTableRealData, WithUniDicRowsHiraganaMatchesAreRechecked) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({"まし", "た", "ました", "猫"})) return;
  // た has no JMdict entry in this corpus, so its token is known through UniDic alone and carries
  // no dict_id.
  velra_test::expectCases({
      {"Tokenizer.words('ました')", R"({"まし","た"})", ""},
      {"Tokenizer.tokenize('ました')[2]", "{end=3,known=true,start=2,text=\"た\"}", ""},
  });
}

// Without UniDic rows an all-hiragana match stays whole; with them it is
// re-segmented, so the words tell which answer the call had about UniDic.
TEST(TokenizerTableRealData, UniDicAnswerFollowsAMergeAndARemovalInTheProcess) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({})) return;
  const std::string whole = R"({"ました"})", split = R"({"まし","た"})";
  velra_test::expectCases({{"Tokenizer.words('ました')", whole.c_str(), ""}});
  EXPECT_TRUE(DictManagement::isUniDicEmpty());
  const std::string withoutUniDic = env.dir.file("without-unidic.db3");
  {
    // The copy is taken while the UniDic table is still empty and is merged back in the last step.
    // VACUUM INTO needs a target that does not exist yet or is empty.
    SQLite::Database main(Settings::getMainDatabasePath(), SQLite::OPEN_READONLY);
    SQLite::Statement copy(main, "VACUUM INTO ?");
    copy.bind(1, withoutUniDic);
    copy.exec();
  }

  // A database holding nothing but UniDic rows. The inner block closes it before the merge reads
  // it.
  const std::string compiled = env.dir.file("unidic-compiled.db3");
  {
    SQLite::Database db(compiled, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(createTableSql(Table::UniDic, false));
    velra_test::loadUniDicLexicon(db, {"まし", "た", "ました", "猫"});
  }
  ASSERT_TRUE(Razudud::CorpusAccessPoint("").mergeDatabase(compiled));
  EXPECT_FALSE(DictManagement::isUniDicEmpty());
  // Same process and same Lua state as the first call, so an answer about UniDic remembered from
  // then would still give the whole word here.
  velra_test::expectCases({{"Tokenizer.words('ました')", split.c_str(), ""}});

  ASSERT_TRUE(DictManagement::removeDictionaries());
  EXPECT_TRUE(DictManagement::isUniDicEmpty());
  // No JMdict either: nothing merges the span.
  velra_test::expectCases({{"Tokenizer.words('ました')", R"({"ま","し","た"})", ""}});
  // UniDic stays empty as in the step before, but the JMdict rows are back, so the span is merged
  // into one word again.
  ASSERT_TRUE(Razudud::CorpusAccessPoint("").mergeDatabase(withoutUniDic));
  EXPECT_TRUE(DictManagement::isUniDicEmpty());
  velra_test::expectCases({{"Tokenizer.words('ました')", whole.c_str(), ""}});
}

TEST(TokenizerTableRealData, MecabWhenItsFolderIsBesideTheCorpus) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({})) return;
  velra_test::linkMecabDictionary(
      (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string());
  // The end of the sentence tells which engine answered: MeCab keeps です whole, while longest
  // matching, which has no entry for it, gives で and す.
  velra_test::expectCases({{"Tokenizer.words('猫が好きです')", R"({"猫","が","好き","です"})", ""}});
  // The folder is still in place here, so this shows that the setting overrides it.
  Settings::SettingsManager::get().setString("tokenizer.engine", "maxmatch");
  velra_test::expectCases({{"Tokenizer.words('猫が好きです')", R"({"猫","が","好き","で","す"})", ""}});
  // The MeCab tokenizer kept between calls serves only while its folder does.
  Settings::SettingsManager::get().setString("tokenizer.engine", "auto");
  velra_test::expectCases({{"Tokenizer.words('猫が好きです')", R"({"猫","が","好き","です"})", ""},
                           {"Tokenizer.words('猫が好きです')", R"({"猫","が","好き","です"})", ""}});
  // remove_all does not follow symbolic links, so dictionary data that is only linked from here is
  // left alone. The engine setting is still "auto", which must now fall back to longest matching.
  std::filesystem::remove_all(std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab");
  velra_test::expectCases({{"Tokenizer.words('猫が好きです')", R"({"猫","が","好き","で","す"})", ""}});
}

TEST(TokenizerTableRealData, AFailingParticleModuleIsALuaError) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus({})) return;
  // Clearing package.loaded makes the next require run a loader again, and package.preload is the
  // first place it looks. The pcall turns the failure into ordinary results, so the outcome's
  // error is empty and its value starts with false.
  const auto got = velra_test::evalLua(
      "package.loaded.LexiconParticles = nil\n"
      "package.preload.LexiconParticles = function() error('no particles here') end\n"
      "return pcall(Tokenizer.tokenize, '日本は')");
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.value.rfind("false, ", 0), 0u) << got.value;
  EXPECT_NE(got.value.find("no particles here"), std::string::npos) << got.value;
}

}  // namespace
