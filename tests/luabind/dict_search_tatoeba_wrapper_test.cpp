// The TatoebaSearch table in the shared state, on the test corpus as the
// main corpus: each member's result shape, argument reading and range tests.
#include <gtest/gtest.h>


#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

namespace {

// Evaluates Lua expressions on the TatoebaSearch table and compares the printed value or the error
// text with a fixed string. Before each test the fixture builds the merged test corpus and
// installs it as the main corpus, so sentence ids such as 901, 4705 and 10001 stand for known
// sentences. Each case holds an expression, the expected value and the expected error, and one of
// the last two is empty. The first test then reads the timing counters, so the cases it has run
// also decide the numbers it expects.
class TatoebaSearchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(
        velra_test::makeTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  }

  // A member rather than a local of SetUp: it is built before SetUp asks it for the source folder
  // and lives until the test body has finished.
  velra_test::SettingsEnv env;
};

TEST_F(TatoebaSearchTable, MembersAnswerInTheirShapes) {
  // Ids run from 0 to 4294967295. Both -1 and 4294967296 raise this message, while 4294967295
  // passes the range test and just finds no sentence, giving empty text as id 1 does.
  const char* outOfRange = "test:1: bad argument #1 to 'exampleById' (integer out of range)";
  // What "nothing found" looks like depends on the member: {} for id lists, empty text for a
  // sentence, nil for translations and 0 for audio. Lists keep duplicates, so 10001 comes twice
  // for 猫. The colon form puts the table in front of the argument and still works for members that
  // read the top of the stack.
  const velra_test::LuaCase cases[] = {
      {"TatoebaSearch.exampleForUsage('朝ご飯')", "{4770,4771}", ""},
      {"TatoebaSearch.exampleForUsage('犬')", "{}", ""},
      {"TatoebaSearch.audioExampleForUsage('猫')", "{4705,10001}", ""},
      {"TatoebaSearch.exampleForWriting('猫')", "{901,4705,10001,10001}", ""},
      {"TatoebaSearch:exampleForWriting('猫')", "{901,4705,10001,10001}", ""},  // method form
      {"TatoebaSearch.audioExampleForWriting('猫')", "{4705,10001,10001}", ""},
      {"TatoebaSearch.exampleForReading('ねこ')", "{901,4705,10001,10001}", ""},
      {"TatoebaSearch.exampleForReading('いぬ')", "{}", ""},
      {"TatoebaSearch.exampleById(4705)", R"("私は猫が好きです。")", ""},
      {"TatoebaSearch:exampleById(4705)", R"("私は猫が好きです。")", ""},
      {"TatoebaSearch.exampleById(1)", R"("")", ""},
      {"TatoebaSearch.exampleById(-1)", "", outOfRange},
      {"TatoebaSearch.exampleById(4294967296)", "", outOfRange},
      {"TatoebaSearch.exampleById(4294967295)", R"("")", ""},
      {"TatoebaSearch.engTranslationByID(10001)", R"({"A cat is a cat."})", ""},
      {"TatoebaSearch.engTranslationByID(4771)", "nil", ""},
      {"TatoebaSearch.rusTranslationByID(4705)", R"({"Я люблю кошек."})", ""},
      {"TatoebaSearch.rusTranslationByID(4770)", "nil", ""},
      {"TatoebaSearch.audioByTatoebaID(10001)", "20451", ""},
      {"TatoebaSearch.audioByTatoebaID(901)", "0", ""},
      {"TatoebaSearch.audioLinkbyID(0)", R"("https://tatoeba.org/en/audio/download/0")", ""},
      {"TatoebaSearch.exampleForUsage({})", "",
       "test:1: bad argument #1 to 'exampleForUsage' (string expected, got table)"},
  };
  velra_test::expectCases(cases);
  EXPECT_EQ(velra_test::timedCalls("DictSearch_by_plain_form"), 2u);
  // Six matches the six exampleById expressions above, with the two out-of-range ones included, so
  // adding or removing such a case changes this number.
  EXPECT_EQ(velra_test::timedCalls("DictSearch_by_tatoeba_id"), 6u);
}

// The text is read at position 1 and the limit at position 2; a limit that is
// no number is none, and a negative one is no limit either.
TEST_F(TatoebaSearchTable, EnglishTextTakesAnOptionalLimit) {
  // Case is ignored, so 'CAT' with limit 2 keeps the first two of the three ids that 'cat' finds.
  // Numeric text such as '2' counts as a limit and 0 means no limit. 1.5 is a number, so unlike
  // 'two' it is not passed over but raises. With a colon the table lands at position 1, where the
  // text is read, and Lua reports that as a bad self.
  const velra_test::LuaCase cases[] = {
      {"TatoebaSearch.exampleByEnglishText('cat')", "{901,4705,10001}", ""},
      {"TatoebaSearch.exampleByEnglishText('CAT', 2)", "{901,4705}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', '2')", "{901,4705}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', 'two')", "{901,4705,10001}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', -1)", "{901,4705,10001}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', 0)", "{901,4705,10001}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', math.maxinteger)", "{901,4705,10001}", ""},
      {"TatoebaSearch.exampleByEnglishText('')", "{}", ""},
      {"TatoebaSearch.exampleByEnglishText('cat', 1.5)", "",
       "test:1: bad argument #2 to 'exampleByEnglishText' (number has no integer representation)"},
      {"TatoebaSearch:exampleByEnglishText('cat')", "",
       "test:1: calling 'exampleByEnglishText' on bad self (string expected, got table)"},
      {"TatoebaSearch.exampleByEnglishText()", "",
       "test:1: bad argument #1 to 'exampleByEnglishText' (string expected, got no value)"},
  };
  velra_test::expectCases(cases);
}

// Members that read the top of the stack read position 1 when there is none.
TEST_F(TatoebaSearchTable, ACallWithoutArgumentsHasNoValue) {
  // On an empty stack the top index is 0; these cases hold the message to argument #1, for members
  // that take text and for members that take an id.
  velra_test::expectCases({
      {"TatoebaSearch.exampleForUsage()", "",
       "test:1: bad argument #1 to 'exampleForUsage' (string expected, got no value)"},
      {"TatoebaSearch.exampleForReading()", "",
       "test:1: bad argument #1 to 'exampleForReading' (string expected, got no value)"},
      {"TatoebaSearch.exampleById()", "",
       "test:1: bad argument #1 to 'exampleById' (number expected, got no value)"},
      {"TatoebaSearch.engTranslationByID()", "",
       "test:1: bad argument #1 to 'engTranslationByID' (number expected, got no value)"},
      {"TatoebaSearch.audioByTatoebaID()", "",
       "test:1: bad argument #1 to 'audioByTatoebaID' (number expected, got no value)"},
      {"TatoebaSearch.audioLinkbyID()", "",
       "test:1: bad argument #1 to 'audioLinkbyID' (number expected, got no value)"},
  });
}

// The tests above call eleven different members, so a member registered later makes this fail
// until the count is raised, which is the moment to add its cases too.
TEST_F(TatoebaSearchTable, HasElevenMembers) {
  EXPECT_EQ(velra_test::evalLua("local n = 0 for _ in pairs(TatoebaSearch) do n = n + 1 end return n")
                .value,
            "11");
}

}  // namespace
