#include "grammar/stemming_fallback.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/corpus_tables.h"
#include "grammar/lemmatizer.h"
#include "settings/paths.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "support/tokenizer_fakes.h"
#include "support/unidic_lexicon.h"

namespace {

using Grammar::LemmaResult;

// The main corpus of the settings: real JMdict-layout entries, so that the
// real Stemmer module validates its candidates, and a few UniDic rows.
bool writeMainCorpus() {
  const std::filesystem::path xml = velra_test::requireDataFile("jmdict/JMdict.gz");
  if (xml.empty()) return false;
  SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  velra_test::loadJmdictXml(db, {"食べる", "たべる", "猫", "する"}, xml.string());
  db.exec(createTableSql(Table::UniDic, false));
  velra_test::loadUniDicLexicon(db, {"する", "猫"});
  return true;
}

TEST(StemmingFallbackRealData, TheStemmersOwnBestPlainFormOrNothing) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus()) return;
  struct Case {
    const char* word;
    const char* lemma;
  };
  const Case cases[] = {
      {"食べた", "食べる"},  // validated against JMdict
      {"たべました", "たべる"},
      {"ぬぬぬ", ""},        // the module lists the word itself, but has no best form
      {"食べたネコ", ""},    // ends in katakana: not asked
      {"食べ猫", ""},        // ends in a kanji
      {"abc", ""},
      {"", ""},
      {"\xe3\x81", ""},      // ill-formed
  };
  for (const Case& c : cases) EXPECT_EQ(Grammar::stemmingFallback(c.word), c.lemma) << c.word;
}

TEST(StemmingFallbackRealData, LemmatizerRecordsThroughTheFallback) {
  velra_test::SettingsEnv env;
  if (!writeMainCorpus()) return;
  const velra_test::FakeUniDicSource nothing({});
  const Grammar::Lemmatizer lemmatizer(nothing, Grammar::stemmingFallback);
  EXPECT_EQ(lemmatizer.lemmatize("食べた"), (LemmaResult{"食べた", "食べる", "", "", "", "", true, true}));
  EXPECT_EQ(lemmatizer.lemmatize("ぬぬぬ"), (LemmaResult{"ぬぬぬ", "ぬぬぬ", "", "", "", "", false, false}));
  EXPECT_EQ(lemmatizer.lemmatize("ネコ"), (LemmaResult{"ネコ", "ネコ", "", "", "", "", false, false}));
  // The Morph table runs the same fallback behind the real UniDic rows.
  velra_test::expectCases({
      {"Morph.lemma('食べた')", "\"食べる\"", ""},
      {"Morph.lemma('ぬぬぬ')", "\"ぬぬぬ\"", ""},
      {"Morph.lemma('する')", "\"為る\"", ""},
  });
}

}  // namespace
