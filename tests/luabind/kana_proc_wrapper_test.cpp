// The kana globals in the shared state, on valid and invalid arguments.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "support/lua_eval.h"

namespace {

using velra_test::evalExpression;
using velra_test::evalLua;

using velra_test::expectCases;
using Case = velra_test::LuaCase;

// Evaluates the kana functions that scripts reach as Lua globals and compares printed values and
// error texts. Most tests hand a table of cases to expectCases; drill strings are random, so a Lua
// chunk judges their characters instead. The last two tests work on the metrics: they reset them,
// run a script and read the snapshot, first to see which sites one call records on, then to see
// that nested times add up. No test here installs a corpus.
TEST(KanaProcWrapper, CharacterClasses) {
  const Case cases[] = {
      {"isJKanji(19968)", "true", ""},
      {"isJKanji(19968 + 2^32 // 1)", "true", ""},  // only the low 32 bits count
      {"isJKanji(0x3400), isJKanji(0xF900), isJKanji(65)", "true, false, false", ""},
      {"isJCommonKanji(0x4E00), isJCommonKanji(0x3400)", "true, false", ""},
      {"isJRareKanji(0x3400), isJRareKanji(0x4E00)", "true, false", ""},
      {"isJKatakana(0x30A2), isJKatakana(0x3042)", "true, false", ""},
      {"isJHiragana(0x3042), isJHiragana(0x30A2)", "true, false", ""},
      {"isJPunctuation(0x3001), isJPunctuation(0x3042)", "true, false", ""},
      {"isLPunctuation(44), isLPunctuation(0x2026), isLPunctuation(65)", "true, true, false", ""},
      {"isCyrillic(0x0416), isCyrillic(65)", "true, false", ""},
      {"isLatin(97), isLatin(0x0416)", "true, false", ""},
      {"isEndsWithA(0x304B), isEndsWithA(0x304D)", "true, false", ""},  // か, き
      {"isEndsWithI(0x304D), isEndsWithU(0x304F)", "true, true", ""},   // き, く
      {"isEndsWithE(0x3051), isEndsWithO(0x3053)", "true, true", ""},   // け, こ
      {"isJKanji(-1)", "false", ""},      // low 32 bits, no range test
      {"isJKanji('19968')", "true", ""},  // Lua converts numeric text
      {"isJKanji('x')", "", "test:1: bad argument #1 to 'isJKanji' (number expected, got string)"},
      {"isJKanji(1.5)", "",
       "test:1: bad argument #1 to 'isJKanji' (number has no integer representation)"},
      {"isLatin()", "", "test:1: bad argument #1 to 'isLatin' (number expected, got no value)"},
  };
  expectCases(cases);
}

TEST(KanaProcWrapper, RomajiConversions) {
  // Type 0 is Hepburn and the only one accepted; 1 and 3 raise although RomanizationTypes lists
  // them. toRomaji insists on its second argument, while fromRomaji without one gives hiragana.
  // The backslash before 0 is doubled so that Lua and not C++ reads the escape; a real zero byte
  // here would cut the C++ literal short before Lua saw the expression.
  const Case cases[] = {
      {"toRomaji('かな', 0)", R"("kana")", ""},
      {"toRomaji('カタカナ', RomanizationTypes().Hepburn)", R"("katakana")", ""},
      {"toRomaji('か', 2^32 // 1)", R"("ka")", ""},  // the type's low 32 bits are 0
      {"toRomaji('か\\0き', 0)", R"("ka")", ""},     // text ends at its first zero byte
      {"toRomaji('かな', 1)", "",
       "test:1: bad argument #2 to 'toRomaji' (Only Hepburn romanization is supported)"},
      {"toRomaji('かな', 3)", "",
       "test:1: bad argument #2 to 'toRomaji' (Only Hepburn romanization is supported)"},
      {"toRomaji('かな')", "",
       "test:1: bad argument #2 to 'toRomaji' (number expected, got no value)"},
      {"toRomaji({}, 0)", "", "test:1: bad argument #1 to 'toRomaji' (string expected, got table)"},
      {"fromRomaji('kana')", R"("かな")", ""},
      {"fromRomaji('kana', true)", R"("カナ")", ""},
      {"fromRomaji('kana', 1)", R"("かな")", ""},  // only a boolean chooses katakana
      {"fromRomaji('kana', false)", R"("かな")", ""},
      {"fromRomaji('ka\\0na', true)", R"("カ")", ""},
      {"fromRomaji(nil)", "", "test:1: bad argument #1 to 'fromRomaji' (string expected, got nil)"},
  };
  expectCases(cases);
}

TEST(KanaProcWrapper, CyrillicConversions) {
  // The second argument follows the same rule as in fromRomaji: 'yes' would count as true in Lua,
  // but it is no boolean, so the result stays hiragana. Text is cut at the zero byte here as well,
  // which is why かな is missing after しんぶん.
  const Case cases[] = {
      {"toKiriji('かな')", R"("кана")", ""},
      {"toKiriji('しんぶん\\0かな')", R"("синбун")", ""},
      {"fromKiriji('кана')", R"("かな")", ""},
      {"fromKiriji('кана', true)", R"("カナ")", ""},
      {"fromKiriji('кана', 'yes')", R"("かな")", ""},
      {"toKiriji()", "", "test:1: bad argument #1 to 'toKiriji' (string expected, got no value)"},
      {"fromKiriji({}, true)", "",
       "test:1: bad argument #1 to 'fromKiriji' (string expected, got table)"},
  };
  expectCases(cases);
}

// The strings are random; their scripts and the argument rules are not.
TEST(KanaProcWrapper, DrillStrings) {
  // The second argument of generateKanaString is the share of hiragana: 1 gives only hiragana, 0
  // only katakana, and numeric text works like the number. The helper all() refuses empty text
  // first, since a loop over nothing would otherwise pass. It walks code points and not bytes,
  // because the class functions take code points.
  velra_test::LuaOutcome got = evalLua(R"(
    local function all(text, test)
      if text == '' then return false end
      for _, c in utf8.codes(text) do if not test(c) then return false end end
      return true
    end
    -- n' before a vowel; long vowels come out with macrons
    local macrons = {[0x101]=true, [0x113]=true, [0x12B]=true, [0x14D]=true, [0x16B]=true}
    local function latin(c) return isLatin(c) or c == 39 or macrons[c] end
    return all(generateKanaString(6, 1), isJHiragana),
           all(generateKanaString(6, 0), isJKatakana),
           all(generateKanaString(6, '1'), isJHiragana),
           all(generateRomajiString(6), latin),
           generateKirijiString(6) ~= ''
  )");
  EXPECT_EQ(got.value, "true, true, true, true, true") << got.error;
  // A share outside 0 to 1, such as 2 or -0.5, gives empty text and no error. The count may be at
  // most 1000000. The length operator counts bytes and a kana takes three in UTF-8, so a million
  // of them make at least 3000000. Under pcall the message has no "test:1:" in front, because the
  // caller is then a C function without a line; the last part of that case shows the function
  // still works after the error.
  const Case cases[] = {
      {"generateKanaString(0)", R"("")", ""},
      {"generateKanaString(3, 2)", R"("")", ""},
      {"generateKanaString(3, -0.5)", R"("")", ""},
      {"generateKanaString(3, 'x') ~= ''", "true", ""},  // not a number: the share is 0.5
      {"generateRomajiString(0), generateKirijiString(0)", R"("", "")", ""},
      {"generateKanaString(-1)", "",
       "test:1: bad argument #1 to 'generateKanaString' (integer out of range)"},
      {"generateRomajiString(4294967296)", "",
       "test:1: bad argument #1 to 'generateRomajiString' (integer out of range)"},
      {"#generateKanaString(1000000, 0) >= 3000000", "true", ""},
      {"generateKanaString(1000001)", "",
       "test:1: bad argument #1 to 'generateKanaString' (integer out of range)"},
      {"generateRomajiString(1000001)", "",
       "test:1: bad argument #1 to 'generateRomajiString' (integer out of range)"},
      {"generateKirijiString(4294967295)", "",
       "test:1: bad argument #1 to 'generateKirijiString' (integer out of range)"},
      // the script goes on after the error
      {"(function() local ok, e = pcall(generateKanaString, 1000001) "
       "return ok, e, generateKanaString(2, 1) ~= '' end)()",
       "false, \"bad argument #1 to 'generateKanaString' (integer out of range)\", true", ""},
      {"generateKirijiString('a')", "",
       "test:1: bad argument #1 to 'generateKirijiString' (number expected, got string)"},
      {"generateKanaString()", "",
       "test:1: bad argument #1 to 'generateKanaString' (number expected, got no value)"},
  };
  expectCases(cases);
}

TEST(KanaProcWrapper, ScriptChanges) {
  // Characters outside the source script pass through unchanged, as ・ and ABC do. A number is
  // converted to text first, but a boolean is refused.
  const Case cases[] = {
      {"katakanaToHiragana('カタカナ・ABC')", R"("かたかな・ABC")", ""},
      {"hiraganaToKatakana('ひらがな')", R"("ヒラガナ")", ""},
      {"hiraganaToKatakana('\\xff')", R"("")", ""},  // malformed UTF-8 gives empty text
      {"hiraganaToKatakana(12)", R"("12")", ""},
      {"katakanaToHiragana(true)", "",
       "test:1: bad argument #1 to 'katakanaToHiragana' (string expected, got boolean)"},
  };
  expectCases(cases);
}

TEST(KanaProcWrapper, RomanizationTypesIsANewTableOnEveryCall) {
  EXPECT_EQ(evalExpression("RomanizationTypes()").value, "{Hepburn=0,Kunrei=1,Nihon=2,Waapuro=3}");
  // With one shared table, the 9 written here would reach later scripts as the Hepburn type and
  // toRomaji would refuse it. The second result compares identity, so two tables with equal
  // contents still count as different.
  velra_test::LuaOutcome got = evalLua(
      "local a = RomanizationTypes(); a.Hepburn = 9\n"
      "return RomanizationTypes().Hepburn, a ~= RomanizationTypes()");
  EXPECT_EQ(got.value, "0, true") << got.error;
}

}  // namespace

// The sites a script's call records on, by name: what the script called (the
// binding and the operation it names) and nothing the operation runs
// through inside. The UTF-8 toRomaji records on the code-point form's site
// as well, as the code-point form it calls.
TEST(KanaProcWrapper, ACallRecordsOnlyOnTheSitesTheScriptCalled) {
  // The first use of the shared state creates it and registers its tables, which records on sites
  // of its own. Doing that here, before the first reset, keeps it out of the counts below.
  evalExpression("toRomaji('か', 0), fromRomaji('ka'), toKiriji('か'), fromKiriji('ка')");  // warm
  struct Case {
    const char* expression;
    std::map<std::string, std::pair<int, std::uint64_t>> sites;  // name: sites, calls
  };
  // For toRomaji, {2, 2} means two sites of the same name with one call each: the UTF-8 form and
  // the code-point form. 0x3400 is a rare kanji and not a common one, and both of those tests
  // record besides isJKanji itself.
  const Case cases[] = {
      {"toRomaji('きって', 0)", {{"l_toRomaji_string", {1, 1}}, {"toRomaji", {2, 2}}}},
      {"toRomaji('ゆうびんきょく', 0)", {{"l_toRomaji_string", {1, 1}}, {"toRomaji", {2, 2}}}},
      {"fromRomaji('tōkyō', true)", {{"l_fromRomaji_string", {1, 1}}, {"fromRomaji", {1, 1}}}},
      {"fromRomaji('ookii')", {{"l_fromRomaji_string", {1, 1}}, {"fromRomaji", {1, 1}}}},
      {"toKiriji('がっこう')", {{"l_toKiriji_string", {1, 1}}, {"toKiriji", {1, 1}}}},
      {"fromKiriji('о:ки:')", {{"l_fromKiriji_string", {1, 1}}, {"fromKiriji", {1, 1}}}},
      {"isJKanji(0x3400)", {{"l_isJKanji", {1, 1}}, {"isJKanji", {1, 1}}, {"isJCommonKanji", {1, 1}},
                            {"isJRareKanji", {1, 1}}}},
  };
  for (auto const& c : cases) {
    // Inside the loop, so that each expression is counted alone and not on top of the one before.
    Velra::Metrics::reset();
    velra_test::LuaOutcome got = evalExpression(c.expression);
    EXPECT_EQ(got.error, "") << c.expression;
    std::map<std::string, std::pair<int, std::uint64_t>> seen;
    for (auto const& row : Velra::Metrics::snapshot()) {
      // Sites may share a name, so rows are added up under it: one more site, and its calls on
      // top. A new map entry starts at zero for both.
      auto& entry = seen[row.site->name];
      entry.first += 1;
      entry.second += row.calls;
    }
    // Comparing whole maps fails on an unexpected site as well as on a missing one, which is what
    // shows that the inner steps of an operation stay unrecorded.
    EXPECT_EQ(seen, c.sites) << c.expression;
  }
}

// Self times of the nested sites add up to the binding's inclusive time.
TEST(KanaProcWrapper, NestedSelfTimesAddUpToTheBindingsTime) {
  // Clears what earlier calls left, so the sums cover just the loop below.
  Velra::Metrics::reset();
  EXPECT_EQ(evalLua("for i = 1, 100 do toRomaji('ちゅうごくご', 0) end").error, "");
  std::uint64_t self = 0, binding = 0;
  for (auto const& row : Velra::Metrics::snapshot()) {
    std::string name = row.site->name;
    // Self time leaves out the time spent in nested sites. If the binding took 100 ns in total,
    // the outer toRomaji 70 of them and the inner one 40, the self times would be 30, 30 and 40,
    // again 100. The inclusive time is taken from the binding alone, since adding the inner totals
    // would count the same time twice.
    if (name == "l_toRomaji_string" || name == "toRomaji") self += row.selfNs;
    if (name == "l_toRomaji_string") binding = row.totalNs;
  }
  // Without this, a run that recorded nothing would pass as 0 equal to 0.
  EXPECT_GT(binding, 0u);
  // Exact equality holds only while these are all the sites timed inside the binding; a further
  // nested site would take its share out of the sum.
  EXPECT_EQ(self, binding);
}
