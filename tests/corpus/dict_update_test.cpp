// The update run on a real main corpus in the test's own folder: the
// registry's names, the JLPT update by name and in the full run, progress
// tokens, and the cancel flags across runs.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "corpus/dict_registry.h"
#include "dicts/dict_mgmt.h"
#include "dicts/published_corpus.h"
#include "settings/paths.h"
#include "support/compiler_env.h"
#include "tinylog/tinylog.h"

namespace {

// Every dictionary with a settings section disabled and without addresses,
// so that nothing here reaches past this machine.
void disableEveryDictionary(velra_test::CompilerEnv& env) {
  for (const char* name : {"JMDICT", "KANJIDICT", "TATOEBA", "TATOEBA_AUDIO", "KANJI_VG", "UNIDIC", "WORDNET_SYN"})
    env.setDictionary(name, {}, false, 0);
}

namespace fs = std::filesystem;
using DictManagement::findRegistryEntry;

TEST(DictionaryRegistry, NamesAndSpellings) {
  EXPECT_EQ(DictManagement::getAvailableDictionaryNames(),
            (std::vector<std::string>{"JLPT", "JMDICT", "KANJIDICT", "KANJI_VG", "TATOEBA", "TATOEBA_AUDIO", "UNIDIC",
                                      "WORDNET_SYN"}));
  struct Case {
    const char* query;
    const char* found;  // null: no entry
  };
  const Case cases[] = {
      {"jm dict", "JMDICT"},          {"JM-DICT", "JMDICT"},
      {"JMDICT\xEF\xBC\xB8", "JMDICT"},  // a full-width letter is dropped
      {"kanji_vg", "KANJI_VG"},       {"KanjiVG", "KANJI_VG"},
      {"Tatoeba Audio", "TATOEBA_AUDIO"}, {"tatoeba", "TATOEBA"},
      {"WORDNET SYNONYMS", "WORDNET_SYN"}, {"WordNet-Synonyms", "WORDNET_SYN"},
      {"wordnet_syn", "WORDNET_SYN"}, {"jlpt", "JLPT"},
      {"", nullptr},                  {"_-_", nullptr},
      {"WORDNET", nullptr},           {"unidics", nullptr},
  };
  for (const auto& c : cases) {
    const auto* entry = findRegistryEntry(c.query);
    if (!c.found) {
      EXPECT_EQ(entry, nullptr) << c.query;
    } else {
      ASSERT_NE(entry, nullptr) << c.query;
      EXPECT_STREQ(entry->name, c.found) << c.query;
    }
  }
}

TEST(DictionaryRegistry, FactoriesBuildFreshCompilersOfTheirOwnName) {
  velra_test::CompilerEnv env;
  for (const auto& entry : DictManagement::dictionaryRegistry()) {
    if (!entry.factory) continue;
    auto first = entry.factory();
    auto second = entry.factory();
    ASSERT_TRUE(first && second) << entry.name;
    EXPECT_NE(first->dbPath, second->dbPath) << entry.name;
    EXPECT_EQ(first->getSelfName(), entry.name);
  }
}

TEST(UpdateProgress, TokensAndTexts) {
  EXPECT_EQ(DictManagement::progressTokens(),
            (std::vector<std::string>{"dict.jlpt", "dict.jmdict", "dict.tatoeba", "dict.tatoeba_audio",
                                      "dict.kanjidic", "dict.kanjivg", "dict.wordnet", "dict.unidic", "settings",
                                      "done", "cancelling", "cancelled"}));
  EXPECT_STREQ(DictManagement::describeProgress("done"), "Update completed");
  EXPECT_STREQ(DictManagement::describeProgress("Done"), "Done");
  EXPECT_STREQ(DictManagement::describeProgress(nullptr), "");
  EXPECT_STREQ(DictManagement::describeProgress("cancelling"), "Cancelling update...");
}

class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override { disableEveryDictionary(env); }
  velra_test::CompilerEnv env;
  std::string corpus = Settings::getMainDatabasePath();
  std::vector<std::pair<int, std::string>> calls;
  DictManagement::ProgressCallback progress = [this](int percent, const char* token) {
    calls.emplace_back(percent, token);
  };
  int jlptRows() {
    SQLite::Database db(corpus, SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM JLPT").getInt();
  }
};

TEST_F(UpdateRun, JlptByNameRunsWithoutASettingsSection) {
  tinylog::Capture log;
  EXPECT_TRUE(DictManagement::updateOneDictionary("jlpt", false));
  EXPECT_GT(jlptRows(), 7000);
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  EXPECT_FALSE(DictManagement::isJLPTdictEmpty());
}

TEST_F(UpdateRun, UnknownNameListsTheRegistry) {
  tinylog::Capture log;
  EXPECT_FALSE(DictManagement::updateOneDictionary("no such thing", true));
  EXPECT_TRUE(log.contains("Unknown dictionary name: no such thing\n"));
  EXPECT_TRUE(log.contains(
      "Available dictionaries: JLPT, JMDICT, KANJIDICT, KANJI_VG, TATOEBA, TATOEBA_AUDIO, UNIDIC, WORDNET_SYN\n"));
}

TEST_F(UpdateRun, ByNameRetiresAStagedCorpus) {
  const std::string pending = DictManagement::pendingCorpusPath(corpus);
  velra_test::writeFile(pending, "staged");
  tinylog::Capture log;
  DictManagement::updateOneDictionary("JLPT", false);
  EXPECT_FALSE(fs::exists(pending));
  EXPECT_TRUE(log.contains("Building from the sources: discarded the staged corpus at " + pending + "\n"));
}

TEST_F(UpdateRun, CancelBeforeTheStartEndsAtTheFirstCheckpoint) {
  DictManagement::cancelUpdate();
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_TRUE(report.cancelled);
  EXPECT_FALSE(report.success);
  EXPECT_TRUE(report.updated.empty() && report.alreadyCurrent.empty() && report.disabled.empty() &&
              report.failed.empty());
  EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{10, "dict.jlpt"}, {10, "cancelling"}}));
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
  // A single update after a cancelled run is not stopped by it.
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  EXPECT_FALSE(DictManagement::isUpdateCancelled());
}

TEST_F(UpdateRun, RequestLeftBySingleUpdateSpoilsNoLaterRun) {
  DictManagement::cancelUpdate();
  DictManagement::updateJLPTdict();  // consumes the stale request
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  calls.clear();
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_FALSE(report.cancelled);
  ASSERT_FALSE(report.updated.empty());
  EXPECT_EQ(report.updated.front(), "JLPT");
}

}  // namespace
