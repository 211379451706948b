// The GraphicsSearch table in the shared state, on a main corpus holding the
// real KanjiVG files of 一 and 休.
#include <gtest/gtest.h>

#include "encoding/base64.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

namespace {

class GraphicsSearchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The corpus object is a temporary that is gone at the end of this statement, so the filling
    // is finished before a test evaluates its first expression.
    velra_test::TestCorpus(Settings::getMainDatabasePath())
        .fill(velra_test::Dict::KanjiVG)
        .addKanjiVg({velra_test::fixturePath("kanjivg/sample/04f11.svg")});
  }
  velra_test::SettingsEnv env;
};

// The key is the file name: the code point in lower-case hex, padded to five digits, as 04f11 for
// 0x4f11. The expected text is the Base64 form of the whole file in quotes, the way a Lua string
// is rendered, so the stored image has to match the file byte for byte.
std::string quotedSvg(const std::string& key) {
  const std::string file = velra_test::readFile(velra_test::fixturePath("kanjivg/sample/" + key + ".svg"));
  return "\"" + base64Encode(file.data(), file.size()) + "\"";
}

TEST_F(GraphicsSearchTable, MembersReadTheCodePointFromTheTop) {
  const std::string outOfRange = "integer out of range";
  struct Case {
    std::string expression;
    std::string value;
    std::string error;  // found in the error text
  } cases[] = {
      {"GraphicsSearch.KanjiVectorImageByCP(0x4f11)", quotedSvg("04f11"), ""},
      {"GraphicsSearch:KanjiVectorImageByCP(0x4e00)", quotedSvg("04e00"), ""},  // method form
      {"GraphicsSearch.KanjiVectorImageByCP(0x41)", "\"\"", ""},
      {"GraphicsSearch.KanjiVectorImageByCP(4294967295)", "\"\"", ""},
      {"GraphicsSearch.KanjiVectorImageByCP(-1)", "", "bad argument #1 to 'KanjiVectorImageByCP' (integer out of range)"},
      {"GraphicsSearch.KanjiVectorImageByCP(4294967296)", "", outOfRange},
      {"GraphicsSearch.KanjiVectorImageByCP(1.5)", "", "number has no integer representation"},
      {"GraphicsSearch.KanjiVectorImageByCP('x')", "", "number expected, got string"},
      {"GraphicsSearch.KanjiVectorImageByCP()", "",
       "bad argument #1 to 'KanjiVectorImageByCP' (number expected, got no value)"},
      {"GraphicsSearch.KanjiRadicalListByCP()", "",
       "bad argument #1 to 'KanjiRadicalListByCP' (number expected, got no value)"},
      {"GraphicsSearch.KanjiRadicalListByCP(0x4f11)", "nil", ""},
      {"GraphicsSearch:KanjiRadicalListByCP(0x4e00)", "nil", ""},
      {"GraphicsSearch.KanjiRadicalListByCP(-1)", "", "bad argument #1 to 'KanjiRadicalListByCP' (integer out of range)"},
  };
  for (const Case& c : cases) {
    const velra_test::LuaOutcome got = velra_test::evalExpression(c.expression);
    EXPECT_EQ(got.value, c.value) << c.expression;
    // The expected text may be just a part of the message. An empty one is found at position 0 of
    // any message, so this check alone would let a row without an expected error pass even if the
    // call had raised one; the exact comparison below closes that gap.
    EXPECT_NE(got.error.find(c.error), std::string::npos) << c.expression << ": " << got.error;
    if (c.error.empty()) {
      EXPECT_EQ(got.error, "") << c.expression;
    }
  }
}

TEST_F(GraphicsSearchTable, HasTwoMembersTimedOnTheirOwnSites) {
  // Walks the table itself, so adding a member changes the count and calls for a new timing check
  // here.
  EXPECT_EQ(velra_test::evalLua("local n = 0 for _ in pairs(GraphicsSearch) do n = n + 1 end return n").value, "2");
  // Clears what was counted before, so the numbers below come from the next three calls alone.
  Velra::Metrics::reset();
  velra_test::evalExpression("GraphicsSearch.KanjiVectorImageByCP(0x4e00)");
  velra_test::evalExpression("GraphicsSearch.KanjiRadicalListByCP(0x4e00)");
  velra_test::evalExpression("GraphicsSearch.KanjiRadicalListByCP(-1)");
  EXPECT_EQ(velra_test::timedCalls("DictSearch_vector_graphics_for_code_point"), 1u);
  EXPECT_EQ(velra_test::timedCalls("vector_graphics_for_code_point"), 1u);
  // Both calls of KanjiRadicalListByCP are timed by the wrapper, including the one with -1 that
  // raises an error. The search below it is timed once, because the range check stops -1 before it
  // gets there.
  EXPECT_EQ(velra_test::timedCalls("DictSearch_radical_list_for_code_point"), 2u);
  EXPECT_EQ(velra_test::timedCalls("radical_list_by_code_point"), 1u);
}

}  // namespace
