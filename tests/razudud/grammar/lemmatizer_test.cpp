/*
 * Checks Lemmatizer's two ways in against fake and real UniDic data. lemmatize takes its argument
 * as one word and tries the optional reader, then the source's row, then the fallback, while
 * analyze cuts a text into the path of morphemes with the lowest total cost. The fakes record what
 * they are asked, so the tests can check which step was reached as well as what came back.
 * RealUniDic gives the same class a source over a corpus built in a temporary directory.
 */
#include "grammar/lemmatizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "corpus/corpus_access_point.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search_unidict.h"
#include "support/temp_dir.h"
#include "support/tokenizer_fakes.h"
#include "support/unidic_test_corpus.h"

namespace {

using Grammar::LemmaResult;
using Grammar::Lemmatizer;
using velra_test::morpheme;

// Reading, conjugation type and conjugation form are fixed marks: ヨミ, 型 and 形 in a result show
// that it was filled from a row, and their absence that it was not.
Search::UniDicEntry entry(const char* surface, const char* lemma, const char* pos) {
  Search::UniDicEntry e;
  e.surface = surface;
  e.lemma = lemma;
  e.lemma_reading = "ヨミ";
  e.POS1 = pos;
  e.conjugation_type = "型";
  e.conjugation_form = "形";
  return e;
}

// Answers for a few words, "" for the rest, and records what it was asked.
struct RecordingFallback {
  std::string operator()(std::string_view word) {
    asked->emplace_back(word);
    return word == "食べた" ? "食べる" : "";
  }
  // A pointer, so that a copy of the functor still writes to the test's own vector. That vector
  // must outlive the Lemmatizer holding the functor.
  std::vector<std::string>* asked;
};

TEST(Lemmatizer, TheThreeShapesOfLemmatize) {
  velra_test::FakeUniDicSource source({});
  // The key is the word looked up and need not match the row's surface. Rows with an empty surface
  // show which fields come from the row and which from the word.
  source.entries = {
      {"猫", entry("猫", "猫", "名詞")},
      {"ネコ", entry("ネコ", "", "名詞")},  // empty lemma: the surface
      {"行く", entry("", "", "動詞")},
      {"高い", entry("", "", "形容詞")},
      {"静か", entry("", "", "形状詞")},
      {"です", entry("", "", "助動詞")},
      {"本", entry("", "", "名詞")},  // other parts of speech get the word
  };
  std::vector<std::string> asked;
  const Lemmatizer lemmatizer(source, RecordingFallback{&asked});
  struct Case {
    const char* word;
    LemmaResult result;
  };
  // The surface comes from the row even when empty: 本 gives surface "" but lemma 本. An empty lemma
  // stays empty for 動詞, 形容詞, 形状詞 and 助動詞. The last flag is true just for the fallback's answer,
  // 食べた. When the fallback returns "", the word becomes its own lemma and is not found; the
  // invalid byte \xff passes through unchanged in the same way.
  const Case cases[] = {
      {"", {"", "", "", "", "", "", false, false}},
      {"猫", {"猫", "猫", "ヨミ", "名詞", "型", "形", true, false}},
      {"ネコ", {"ネコ", "ネコ", "ヨミ", "名詞", "型", "形", true, false}},
      {"行く", {"", "", "ヨミ", "動詞", "型", "形", true, false}},
      {"高い", {"", "", "ヨミ", "形容詞", "型", "形", true, false}},
      {"静か", {"", "", "ヨミ", "形状詞", "型", "形", true, false}},
      {"です", {"", "", "ヨミ", "助動詞", "型", "形", true, false}},
      {"本", {"", "本", "ヨミ", "名詞", "型", "形", true, false}},
      {"食べた", {"食べた", "食べる", "", "", "", "", true, true}},
      {"ぬぬぬ", {"ぬぬぬ", "ぬぬぬ", "", "", "", "", false, false}},
      {"\xff", {"\xff", "\xff", "", "", "", "", false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(lemmatizer.lemmatize(c.word), c.result) << c.word;
  // The empty word asks nothing; a UniDic word does not reach the fallback.
  EXPECT_EQ(source.lookups.front(), "猫");
  EXPECT_EQ(asked, (std::vector<std::string>{"食べた", "ぬぬぬ", "\xff"}));
  // Without a fallback a word UniDic lacks is not found.
  EXPECT_EQ(Lemmatizer(source, nullptr).lemmatize("食べた"), (LemmaResult{"食べた", "食べた", "", "", "", "", false, false}));
}

// A reader's record wins over the row of the whole surface and over the
// fallback; where it reads nothing, lemmatize goes on as without it.
TEST(Lemmatizer, AReaderComesFirst) {
  velra_test::FakeUniDicSource source({});
  source.entries = {{"した", entry("した", "下", "名詞")}, {"猫", entry("猫", "猫", "名詞")}};
  std::vector<std::string> read, asked;
  const LemmaResult suru{"した", "為る", "スル", "動詞", "サ行変格", "連用形-一般", true, false};
  const Lemmatizer lemmatizer(source, RecordingFallback{&asked}, [&](std::string_view word) {
    read.emplace_back(word);
    // Both words get the same record. 食べた has no row here and the fallback would say 食べる, so the
    // lemma 為る can have come from the reader alone.
    return word == "した" || word == "食べた" ? std::optional<LemmaResult>(suru) : std::nullopt;
  });
  EXPECT_EQ(lemmatizer.lemmatize("した"), suru);
  EXPECT_EQ(lemmatizer.lemmatize("食べた").lemma, "為る");  // not the fallback's
  EXPECT_EQ(lemmatizer.lemmatize("猫"), (LemmaResult{"猫", "猫", "ヨミ", "名詞", "型", "形", true, false}));
  EXPECT_EQ(lemmatizer.lemmatize("ぬぬぬ"), (LemmaResult{"ぬぬぬ", "ぬぬぬ", "", "", "", "", false, false}));
  EXPECT_EQ(lemmatizer.lemmatize(""), LemmaResult{});
  EXPECT_EQ(read, (std::vector<std::string>{"した", "食べた", "猫", "ぬぬぬ"}));
  // した and 食べた stop at the reader and 猫 at its row, which leaves ぬぬぬ as the one word to reach the
  // fallback.
  EXPECT_EQ(asked, std::vector<std::string>{"ぬぬぬ"});
  // analyze cuts by word costs; a code point UniDic lacks is no inflected
  // word to read.
  read.clear();
  EXPECT_EQ(lemmatizer.analyze("猫").size(), 1u);
  EXPECT_TRUE(read.empty());
}

// 犬 and 😀 are absent from the word list, and the split test relies on that for its not-found
// records. 食 and べ are listed beside 食べ to give analyze a competing cut.
struct RealUniDic {
  RealUniDic()
      : corpus(velra_test::makeUniDicTestCorpus(
            dir.path().string(), velra_test::CorpusForm::AsBuilt,
            {"する", "来る", "が", "食べる", "いる", "食べ", "た", "食", "べ", "猫"})),
        unidict(&corpus),
        source(&unidict) {}
  // The order of these members matters: each later one is built from the path or address of the
  // one before, and destruction runs in reverse, so the directory goes last.
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus;
  Search::DictSearch::UNIDICT unidict;
  Grammar::UniDicLemmatizerSource source;
};

TEST(Lemmatizer, CheapestRealEntries) {
  RealUniDic real;
  const Lemmatizer lemmatizer(real.source, nullptr);
  struct Case {
    const char* word;
    const char* lemma;
    const char* conjugationForm;
  };
  // する and 来る are spelt alike in 終止形 and 連体形, so the expected form depends on which of the
  // competing rows is taken.
  const Case cases[] = {
      {"する", "為る", "連体形-一般"}, {"来る", "来る", "終止形-一般"}, {"が", "が", "*"},
      {"食べる", "食べる", "連体形-一般"}, {"いる", "居る", "連体形-一般"},
  };
  for (const Case& c : cases) {
    const LemmaResult r = lemmatizer.lemmatize(c.word);
    EXPECT_TRUE(r.found) << c.word;
    EXPECT_EQ(r.lemma, c.lemma) << c.word;
    EXPECT_EQ(r.conj_form, c.conjugationForm) << c.word;
  }
}

TEST(Lemmatizer, AnalyzeSplitsRealTextIntoItsCheapestMorphemes) {
  RealUniDic real;
  const Lemmatizer lemmatizer(real.source, nullptr);
  EXPECT_EQ(lemmatizer.analyze("食べた"),
            (std::vector<LemmaResult>{{"食べ", "食べる", "タベル", "動詞", "下一段-バ行", "連用形-一般", true, false},
                                      {"た", "た", "タ", "助動詞", "助動詞-タ", "連体形-一般", true, false}}));
  // Code points UniDic lacks are one not-found record each, in order.
  EXPECT_EQ(lemmatizer.analyze("犬😀"),
            (std::vector<LemmaResult>{{"犬", "犬", "", "", "", "", false, false},
                                      {"😀", "😀", "", "", "", "", false, false}}));
  const auto mixed = lemmatizer.analyze("猫😀た");
  // Stops the test here on a wrong size, since the lines below index all three records.
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_TRUE(mixed[0].found);
  EXPECT_FALSE(mixed[1].found);
  EXPECT_EQ(mixed[2].lemma, "た");
  EXPECT_TRUE(lemmatizer.analyze("").empty());
  // The text ends in two bytes of a three-byte character. analyze then returns nothing at all, not
  // even the valid 食べ before it.
  EXPECT_TRUE(lemmatizer.analyze("食べ\xe3\x81").empty());
}

TEST(Lemmatizer, AnalyzeTiesAndSignedCosts) {
  struct Case {
    const char* name;
    std::vector<Grammar::UniDicMorpheme> morphemes;
    std::vector<std::string> surfaces;
  };
  // Every case cuts あいう. In the first, あ + いう costs 2 against 14 for あい + う; in the third, both
  // cuts cost 3 in two segments. With negative costs, -200 beats -10 although it takes more
  // segments. In the last, あい at 250000 loses to separate あ and い, so two unmatched steps together
  // cost less than that.
  const Case cases[] = {
      {"cheapest path", {morpheme("あい", 5), morpheme("あ", 1), morpheme("いう", 1), morpheme("う", 9)},
       {"あ", "いう"}},
      {"equal cost: fewer segments", {morpheme("あいう", 3), morpheme("あ", 1), morpheme("いう", 2)}, {"あいう"}},
      {"equal cost and segments: first found",
       {morpheme("あ", 1), morpheme("あい", 2), morpheme("いう", 2), morpheme("う", 1)}, {"あ", "いう"}},
      {"negative costs", {morpheme("あいう", -10), morpheme("あ", -100), morpheme("いう", -100)}, {"あ", "いう"}},
      {"the unmatched step is dearer than any morpheme", {morpheme("あ", 99999)}, {"あ", "い", "う"}},
      {"a very dear morpheme loses to unmatched steps", {morpheme("あい", 250000)}, {"あ", "い", "う"}},
  };
  for (const Case& c : cases) {
    const velra_test::FakeUniDicSource source(c.morphemes);
    std::vector<std::string> surfaces;
    for (const LemmaResult& r : Lemmatizer(source, nullptr).analyze("あいう")) surfaces.push_back(r.surface);
    EXPECT_EQ(surfaces, c.surfaces) << c.name;
  }
  // A morpheme's empty lemma becomes its surface; the rule on parts of speech
  // of lemmatize does not apply.
  const velra_test::FakeUniDicSource source({morpheme("あ", 1, "", "動詞")});
  EXPECT_EQ(Lemmatizer(source, nullptr).analyze("あ").front().lemma, "あ");
}

TEST(Lemmatizer, AnalyzeAsksTheSourceAboutTwentyCodePointsAtMost) {
  // The source reads no more of its text, so the records stay those of the
  // whole rest; a morpheme of exactly twenty code points is still found.
  const std::string twenty = "あいうえおかきくけこさしすせそたちつてと";
  const velra_test::FakeUniDicSource source({morpheme(twenty.c_str(), 1), morpheme("な", 1), morpheme("に", 1)});
  std::string text;
  // Each round is 22 code points and gives three records, twenty, な and に, hence 15 in all.
  for (int i = 0; i < 5; ++i) text += twenty + "なに";
  std::vector<std::string> surfaces;
  for (const LemmaResult& r : Lemmatizer(source, nullptr).analyze(text)) surfaces.push_back(r.surface);
  EXPECT_EQ(surfaces.size(), 15u);
  EXPECT_EQ(surfaces.front(), twenty);
  const std::u32string all = UnicodeConvert::detail::utf8ToUtf32(text);
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(source.prefixCalls.empty());
  for (const std::string& call : source.prefixCalls) {
    const std::u32string asked = UnicodeConvert::detail::utf8ToUtf32(call);
    EXPECT_LE(asked.size(), 20u) << call;
    EXPECT_NE(all.find(asked), std::u32string::npos) << call;
  }
  // The first request is a full window of twenty code points; near the end the window shrinks to
  // what is left, here the single に.
  EXPECT_EQ(source.prefixCalls.front(), twenty);
  EXPECT_EQ(source.prefixCalls.back(), "に");
}

}  // namespace
