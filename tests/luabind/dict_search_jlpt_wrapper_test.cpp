// The JlptSearch table on the standard test corpus merged into the main
// corpus: argument forms, result shapes, debug lines and timing sites.
#include <string>

#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/test_corpus.h"
#include "support/timed_members.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::evalExpression;

// JLPT ids of the standard rows: 1 食べる, 2 飲む, 3 猫 (with a recorded
// example), 4 ありがとう at level 5; 5 食う at level 3.
class JlptSearchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(
        velra_test::makeTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  }
  // GoogleTest builds a new fixture object for each test, so env already exists when SetUp passes
  // it to sourceFolder, and it lives until the test has ended.
  velra_test::SettingsEnv env;
};

TEST_F(JlptSearchTable, MembersAnswerInBothCallForms) {
  struct Case {
    const char* expression;
    const char* value;
    const char* error;
    const char* log;  // the debug line of the call
  };
  // The colon form passes the table itself as an extra leading argument, yet jlptWordList(3) still
  // reads the 3. A miss is an ordinary answer: id 99 gives an empty string and 犬 gives 0, both
  // with a "Found" line. 4294967296 is 2^32, one more than an unsigned 32-bit integer can hold.
  const Case cases[] = {
      {"JlptSearch.jlptWordList(5)", "{1,2,3,4}", "", "Found 4 words for JLPT level 5\n"},
      {"JlptSearch:jlptWordList(3)", "{5}", "", "Found 1 words for JLPT level 3\n"},
      {"#JlptSearch.jlptWordList(0)", "5", "", "Found 5 words for JLPT level 0\n"},  // every level
      {"JlptSearch.jlptWordList(4)", "{}", "", "Found 0 words for JLPT level 4\n"},
      {"JlptSearch.jlptVoicedWordList(5)", "{3}", "", "Found 1 words for JLPT level 5\n"},
      {"JlptSearch:jlptVoicedWordList(3)", "{}", "", "Found 0 words for JLPT level 3\n"},
      {"JlptSearch.jlptWordById(5)", R"("食う")", "", "Found word for JLPT id 5\n"},
      {"JlptSearch.jlptWordById(99)", R"("")", "", "Found word for JLPT id 99\n"},
      {"JlptSearch:jlptIdByWord('猫')", "3", "", "Found word for JLPT id 3\n"},
      {"JlptSearch.jlptIdByWord('犬')", "0", "", "Found word for JLPT id 0\n"},
      {"JlptSearch.jlptWordList(-1)", "",
       "test:1: bad argument #1 to 'jlptWordList' (integer out of range)", nullptr},
      {"JlptSearch.jlptWordById(4294967296)", "",
       "test:1: bad argument #1 to 'jlptWordById' (integer out of range)", nullptr},
      {"JlptSearch.jlptVoicedWordList()", "",
       "test:1: bad argument #1 to 'jlptVoicedWordList' (number expected, got no value)", nullptr},
      {"JlptSearch.jlptIdByWord({})", "",
       "test:1: bad argument #1 to 'jlptIdByWord' (string expected, got table)", nullptr},
  };
  for (const Case& c : cases) {
    // Made anew for each row and before the call, so a line logged by one row cannot satisfy the
    // check of the next.
    tinylog::Capture capture(1u << tinylog::debug);
    velra_test::LuaOutcome got = evalExpression(c.expression);
    EXPECT_EQ(got.value, c.value) << c.expression;
    EXPECT_EQ(got.error, c.error) << c.expression;
    // A null log turns the check round: the capture is searched for the bare prefix "Found " and
    // must not contain it. For jlptWordList(-1) this shows that the argument error ends the call
    // before the debug line is written.
    EXPECT_EQ(capture.contains(c.log ? c.log : "Found "), c.log != nullptr) << c.expression;
  }
}

TEST_F(JlptSearchTable, EachMemberTimesItselfOnItsOwnSite) {
  // Each pair holds a call and the site that must record it. The site names do not mirror the
  // member names, as with jlptWordById and DictSearch_get_word_by_id, so a rename on either side
  // has to be carried into this list.
  velra_test::expectTimedMembers("JlptSearch", {
      {"jlptWordList(5)", "DictSearch_jlpt_get_words"},
      {"jlptVoicedWordList(5)", "DictSearch_jlpt_get_voiced_words"},
      {"jlptWordById(1)", "DictSearch_get_word_by_id"},
      {"jlptIdByWord('猫')", "DictSearch_get_id_by_word"},
  });
}

}  // namespace
