// The dictionary-management globals and the DictManager module in the
// library's shared Lua state, over a real main corpus in the test's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicts/dict_mgmt.h"
#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/local_http_server.h"
#include "support/process.h"
#include "support/lua_eval.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

// Every dictionary with a settings section disabled and without addresses,
// so that nothing here reaches past this machine.
void disableEveryDictionary(velra_test::CompilerEnv& env) {
  for (const char* name : {"JMDICT", "KANJIDICT", "TATOEBA", "TATOEBA_AUDIO", "KANJI_VG", "UNIDIC", "WORDNET_SYN"})
    env.setDictionary(name, {}, false, 0);
}

using velra_test::evalExpression;
using velra_test::evalLua;

// The environment is a member, so each test gets a new one, built before SetUp disables the
// dictionaries and destroyed after the test body.
class DictMgmtGlobals : public ::testing::Test {
 protected:
  void SetUp() override { disableEveryDictionary(env); }
  velra_test::CompilerEnv env;
};

TEST_F(DictMgmtGlobals, EveryNameIsAFunction) {
  const char* names[] = {"updateDatabases",    "reindexDatabases",      "cancelUpdate",         "isUpdateCancelled",
                         "removeDictionaries", "updateKanji",           "updateKanjiVG",        "updateJmDict",
                         "updateTatoebaAudio", "updateTatoebaDict",     "updateJLPTdict",       "updateWordNetSynonyms",
                         "updateWordNetSynDict", "updateUniDic",        "updateOneDictionary",  "isKanjiEmpty",
                         "isKanjiVGEmpty",     "isJmDictEmpty",         "isTatoebaAudioEmpty",  "isTatoebaDictEmpty",
                         "isUniDicEmpty",      "isWordNetSynonymsEmpty", "isJLPTdictEmpty"};
  // String results come back with their quotes, hence the quoted word.
  for (const char* name : names)
    EXPECT_EQ(evalExpression(std::string("type(") + name + ")").value, "\"function\"") << name;
}

// The cases build on each other and must keep their order: JLPT starts empty, is built by the
// second case, and is then reported as filled. It is not among the dictionaries disabled above.
// The name 42 is accepted as a string and gives false like any unknown name; only a missing name
// raises. cancelUpdate returns no value at all, not nil, and sets the flag read by the last case.
TEST_F(DictMgmtGlobals, ArgumentsAndResults) {
  velra_test::expectCases({
      {"isJLPTdictEmpty()", "true", ""},
      {"updateJLPTdict(true)", "true", ""},
      {"isJLPTdictEmpty()", "false", ""},
      {"updateOneDictionary('jlpt')", "true", ""},
      {"updateOneDictionary('jlpt', 1)", "true", ""},
      {"updateOneDictionary(42)", "false", ""},
      {"updateOneDictionary('no such dictionary', true)", "false", ""},
      {"updateOneDictionary()", "", "test:1: bad argument #1 to 'updateOneDictionary' (string expected, got no value)"},
      {"select('#', cancelUpdate())", "0", ""},
      {"isUpdateCancelled()", "true", ""},
  });
}

TEST_F(DictMgmtGlobals, WordNetUpdatesShareOneSite) {
  // Two function names, with and without the force flag, add up to three calls on a single timing
  // site.
  evalLua("updateWordNetSynonyms(true); updateWordNetSynDict(true); updateWordNetSynDict()");
  EXPECT_EQ(velra_test::timedSites("DictMgmt_updateWordNetSynonyms"), 1);
  EXPECT_EQ(velra_test::timedCalls("DictMgmt_updateWordNetSynonyms"), 3u);
}

TEST_F(DictMgmtGlobals, DictManagerProceduresPrintTheirSteps) {
  tinylog::Capture log;
  // updateDictionaries leaves its outcome in the global named result; only its type is pinned.
  const auto ran = evalLua("require('DictManager'); updateDictionaries(); return type(result)");
  EXPECT_EQ(ran.error, "");
  EXPECT_EQ(ran.value, "\"boolean\"");
  EXPECT_TRUE(log.contains("Updating the dictionaries"));
  // Drops the lines of the full update, so that the search below sees only those of
  // checkAbsentAndUpdate.
  log.clear();
  EXPECT_EQ(evalLua("checkAbsentAndUpdate()").error, "");
  const std::vector<std::string> expected = {"Checking if the dictionaries are empty",
                                             "JLPT dictionary is not empty",  // the full update built JLPT
                                             "KANJIVG dictionary is empty, updating",
                                             "JMDICT dictionary is empty, updating",
                                             "Tatoeba dictionary is empty, updating",
                                             "Reindexing the databases",
                                             "Update complete"};
  std::size_t next = 0;
  // Finds the expected texts in order while allowing other lines between them; a line moves the
  // index by one step at most. If the Tatoeba line came before the JMDICT one, next would stop at
  // 4 of 7.
  for (const auto& line : log.texts())
    if (next < expected.size() && line.find(expected[next]) != std::string::npos) ++next;
  EXPECT_EQ(next, expected.size());
}

// The force flag on a real compile: KANJIDIC2 from Debian's package, served
// on 127.0.0.1 with its section disabled.
TEST_F(DictMgmtGlobals, OnlyABooleanTrueForces) {
  // Declared before the server so that the folder is destroyed after it.
  velra_test::TempDir served;
  std::filesystem::copy_file("/usr/share/edict/kanjidic2.xml.gz", served.file("kanjidic2.xml.gz"));
  velra_test::LocalHttpServer server(served.path().string());
  env.setDictionary("KANJIDICT", {server.url("kanjidic2.xml.gz")}, false, 0);
  // 1 and 'x' count as true in Lua, yet they do not force: isKanjiEmpty still says true after
  // them. Only then does the boolean build the disabled dictionary, so the order of the cases
  // matters.
  velra_test::expectCases({
      // A disabled dictionary is a success that builds nothing.
      {"updateKanji(1)", "true", ""},
      {"updateKanji('x')", "true", ""},
      {"updateKanji()", "true", ""},
      {"isKanjiEmpty()", "true", ""},
      {"updateKanji(true)", "true", ""},
      {"isKanjiEmpty()", "false", ""},
  });
}

// A compiler's exception (a kanji the XML names that the archive lacks)
// becomes a Lua error carrying its text, and the state goes on working.
TEST_F(DictMgmtGlobals, RealDataNativeExceptionBecomesALuaError) {
  VELRA_REQUIRE_DATA_FILE(xml, "kanjivg/kanjivg.xml.gz");
  velra_test::TempDir served;
  std::filesystem::copy_file(xml, served.file("kanjivg.xml.gz"));
  // The archive holds the drawing of a single kanji, 一, so the full XML soon names one that it
  // lacks.
  velra_test::makeZip(served.file("kanjivg.zip"),
                      {{"kanji/04e00.svg", velra_test::readFile(std::string(VELRA_TEST_FIXTURES_DIR) +
                                                               "/kanjivg/sample/04e00.svg")}});
  velra_test::LocalHttpServer server(served.path().string());
  env.setDictionary("KANJI_VG", {server.url("kanjivg.zip"), server.url("kanjivg.xml.gz")}, true, 0);
  // pcall turns the error into ordinary results, so the chunk itself succeeds and its value begins
  // with false, followed by the error.
  const auto failed = evalLua("return pcall(updateKanjiVG, true)");
  EXPECT_EQ(failed.error, "");
  EXPECT_EQ(failed.value.rfind("false, ", 0), 0u) << failed.value;
  // An unrelated update in the same state shows that it still works after the failure.
  EXPECT_EQ(evalExpression("updateJLPTdict()").value, "true");
}

}  // namespace
