#include "grammar/mecab_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/paths.h"
#include "support/settings_env.h"
#include "support/unidic_lexicon.h"

namespace {

using Grammar::LemmaResult;

// The MeCab folder where the library looks for it: beside the main corpus.
std::string linkFolderBesideTheCorpus() {
  const std::string folder =
      (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string();
  velra_test::linkMecabDictionary(folder);
  return folder;
}

TEST(MecabReading, AnInflectedWordWithItsAuxiliariesReadsAsItsHead) {
  velra_test::SettingsEnv env;
  linkFolderBesideTheCorpus();
  struct Case {
    const char* word;
    const char* lemma;  // "" for no reading
  };
  const Case cases[] = {
      {"して", "為る"},     {"した", "為る"},       {"いた", "居る"},   {"しない", "為る"},
      {"います", "居る"},   {"あります", "有る"},   {"なった", "成る"}, {"食べさせられなかった", "食べる"},
      {"行っちゃった", "行く"}, {"読んでいました", "読む"}, {"高かった", "高い"}, {"書けば", "書く"},
      {"北", ""},           {"猫が", ""},           {"本", ""},         {"食べたい本", ""},
      {"", ""},             {"\xe3\x81", ""},
  };
  for (const Case& c : cases) {
    const std::optional<LemmaResult> read = Grammar::mecabReading(c.word);
    EXPECT_EQ(read ? read->lemma : "", c.lemma) << c.word;
    if (read) {
      EXPECT_EQ(read->surface, c.word);
    }
  }
  // The head's own reading, part of speech and conjugation.
  EXPECT_EQ(Grammar::mecabReading("した"),
            (LemmaResult{"した", "為る", "スル", "動詞", "サ行変格", "連用形-一般", true, false}));
}

TEST(MecabReading, NothingWithoutALoadableFolderBesideTheCorpus) {
  velra_test::SettingsEnv env;
  EXPECT_EQ(Grammar::mecabReading("した"), std::nullopt);
  // Only sys.dic and matrix.bin: the folder is there but does not load.
  const std::string folder =
      (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string();
  velra_test::linkMecabDictionary(folder, {"sys.dic", "matrix.bin"});
  EXPECT_EQ(Grammar::mecabReading("した"), std::nullopt);
  // A folder made whole later is used.
  velra_test::linkMecabDictionary(folder, {"char.bin", "unk.dic", "dicrc"});
  ASSERT_TRUE(Grammar::mecabReading("した"));
  EXPECT_EQ(Grammar::mecabReading("した")->lemma, "為る");
}

}  // namespace
