// LexiconParticles, run in the library's shared Lua state.
#include <gtest/gtest.h>

#include "support/lua_eval.h"

namespace {

TEST(LexiconParticles, ListsAndTheFunctionsThatHandThemOut) {
  velra_test::expectCases({
      {"require('LexiconParticles').tokenizer_split",
       R"({"は","が","を","に","へ","と","も","の","で","や","か"})", ""},
      {"require('LexiconParticles').mergeRefusesPos()", R"({"助詞"})", ""},
      // The tables themselves, not copies: a change is seen by every caller.
      {"(function() local P = require('LexiconParticles')\n"
       "  return P.tokenizerSplit() == P.tokenizerSplit() and P.tokenizerSplit() == P.tokenizer_split\n"
       "    and P.mergeRefusesPos() == P.merge_refuses_pos end)()",
       "true", ""},
      {"#require('LexiconParticles').tokenizerSplit()", "11", ""},
      // The module sets no global of its own.
      {"(function() require('LexiconParticles') return LexiconParticles end)()", "nil", ""},
  });
}

}  // namespace
