// The library's morphology measured against MeCab with Debian's UniDic on
// the real Tatoeba Japanese sentences: the dictionary forms of the 3,000 most
// frequent inflected units, the forms generated for the 1,000 most frequent
// verbs and adjectives, and the entries of the tokenizer's tokens.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <future>
#include <memory>
#include <iostream>

#include "settings/paths.h"
#include "support/data_file.h"
#include "support/morphology_reference.h"
#include "support/real_grammar_corpus.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace {

// The MeCab dictionary beside the corpus, where scripts/local-corpus puts it
// and where the library reads a word alone. MeCab reads the sentences while
// the corpus is installed: the two take about as long.
class MorphologyReferenceRealData : public velra_test::RealGrammarLua {
 protected:
  MorphologyReferenceRealData() : RealGrammarLua({}) {}
  void SetUp() override {
    const std::filesystem::path sentences = velra_test::requireDataFile("tatoeba/full/jpn_sentences.tsv.bz2");
    if (sentences.empty()) return;
    if (!std::filesystem::exists(std::filesystem::path(velra_test::kUniDicMecabDir) / "sys.dic"))
      GTEST_SKIP() << "Debian's unidic-mecab is missing";
    reading = std::async(std::launch::async,
                         [sentences] { return std::make_unique<velra_test::MorphologyReference>(sentences); });
    RealGrammarLua::SetUp();
    velra_test::linkMecabDictionary(
        (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string());
  }

  std::future<std::unique_ptr<velra_test::MorphologyReference>> reading;
};

TEST_F(MorphologyReferenceRealData, AgreesWithMeCabOnTatoebaSentences) {
  if (IsSkipped()) return;
  // Warnings and errors only: the analyzer logs every word at info level.
  tinylog::enable(tinylog::warning);
  const std::unique_ptr<velra_test::MorphologyReference> read = reading.get();
  const velra_test::MorphologyReference& reference = *read;
  ASSERT_EQ(reference.units().size(), 3000u);
  ASSERT_EQ(reference.words().size(), 1000u);
  const velra_test::MorphologyFigures figures = velra_test::measureMorphology(reference);
  std::cout << figures.report(std::getenv("VELRA_MORPHOLOGY_ALL_MISSES") ? 100000 : 12);
  EXPECT_GE(figures.analyzerUnits.percent(), 92.0);
  EXPECT_GE(figures.analyzerWeighted.percent(), 92.0);
  EXPECT_GE(figures.stemmerUnits.percent(), 95.0);
  EXPECT_GE(figures.lemmaWeighted.percent(), 92.0);
  EXPECT_GE(figures.generatedForms.percent(), 99.5);
  EXPECT_GE(figures.tokenEntries.percent(), 96.0);
}

// The textbook forms the generated ones are held against.
TEST(MorphologyReference, TextbookForms) {
  struct Case {
    velra_test::ReferenceWord word;
    const char* form;
    const char* expected;
  } cases[] = {
      {{"書く", "書く", "動詞", "五段-カ行"}, "past", "書いた"},
      {{"行く", "行く", "動詞", "五段-カ行"}, "te", "行って"},
      {{"泳ぐ", "泳ぐ", "動詞", "五段-ガ行"}, "past", "泳いだ"},
      {{"読む", "読む", "動詞", "五段-マ行"}, "te", "読んで"},
      {{"言う", "言う", "動詞", "五段-ワア行"}, "negative", "言わない"},
      {{"ある", "有る", "動詞", "五段-ラ行"}, "negative", "ない"},
      {{"書く", "書く", "動詞", "五段-カ行"}, "potential", "書ける"},
      {{"話す", "話す", "動詞", "五段-サ行"}, "volitional", "話そう"},
      {{"待つ", "待つ", "動詞", "五段-タ行"}, "imperative", "待て"},
      {{"食べる", "食べる", "動詞", "下一段-バ行"}, "ba", "食べれば"},
      {{"見る", "見る", "動詞", "上一段-マ行"}, "causative", "見させる"},
      {{"勉強する", "勉強する", "動詞", "サ行変格"}, "potential", "勉強できる"},
      {{"来る", "来る", "動詞", "カ行変格"}, "negative", "来ない"},
      {{"くる", "来る", "動詞", "カ行変格"}, "volitional", "こよう"},
      {{"高い", "高い", "形容詞", "形容詞"}, "negative", "高くない"},
      {{"いい", "良い", "形容詞", "形容詞"}, "past", "よかった"},
      {{"高い", "高い", "形容詞", "形容詞"}, "polite", ""},
      {{"なり", "なり", "動詞", "文語四段-ラ行"}, "past", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(velra_test::textbookForm(c.word, c.form), c.expected) << c.word.base << " " << c.form;
}

// What MeCab reads back as the word in the form: UniDic's one-morpheme
// volitionals and potentials count, another verb spelt alike does not.
TEST(MorphologyReference, ReadsBackFormsAsUniDicCutsThem) {
  if (!std::filesystem::exists(std::filesystem::path(velra_test::kUniDicMecabDir) / "sys.dic"))
    GTEST_SKIP() << "Debian's unidic-mecab is missing";
  const velra_test::ReferenceReader reader;
  const velra_test::ReferenceWord aisuru{"愛する", "愛する", "動詞", "サ行変格"};
  const velra_test::ReferenceWord shinzuru{"信ずる", "信ずる", "動詞", "サ行変格"};
  const velra_test::ReferenceWord hansuru{"反する", "反する", "動詞", "サ行変格"};
  const velra_test::ReferenceWord kaku{"書く", "書く", "動詞", "五段-カ行"};
  const velra_test::ReferenceWord taberu{"食べる", "食べる", "動詞", "下一段-バ行"};
  struct Case {
    const velra_test::ReferenceWord& word;
    const char* form;
    const char* text;
    bool reads;
  } cases[] = {
      {aisuru, "volitional", "愛そう", true},     {shinzuru, "volitional", "信じよう", true},
      {aisuru, "potential", "愛せる", true},      {kaku, "potential", "書ける", true},
      {taberu, "potential", "食べられる", true},  {kaku, "past", "書いた", true},
      {hansuru, "volitional", "反そう", false},   // 返す to UniDic
      {kaku, "potential", "書かれる", false},     // the passive
      {taberu, "volitional", "食べた", false},    {kaku, "imperative", "書こう", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(velra_test::readsAsForm(reader, c.word, c.form, c.text), c.reads) << c.text << " " << c.form;
}

}  // namespace
