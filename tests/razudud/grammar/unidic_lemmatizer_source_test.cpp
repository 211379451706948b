/*
 * Runs the lemmatizer's UniDic source over a small corpus of real lexicon rows and checks its
 * three lookups: one entry for a word, the longest known prefix of a text, and the morphemes that
 * begin it. RealUniDic builds the corpus in a temporary directory and puts a UNIDICT front end on
 * it, and each source is given that front end's address. Single entries and prefixes are compared
 * with fixed answers, the morphemes mainly with what the front end itself returns.
 */
#include "grammar/unidic_lemmatizer_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "corpus/corpus_access_point.h"
#include "search/dict_search_unidict.h"
#include "support/temp_dir.h"
#include "support/unidic_test_corpus.h"

namespace {

using Grammar::UniDicLemmatizerSource;

// Real rows of Debian's lexicon, in file order, so that the lowest id and
// the cheapest row differ as they do in the whole lexicon.
const std::set<std::string> kSurfaces = {"する", "来る", "が", "か", "食べる", "いる", "擦る",
                                         "為る", "日", "日本", "本", "語"};

// Members are built in the order declared: the corpus needs the path of dir, and unidict takes the
// address of corpus. Destruction runs the other way, so the directory goes last. Keep this order.
struct RealUniDic {
  RealUniDic()
      : corpus(velra_test::makeUniDicTestCorpus(dir.path().string(), velra_test::CorpusForm::AsBuilt,
                                                kSurfaces)),
        unidict(&corpus) {}
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus;
  Search::DictSearch::UNIDICT unidict;
};

TEST(UniDicLemmatizerSource, ANullFrontEndAnswersEmpty) {
  // A null front end is a valid argument: even する, a real word, gets the empty answer.
  const UniDicLemmatizerSource source(nullptr);
  for (const char* text : {"", "する", "日本語", "\xff"}) {
    EXPECT_FALSE(source.lookupFirst(text)) << text;
    EXPECT_EQ(source.longestKnownPrefix(text), "") << text;
    EXPECT_TRUE(source.commonPrefixMorphemes(text).empty()) << text;
  }
}

TEST(UniDicLemmatizerSource, LookupFirstTakesTheCheapestEntryOfTheSurface) {
  RealUniDic real;
  const UniDicLemmatizerSource source(&real.unidict);
  struct Case {
    const char* word;
    const char* lemma;
    const char* pos;
    const char* conjugationType;
    const char* conjugationForm;
  };
  const Case cases[] = {
      {"する", "為る", "動詞", "サ行変格", "連体形-一般"},  // cost 1340; lowest id: 擦る
      {"来る", "来る", "動詞", "カ行変格", "終止形-一般"},  // 5948; lowest id: 来たる
      {"が", "が", "助詞", "*", "*"},                        // -205; lowest id: か
      {"食べる", "食べる", "動詞", "下一段-バ行", "連体形-一般"},  // 5078
      {"いる", "居る", "動詞", "上一段-ア行", "連体形-一般"},      // 2960
  };
  for (const Case& c : cases) {
    const auto entry = source.lookupFirst(c.word);
    ASSERT_TRUE(entry) << c.word;
    EXPECT_EQ(entry->surface, c.word);
    EXPECT_EQ(entry->lemma, c.lemma) << c.word;
    EXPECT_EQ(entry->POS1, c.pos) << c.word;
    EXPECT_EQ(entry->conjugation_type, c.conjugationType) << c.word;
    EXPECT_EQ(entry->conjugation_form, c.conjugationForm) << c.word;
  }
  // The lowest-id rule of lookup_first stays as it was.
  EXPECT_EQ(real.unidict.lookup_first("する")->lemma, "擦る");
  // When no surface matches, the cheapest row of that lemma.
  const auto byLemma = source.lookupFirst("居る");
  ASSERT_TRUE(byLemma);
  // 居る is not among kSurfaces, so it can match as a lemma only, and the surface returned differs
  // from the word asked for. Adding 居る to the set would change what this checks.
  EXPECT_EQ(byLemma->surface, "いる");
  EXPECT_EQ(byLemma->conjugation_form, "連体形-一般");
  EXPECT_FALSE(source.lookupFirst("ないもの"));
  EXPECT_FALSE(source.lookupFirst(""));
}

TEST(UniDicLemmatizerSource, LongestKnownPrefix) {
  RealUniDic real;
  const UniDicLemmatizerSource source(&real.unidict);
  struct Case {
    const char* text;
    const char* prefix;
  };
  // For 日本語 both 日 and 日本 are surfaces and the longer one wins. One bad byte empties the answer
  // for the whole text, even behind the known 日.
  const Case cases[] = {
      {"日本語", "日本"},
      {"日曜", "日"},  // only the first code point is a surface
      {"語", "語"},
      {"猫", ""},
      {"", ""},
      {"日\xff", ""},  // invalid UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(source.longestKnownPrefix(c.text), c.prefix) << c.text;
}

TEST(UniDicLemmatizerSource, CommonPrefixMorphemesKeepTheFrontEndsRecordsAndOrder) {
  RealUniDic real;
  const UniDicLemmatizerSource source(&real.unidict);
  for (const char* text : {"日本語", "するが", "来る"}) {
    const auto front = real.unidict.common_prefix_morphemes(text);
    const auto got = source.commonPrefixMorphemes(text);
    ASSERT_EQ(got.size(), front.size()) << text;
    // Two empty lists would have equal sizes and skip the loop, so the text must yield something.
    ASSERT_FALSE(got.empty()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].surface, front[i].surface);
      EXPECT_EQ(got[i].lemma, front[i].lemma);
      EXPECT_EQ(got[i].lemmaReading, front[i].lemma_reading);
      EXPECT_EQ(got[i].pos, front[i].POS1);
      EXPECT_EQ(got[i].conjugationType, front[i].conjugation_type);
      EXPECT_EQ(got[i].conjugationForm, front[i].conjugation_form);
      EXPECT_EQ(got[i].cost, front[i].mcost);
    }
  }
  EXPECT_TRUE(source.commonPrefixMorphemes("").empty());
  const auto ga = source.commonPrefixMorphemes("が");
  // The lexicon has more than one row for the surface が, yet one morpheme comes back, with the
  // cheapest row's cost.
  ASSERT_EQ(ga.size(), 1u);
  EXPECT_EQ(ga[0].cost, -205);  // costs may be negative
}

}  // namespace
