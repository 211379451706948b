// Lexicon and LexiconPOS, run in the library's shared Lua state.
#include <gtest/gtest.h>

#include "support/lua_eval.h"

namespace {

// Checks what requiring the lexicon modules leaves in Lua: Lexicon is one table under its global
// name, holding the numerals and particles modules, with SearchRequest loaded as well.
TEST(Lexicon, GathersNumeralsAndParticlesAfterSearchRequest) {
  velra_test::expectCases({
      {"(function() local L = require('Lexicon')\n"
       "  return L == Lexicon, Lexicon.__index == Lexicon,\n"
       "    L.numerals == require('LexiconNumerals'), L.particles == require('LexiconParticles'),\n"
       "    package.loaded.SearchRequest ~= nil, type(createSearchRequest),\n"
       "    type(Numerals), type(reverseUtf8String), type(utf8.sub) end)()",
       "true, true, true, true, true, \"function\", \"table\", \"function\", \"function\"", ""},
      {"require('Lexicon').numerals:numberToKanjiString(15000)", "\"一万五千\"", ""},
  });
}

TEST(LexiconPOS, RequireGivesTrueAndDefinesNothing) {
  // Globals are counted on both sides of the require, so a stray definition makes the difference
  // non-zero. Lua's require gives true for a module that returns nothing.
  velra_test::expectCases({
      {"(function() local before = 0 for _ in pairs(_G) do before = before + 1 end\n"
       "  local value = require('LexiconPOS')\n"
       "  local after = 0 for _ in pairs(_G) do after = after + 1 end\n"
       "  return value, after - before end)()",
       "true, 0", ""},
  });
}

}  // namespace
