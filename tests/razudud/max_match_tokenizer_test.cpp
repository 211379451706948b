/*
 * Runs the longest-match tokenizer over short texts and compares its tokens with exact strings.
 * tokenText prints a token as its text, its start and end counted in code points, u for unmatched
 * or k for known with an optional #id, and c with the character class. The tests build up from
 * plain runs to the forward pass, the choice against a backward pass, the UniDic re-check and the
 * Lua particle list; later ones use real JMdict and UniDic rows and MeCab. The Lua state is
 * shared, so the test that breaks the particle module has to put it back.
 */
#include "tokenizer/max_match_tokenizer.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "corpus/corpus_access_point.h"
#include "grammar/lemmatizer.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "luabind/lua_context.h"
#include "luabind/lua_exception.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "support/boundary_agreement.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/lua_helpers.h"
#include "support/sentence_corpus.h"
#include "support/temp_dir.h"
#include "support/token_text.h"
#include "support/tokenizer_fakes.h"
#include "support/unidic_lexicon.h"
#include "support/unidic_test_corpus.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/mecab_tokenizer.h"

namespace {

using Tokenizer::MaxMatchTokenizer;
using Tokenizer::Options;
using velra_test::FakeTokenizerDict;
using velra_test::morpheme;
using velra_test::tokenText;

// The fields in order, as the cases below show them at work: longest match in code points,
// backward pass, splitting a particle off a match, choice by frequency, and the UniDic re-check.
// With all but the split off, the first left-to-right result is final.
Options forwardOnly(bool split = true) { return {20, false, split, false, false}; }

// With an empty dictionary nothing is known, so the result shows only how runs are cut: hiragana
// falls apart into single code points, while Latin letters or digits stay together until the class
// changes. White space ends a run and gives no token, but it still counts in the offsets, so cd
// after ab and a tab starts at 3.
TEST(MaxMatchTokenizer, RunsAndCharacterClasses) {
  const FakeTokenizerDict dict({});
  const MaxMatchTokenizer tokenizer(dict, forwardOnly());
  struct Case {
    const char* text;
    const char* tokens;
  };
  // The classes seen here are 0 kanji, 1 hiragana, 3 ASCII letters, 4 ASCII digits, 5 punctuation
  // and 6 the rest, which takes in full-width letters and digits. U+9FBF still counts as kanji and
  // U+9FC0 right after it does not. The literal with the control character is cut in two because
  // the hex escape would otherwise swallow the b. Invalid UTF-8 empties the whole result, the
  // readable 猫 before it included.
  const Case cases[] = {
      {"あいうabc", "あ 0-1 u c1 | い 1-2 u c1 | う 2-3 u c1 | abc 3-6 u c3"},
      {"abc123", "abc 0-3 u c3 | 123 3-6 u c4"},
      {"ＡＢＣ", "ＡＢＣ 0-3 u c6"},
      {" \t\r\n\u3000 ", ""},
      {"ab\tcd", "ab 0-2 u c3 | cd 3-5 u c3"},
      {"ab\ncd", "ab 0-2 u c3 | cd 3-5 u c3"},
      {"ab\u3000cd", "ab 0-2 u c3 | cd 3-5 u c3"},
      {"\u9FBF\u9FC0", "\u9FBF 0-1 u c0 | \u9FC0 1-2 u c6"},
      {"１２３", "１２３ 0-3 u c6"},
      {"a\x01" "b", "a 0-1 u c3 | \x01 1-2 u c6 | b 2-3 u c3"},
      {"、。!?", "、。!? 0-4 u c5"},  // both punctuation tests give class 5
      {"猫\xE3\x81", ""},  // invalid UTF-8
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenText(tokenizer.tokenize(c.text)), c.tokens) << c.text;
}

TEST(MaxMatchTokenizer, ForwardLongestMatchAndTheParticleSplit) {
  // A word maps to its id and its frequency. 日 and 本屋 are bait: together they would cover 日本屋
  // completely, but the match from the left takes the longer 日本 and leaves 屋 unmatched.
  const FakeTokenizerDict dict({{U"日本", {10, 0}}, {U"日本は", {11, 0}}, {U"は", {12, 0}}, {U"日", {13, 0}},
                                {U"本屋", {14, 0}}});
  struct Case {
    const char* text;
    Options options;
    const char* tokens;
  };
  // With the split on, 日本は is matched and then cut into 日本 and は, which carry their own ids 10 and
  // 12. A limit of 0 leaves even the one-code-point word 日 unmatched, while abc stays one run. A
  // limit of 2 rules out the three code points of 日本は and reaches the same two tokens without a
  // split.
  const Case cases[] = {
      {"日本は", forwardOnly(true), "日本 0-2 k#10 c0 | は 2-3 k#12 c1"},
      {"日本は", forwardOnly(false), "日本は 0-3 k#11 c0"},
      {"日本屋", forwardOnly(), "日本 0-2 k#10 c0 | 屋 2-3 u c0"},
      {"ねこ", forwardOnly(), "ね 0-1 u c1 | こ 1-2 u c1"},
      {"日本は abc", {0, false, true, false, false}, "日 0-1 u c0 | 本 1-2 u c0 | は 2-3 u c1 | abc 4-7 u c3"},
      {"日本は", {2, false, true, false, false}, "日本 0-2 k#10 c0 | は 2-3 k#12 c1"},
      {"日本はネコ", forwardOnly(), "日本 0-2 k#10 c0 | は 2-3 k#12 c1 | ネ 3-4 u c2 | コ 4-5 u c2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, c.options).tokenize(c.text)), c.tokens) << c.text;
  EXPECT_EQ(MaxMatchTokenizer(dict, forwardOnly()).words("日本は本屋"),
            (std::vector<std::string>{"日本", "は", "本屋"}));
}

TEST(MaxMatchTokenizer, ChoiceBetweenTheTwoPasses) {
  using Words = std::map<std::u32string, FakeTokenizerDict::Word>;
  // The backward flag is off here, yet cases with these options expect backward splits: choosing
  // by frequency needs both passes and brings in the second one by itself.
  const Options frequency{20, false, false, true, false};
  const Options backward{20, true, false, false, false};
  struct Case {
    const char* name;
    Words words;
    const char* text;
    Options options;
    const char* tokens;
  };
  // For あいう the forward pass gives あい+う and the backward pass, matching from the end, あ+いう. In the
  // first case the sums are 1+1=2 against 10+10=20, so backward wins; in the second 30+1=31 beats
  // 20. For あいうえ forward ends in three tokens (あい, う, え) and backward in two, which decides when
  // the sums are equal or not used.
  const Case cases[] = {
      {"larger frequency sum wins", {{U"あい", {1, 1}}, {U"う", {2, 1}}, {U"あ", {3, 10}}, {U"いう", {4, 10}}},
       "あいう", frequency, "あ 0-1 k#3 c1 | いう 1-3 k#4 c1"},
      {"smaller frequency sum loses", {{U"あい", {1, 30}}, {U"う", {2, 1}}, {U"あ", {3, 10}}, {U"いう", {4, 10}}},
       "あいう", frequency, "あい 0-2 k#1 c1 | う 2-3 k#2 c1"},
      {"equal sums: fewer tokens", {{U"あい", {1, 0}}, {U"いうえ", {2, 0}}},
       "あいうえ", frequency, "あ 0-1 u c1 | いうえ 1-4 k#2 c1"},
      {"backward pass alone: fewer tokens", {{U"あい", {1, 0}}, {U"いうえ", {2, 0}}},
       "あいうえ", backward, "あ 0-1 u c1 | いうえ 1-4 k#2 c1"},
      {"equal counts: fewer unmatched", {{U"あい", {1, 0}}, {U"いう", {2, 0}}, {U"あ", {3, 0}}},
       "あいう", backward, "あ 0-1 k#3 c1 | いう 1-3 k#2 c1"},
      {"equal counts and unmatched: forward", {{U"あい", {1, 0}}, {U"いう", {2, 0}}},
       "あいう", backward, "あい 0-2 k#1 c1 | う 2-3 u c1"},
      {"no second pass", {{U"あい", {1, 0}}, {U"いうえ", {2, 0}}},
       "あいうえ", forwardOnly(false), "あい 0-2 k#1 c1 | う 2-3 u c1 | え 3-4 u c1"},
  };
  for (const Case& c : cases) {
    const FakeTokenizerDict dict(c.words);
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, c.options).tokenize(c.text)), c.tokens) << c.name;
  }
}

TEST(MaxMatchTokenizer, DefaultBodiesGiveNoIdsAndZeroSums) {
  // Forward あい+う and backward あ+いう tie on count and unmatched tokens:
  // with every frequency 0 the forward result stays.
  const velra_test::ContainsOnlyDict dict({U"あい", U"う", U"あ", U"いう", U"いうえ"});
  // For あいうえ the sums are 0 as well, but there is no tie: forward needs あい+う+え with え unmatched,
  // while backward covers everything with あ+いうえ.
  const Options frequency{20, false, false, true, false};
  EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, frequency).tokenize("あいう")), "あい 0-2 k c1 | う 2-3 k c1");
  EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, frequency).tokenize("あいうえ")),
            "あ 0-1 k c1 | いうえ 1-4 k c1");
  // These two guard the test itself: if the fake overrode the lookups, the strings above would
  // prove nothing about the default bodies.
  EXPECT_TRUE(dict.keepsDefaultLookupId());
  EXPECT_TRUE(dict.keepsDefaultFrequency());
}

// The re-check takes a match written wholly in hiragana and longer than one code point, and looks
// for the cheapest way to cover it with UniDic morphemes, adding up their costs. Two or more
// segments replace the token; a single one leaves it as it was.
TEST(MaxMatchTokenizer, UniDicRecheckOfAllHiraganaMatches) {
  const FakeTokenizerDict dict({{U"たべた", {7, 0}}, {U"たべ", {8, 0}}, {U"あいう", {9, 0}}, {U"タベタ", {10, 0}},
                                {U"食べた", {11, 0}}, {U"あ", {12, 0}}, {U"まみむ", {13, 0}}});
  const Options recheck{20, false, false, false, true};
  struct Case {
    const char* name;
    std::vector<Grammar::UniDicMorpheme> morphemes;
    const char* text;
    const char* tokens;
  };
  // A morpheme is given by its surface and cost. In the first case たべ+た costs 150 and nothing else
  // covers たべた, so it is split; in the second the whole word costs 10 and stays. Split pieces are
  // known but carry no id, even たべ, which the dictionary has as 8. With signed costs あ+いう comes to
  // -200 and beats 50. Pieces of a match at offset 4 must come out as 4-6 and 6-7, not 0-2 and
  // 2-3.
  const Case cases[] = {
      {"split into two known segments", {morpheme("たべ", 100), morpheme("た", 50)}, "たべた",
       "たべ 0-2 k c1 | た 2-3 k c1"},
      {"one segment leaves the token", {morpheme("たべた", 10), morpheme("たべ", 100), morpheme("た", 50)}, "たべた",
       "たべた 0-3 k#7 c1"},
      // A path with an uncovered piece no longer replaces the dictionary word.
      {"an uncovered code point keeps the word", {morpheme("たべ", 100)}, "たべた", "たべた 0-3 k#7 c1"},
      {"nothing covered keeps the word", {}, "まみむ", "まみむ 0-3 k#13 c1"},
      {"negative costs are signed", {morpheme("あいう", 50), morpheme("あ", -100), morpheme("いう", -100)}, "あいう",
       "あ 0-1 k c1 | いう 1-3 k c1"},
      // あ+いう and あい+う cost 3 with two segments each: the first found stays.
      {"equal cost: first found", {morpheme("あ", 1), morpheme("あい", 2), morpheme("いう", 2), morpheme("う", 1)},
       "あいう", "あ 0-1 k c1 | いう 1-3 k c1"},
      // One segment at equal cost beats two.
      {"equal cost: fewer segments", {morpheme("あいう", 3), morpheme("あ", 1), morpheme("いう", 2)}, "あいう",
       "あいう 0-3 k#9 c1"},
      {"offsets in the whole text", {morpheme("たべ", 100), morpheme("た", 50)}, "abc たべた",
       "abc 0-3 u c3 | たべ 4-6 k c1 | た 6-7 k c1"},
      {"katakana, kanji and one code point stay", {morpheme("タ", 1), morpheme("ベ", 1), morpheme("食", 1),
                                                   morpheme("べ", 1), morpheme("た", 1)},
       "タベタ 食べた あ", "タベタ 0-3 k#10 c2 | 食べた 4-7 k#11 c0 | あ 8-9 k#12 c1"},
  };
  for (const Case& c : cases) {
    const velra_test::FakeUniDicSource source(c.morphemes);
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, recheck, &source).tokenize(c.text)), c.tokens) << c.name;
  }
  // Without a source, or with the switch off, nothing is re-checked.
  const velra_test::FakeUniDicSource source({morpheme("たべ", 100), morpheme("た", 50)});
  EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, recheck).tokenize("たべた")), "たべた 0-3 k#7 c1");
  EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, forwardOnly(), &source).tokenize("たべた")), "たべた 0-3 k#7 c1");
  // The fake collects its calls across tokenizers, so this has to be checked before the next
  // tokenize. It shows that with the switch off the source is not even asked.
  EXPECT_TRUE(source.prefixCalls.empty());
  // One question per position, on the rest of the token.
  MaxMatchTokenizer(dict, recheck, &source).tokenize("たべた");
  // Asking for the prefixes of the rest at each start takes three questions for three code points,
  // instead of one for each of the six substrings.
  EXPECT_EQ(source.prefixCalls, (std::vector<std::string>{"たべた", "べた", "た"}));
}

// The module as the library carries it, restored after a test broke it.
constexpr char kBreakParticles[] = R"(
  savedParticles = package.preload.LexiconParticles
  package.loaded.LexiconParticles = nil
  package.preload.LexiconParticles = function() error("particles are broken") end)";
// savedParticles is a Lua global, which is how the loader survives from the breaking script to
// this one. require returns what package.loaded holds before it looks at preload, so the entry is
// cleared to make the next require run the loader set here.
constexpr char kRestoreParticles[] = R"(
  package.loaded.LexiconParticles = nil
  package.preload.LexiconParticles = savedParticles)";

// One tokenizer goes through a harmless text, a failure and a recovery. The failed load must not
// be remembered, or the last call would throw as well or return 日本は unsplit.
TEST(MaxMatchTokenizer, AFailingParticleModuleThrowsAndTheNextCallTriesAgain) {
  const FakeTokenizerDict dict({{U"日本", {10, 0}}, {U"日本は", {11, 0}}});
  const MaxMatchTokenizer tokenizer(dict, forwardOnly());
  ASSERT_EQ(velra_test::runLua(kBreakParticles), "");
  // Nothing asks for the set when no match is longer than one code point.
  EXPECT_EQ(tokenText(tokenizer.tokenize("猫")), "猫 0-1 u c0");
  try {
    tokenizer.tokenize("日本は");
    ADD_FAILURE() << "no exception";
  } catch (const LuaScripting::LuaException& e) {
    // Lua's error puts the position in front of its message, so the text is searched for and not
    // compared.
    EXPECT_NE(std::string(e.what()).find("particles are broken"), std::string::npos) << e.what();
  }
  // The Lua lock was released.
  std::thread([] { EXPECT_EQ(velra_test::runLua("return 1"), ""); }).join();
  // The checks since the module was broken are not fatal, so a failed one still reaches this
  // restore. Later tests in the same process need the module.
  ASSERT_EQ(velra_test::runLua(kRestoreParticles), "");
  // は is unmatched since this dictionary has no such word: the split comes from the particle list,
  // and the pieces are looked up on their own.
  EXPECT_EQ(tokenText(tokenizer.tokenize("日本は")), "日本 0-2 k#10 c0 | は 2-3 u c1");
}

// Sets up a possible lock-order deadlock: this thread holds the Lua mutex and uses the particle
// list while another is in the middle of its own first use, waiting for that mutex. If the first
// use kept an inner lock while waiting, each thread would hold what the other needs.
TEST(MaxMatchTokenizer, FirstUseFromAThreadThatHoldsTheLuaMutexFinishes) {
  // A hang here would never end the test: a watchdog ends the process.
  std::atomic<bool> finished{false};
  // Waits 300 times 100 ms, about 30 seconds, then leaves through _exit, which runs no destructors
  // or exit handlers that could hang on the stuck threads. Only non-fatal checks may stand between
  // here and the join: an ASSERT would return with the thread still joinable, and its destructor
  // would call std::terminate.
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) {
      std::fputs("deadlock: the particle set's first use hung\n", stderr);
      _exit(3);
    }
  });
  const FakeTokenizerDict dict({{U"日本", {10, 0}}, {U"日本は", {11, 0}}, {U"は", {12, 0}}});
  const MaxMatchTokenizer tokenizer(dict, forwardOnly());
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::string other;
  {
    std::lock_guard lock(context.mutex);  // as a script calling the tokenizer does
    std::thread second([&] { other = tokenText(tokenizer.tokenize("日本は")); });
    // Gives the second thread time to get as far as the mutex. This is only a matter of
    // likelihood, but the expected tokens hold whichever thread comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(tokenText(tokenizer.tokenize("日本は")), "日本 0-2 k#10 c0 | は 2-3 k#12 c1");
    // The second thread waits for the mutex, which is released here.
    context.mutex.unlock();
    second.join();
    // The lock_guard unlocks at the end of the scope, so the mutex has to be held again by then.
    context.mutex.lock();
  }
  EXPECT_EQ(other, "日本 0-2 k#10 c0 | は 2-3 k#12 c1");
  // Set before the join, or the watchdog would run out its 30 seconds and end a passing test with
  // status 3.
  finished = true;
  watchdog.join();
}

TEST(MaxMatchTokenizer, RealDataJmdictEntriesUniDicRowsAndTheParticleModule) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  velra_test::TempDir dir;
  const std::string path = velra_test::makeUniDicTestCorpus(
      dir.path().string(), velra_test::CorpusForm::AsBuilt, {"ました", "まし", "た", "日本", "語", "は", "猫"});
  {
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    // The word tables are emptied first, so that the ids compared below come from the JMdict
    // entries loaded next. The block closes this writing connection before the corpus is opened.
    db.exec("DELETE FROM KanjiElement; DELETE FROM ReadElement;");
    velra_test::loadJmdictXml(db, {"日本語", "日本", "ました", "猫", "は"}, xml.string());
  }
  // From here to the tokenizer, each object is built on a pointer or reference to an earlier one,
  // so the order of declaration also gives the right order of destruction.
  Razudud::CorpusAccessPoint corpus(path);
  Search::DictSearch::JMDICT jmdict(&corpus);
  Search::DictSearch::UNIDICT unidict(&corpus);
  const Tokenizer::JMDictTokenizerDict dict(&jmdict);
  const Grammar::UniDicLemmatizerSource source(&unidict);
  const MaxMatchTokenizer tokenizer(dict, {20, false, true, true, true}, &source);
  const auto tokens = tokenizer.tokenize("日本語は猫 ました");
  // 日本語 and 猫 are JMdict words; は splits off; ました (真下 in JMdict,
  // written in hiragana) is re-split by UniDic into まし + た.
  ASSERT_EQ(tokens.size(), 5u) << tokenText(tokens);
  EXPECT_EQ(tokens[0].text, "日本語");
  EXPECT_TRUE(tokens[0].known);
  EXPECT_EQ(tokens[0].dict_id, jmdict.id_by_kanji("日本語").front());
  EXPECT_EQ(tokens[1].text, "は");
  EXPECT_EQ(tokens[2].text, "猫");
  EXPECT_EQ(tokens[2].dict_id, jmdict.id_by_kanji("猫").front());
  EXPECT_EQ(tokens[3].text, "まし");
  // The five code points of 日本語は猫 and one skipped space come before まし.
  EXPECT_EQ(tokens[3].start, 6u);
  EXPECT_EQ(tokens[4].text, "た");
  EXPECT_EQ(tokens[4].end, 9u);
  EXPECT_FALSE(tokens[3].dict_id);
}

TEST(MaxMatchTokenizer, NoTokenStartsWithASmallKanaALongMarkOrAVoicingMark) {
  // ち and っと are traps. Taking ち would leave ょ to start the next token, and っと may not start in
  // the middle of a run, though it is the longest word at the end of ちょっと and the backward pass
  // meets it first. Both passes therefore settle on the unmatched ちょっ (0-3) and と.
  const FakeTokenizerDict dict({{U"ち", {1, 0}}, {U"と", {2, 0}}, {U"ラ", {3, 0}}, {U"メン", {4, 0}}, {U"か", {5, 0}},
                                {U"ヶ月", {6, 0}}, {U"いっ", {7, 0}}, {U"っと", {8, 0}}});
  const Options backward{20, true, false, false, false};
  struct Case {
    const char* text;
    Options options;
    const char* tokens;
  };
  // A voicing mark is not composed with its kana: か and U+3099 stay two code points, so ち starts
  // at 2. か alone is a word, yet the pair is unmatched because the mark cannot be left behind.
  const Case cases[] = {
      // The syllable that no word fits is one unmatched token.
      {"ちょっと", forwardOnly(), "ちょっ 0-3 u c1 | と 3-4 k#2 c1"},
      {"ちょっと", backward, "ちょっ 0-3 u c1 | と 3-4 k#2 c1"},
      {"ラーメン", forwardOnly(), "ラー 0-2 u c2 | メン 2-4 k#4 c2"},
      {"ラーメン", backward, "ラー 0-2 u c2 | メン 2-4 k#4 c2"},
      {"か\u3099ち", forwardOnly(), "か\u3099 0-2 u c1 | ち 2-3 k#1 c1"},
      {"か\u309Bち", backward, "か\u309B 0-2 u c1 | ち 2-3 k#1 c1"},
      // A word that would leave a small kana to start the next token is
      // passed over: いっと is いっ+と, never い+っと.
      {"いっと", forwardOnly(), "いっ 0-2 k#7 c1 | と 2-3 k#2 c1"},
      {"いっと", backward, "いっ 0-2 k#7 c1 | と 2-3 k#2 c1"},
      // ヶ stands for 箇 and starts words; a run may start with a small kana.
      {"一ヶ月", forwardOnly(), "一 0-1 u c0 | ヶ月 1-3 k#6 c2"},
      {"っと", forwardOnly(), "っと 0-2 k#8 c1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, c.options).tokenize(c.text)), c.tokens) << c.text;
}

TEST(MaxMatchTokenizer, FewerUnmatchedTokensWinOverAFrequencySum) {
  // The split that leaves less text unmatched wins whatever the sums.
  using Words = std::map<std::u32string, FakeTokenizerDict::Word>;
  const Options frequency{20, false, false, true, false};
  struct Case {
    const char* name;
    Words words;
    const char* text;
    const char* tokens;
  };
  // In the first case forward gives あい+う with a sum of 180 but leaves え over, while backward
  // covers all of it with a sum of 2 and wins. In the second, forward covers the text with a sum
  // of 2, and backward's 90 does not help it because あ is left over. The third leaves nothing over
  // either way, so 20 beats 2.
  const Case cases[] = {
      {"fewer unmatched beats a larger sum", {{U"あい", {1, 90}}, {U"う", {2, 90}}, {U"あ", {3, 1}}, {U"いうえ", {4, 1}}},
       "あいうえ", "あ 0-1 k#3 c1 | いうえ 1-4 k#4 c1"},
      {"forward covers, backward does not", {{U"あいう", {1, 1}}, {U"え", {2, 1}}, {U"いうえ", {3, 90}}},
       "あいうえ", "あいう 0-3 k#1 c1 | え 3-4 k#2 c1"},
      {"equal unmatched: the larger sum", {{U"あい", {1, 1}}, {U"う", {2, 1}}, {U"あ", {3, 10}}, {U"いう", {4, 10}}},
       "あいう", "あ 0-1 k#3 c1 | いう 1-3 k#4 c1"},
  };
  for (const Case& c : cases) {
    const FakeTokenizerDict dict(c.words);
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, frequency).tokenize(c.text)), c.tokens) << c.name;
  }
}

TEST(MaxMatchTokenizer, TheRecheckNeverTradesAWordForUnmatchedPieces) {
  const FakeTokenizerDict dict({{U"やっと", {1, 0}}, {U"たべた", {2, 0}}, {U"ちょっとした", {3, 0}}});
  const Options recheck{20, false, false, false, true};
  struct Case {
    const char* name;
    std::vector<Grammar::UniDicMorpheme> morphemes;
    const char* text;
    const char* tokens;
  };
  // や+っ+と comes to 1265-475+100=890, less than the 1357 of やっと, so only the rule on small kana
  // keeps the word whole. In the second case ちょっと+し+た costs -461+10+10=-441; ち is a trap, since ょ
  // may not start the piece after it.
  const Case cases[] = {
      // や+っ+と is cheapest, but っ may not start a piece; やっ is no morpheme.
      {"no piece starts with a small kana", {morpheme("や", 1265), morpheme("っ", -475), morpheme("と", 100),
                                             morpheme("やっと", 1357)},
       "やっと", "やっと 0-3 k#1 c1"},
      {"known pieces only split it", {morpheme("ちょっと", -461), morpheme("し", 10), morpheme("た", 10),
                                      morpheme("ち", 1), morpheme("ょ", 1)},
       "ちょっとした", "ちょっと 0-4 k c1 | し 4-5 k c1 | た 5-6 k c1"},
  };
  for (const Case& c : cases) {
    const velra_test::FakeUniDicSource source(c.morphemes);
    EXPECT_EQ(tokenText(MaxMatchTokenizer(dict, recheck, &source).tokenize(c.text)), c.tokens) << c.name;
  }
}

// Code points that no token may start with, unless its run starts there.
bool startsWithDependent(const std::string& text) {
  // ヶ is not in the list, as words such as ヶ月 do start with it. The comparison is made in UTF-32
  // because these letters take several bytes in UTF-8, and a single byte would not tell them
  // apart.
  static constexpr std::u32string_view kDependents = U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮー\u3099\u309A\u309B\u309C";
  const std::u32string cps = UnicodeConvert::detail::utf8ToUtf32(text);
  return !cps.empty() && kDependents.find(cps[0]) != std::u32string_view::npos;
}

TEST(MaxMatchTokenizer, RealDataWordsThatLostASyllable) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // ちょっと and やっと must come through whole, with no loose っ or ょ, whether they stand alone, after a
  // particle or before a verb.
  const Case cases[] = {
      {"きみにちょっとした", {"きみ", "に", "ちょっと", "し", "た"}},
      {"やっと", {"やっと"}},
      {"ちょっと", {"ちょっと"}},
      {"やっと会った", {"やっと", "会っ", "た"}},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  // Built once from all the texts. It hands out the dictionary and the source the tokenizer works
  // with, so it has to outlive the tokenizer.
  velra_test::SentenceCorpus corpus(texts, xml.string());
  const MaxMatchTokenizer tokenizer(corpus.dict(), {20, false, true, true, true}, &corpus.source());
  for (const Case& c : cases) EXPECT_EQ(tokenizer.words(c.text), c.words) << c.text;
}

// The boundary agreement of the longest match and of the lemmatizer with the
// MeCab engine on real sentences is printed, not asserted: it is a figure to
// watch. What is asserted: no token starts inside a syllable.
TEST(MaxMatchTokenizer, RealDataTatoebaSentencesAgainstTheMeCabEngine) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  VELRA_REQUIRE_DATA_FILE(tatoeba, "tatoeba/sample/jpn_sentences.tsv.bz2");
  const std::vector<std::string> texts = velra_test::tatoebaSentences(tatoeba, 1000);
  velra_test::SentenceCorpus corpus(texts, xml.string());
  const MaxMatchTokenizer tokenizer(corpus.dict(), {20, false, true, true, true}, &corpus.source());
  velra_test::TempDir dir;
  velra_test::linkMecabDictionary(dir.file("unidic-mecab"));
  const Tokenizer::MeCabTokenizer mecab({dir.file("unidic-mecab"), true, 6}, &corpus.dict());
  ASSERT_TRUE(mecab.ok()) << mecab.error();
  const Tokenizer::MeCabTokenizer morphemes({dir.file("unidic-mecab"), false, 6}, nullptr);
  const Grammar::Lemmatizer lemmatizer(corpus.source(), nullptr);
  // Against the engine as the factory makes it (compounds merged) and against
  // MeCab's morphemes alone.
  velra_test::BoundaryAgreement maxMatch, analyze, maxMatchMorphemes, analyzeMorphemes;
  for (const std::string& text : texts) {
    // Token offsets count code points, so the length is taken from the UTF-32 form; kana and
    // common kanji take three bytes each in UTF-8.
    const std::size_t length = UnicodeConvert::detail::utf8ToUtf32(text).size();
    const auto reference = velra_test::piecesOf(mecab.tokenize(text));
    const auto plain = velra_test::piecesOf(morphemes.tokenize(text));
    const auto tokens = velra_test::piecesOf(tokenizer.tokenize(text));
    const auto records = velra_test::piecesOf(lemmatizer.analyze(text));
    maxMatch.add(tokens, reference, length);
    analyze.add(records, reference, length);
    maxMatchMorphemes.add(tokens, plain, length);
    analyzeMorphemes.add(records, plain, length);
    const auto found = tokenizer.tokenize(text);
    // Starts at 1 because the first token opens a run, where a small kana may stand. A start
    // beyond the previous end means that white space was skipped, so that token opens a run as
    // well.
    for (std::size_t i = 1; i < found.size(); ++i) {
      if (found[i].start != found[i - 1].end) continue;  // a new run
      EXPECT_FALSE(startsWithDependent(found[i].text)) << text << ": " << tokenText(found);
    }
  }
  // The c_str pointers come from temporary strings, which live until the whole printf call is
  // done.
  std::printf("boundary agreement on %zu Tatoeba sentences\n"
              "  with the MeCab engine:    longest match %s, Morph.analyze %s\n"
              "  with MeCab's morphemes:   longest match %s, Morph.analyze %s\n",
              texts.size(), maxMatch.text().c_str(), analyze.text().c_str(), maxMatchMorphemes.text().c_str(),
              analyzeMorphemes.text().c_str());
}

}  // namespace
