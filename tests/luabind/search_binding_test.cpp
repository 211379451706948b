// The search tables over the shared front door once the host has released
// it: a Lua error for every table, and no call freed under it by a release
// on another thread.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "search/dict_search.h"
#include "support/lua_eval.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/test_corpus.h"

namespace {

constexpr char kReleased[] = "test:1: The search front door has been released";

class ReleasedFrontDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(
        velra_test::makeTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  }

  velra_test::SettingsEnv env;
};

TEST_F(ReleasedFrontDoor, EveryTableGivesALuaError) {
  const char* calls[] = {
      "JmdictSearch.IDbyReading('ねこ')",   "SynonymsSearch.all_words()",
      "TatoebaSearch.exampleById(1)",       "GraphicsSearch.KanjiVectorImageByCP(0x732B)",
      "KanjiDictSearch.IDs()",              "JlptSearch.jlptWordList(5)",
      "UnidicSearch.lookup('猫')",
      "Tokenizer.words('猫が好き')",      "Morph.lemma('食べた')",
  };
  ASSERT_EQ(velra_test::evalExpression(calls[0]).error, "");
  for (bool viaRelease : {false, true}) {
    if (viaRelease)
      Search::DictSearch::release();
    else
      Search::DictSearch::sharedInstance().reset();
    for (const char* call : calls) {
      const velra_test::LuaOutcome got = velra_test::evalExpression(call);
      EXPECT_EQ(got.error, kReleased) << call;
    }
  }
  EXPECT_EQ(Search::DictSearch::acquire(), nullptr);
}

// A call that has begun keeps the front door it began with; a release on
// another thread only takes effect for later calls.
TEST_F(ReleasedFrontDoor, AReleaseRacingCallsFreesNothingUnderThem) {
  ASSERT_EQ(velra_test::evalExpression("TatoebaSearch.exampleById(4705)").value,
            R"("私は猫が好きです。")");
  std::atomic<int> calls{0};
  std::atomic<bool> sawRelease{false};
  std::thread scripts([&] {
    for (int i = 0; i < 4000 && !sawRelease; ++i) {
      const velra_test::LuaOutcome got = velra_test::evalExpression(
          "TatoebaSearch.exampleById(4705), JmdictSearch.IDbyReading('ねこ')");
      ++calls;
      if (got.error == kReleased) {
        sawRelease = true;
      } else {
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.value.rfind(R"("私は猫が好きです。", {)", 0), 0u) << got.value;
      }
    }
  });
  while (calls < 20) std::this_thread::yield();
  Search::DictSearch::release();
  scripts.join();
  EXPECT_TRUE(sawRelease);
}

}  // namespace
