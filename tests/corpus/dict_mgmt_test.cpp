/*
 * Checks the questions that decide whether a dictionary must be downloaded, and the cancel flags
 * of an update. One table of probes runs through each state a corpus can be in: no file, no
 * tables, empty tables, filled tables, and a file that can't be read. The first three answer
 * "empty"; an unclear error answers "present", so that a passing fault doesn't start a download.
 * The last tests follow a cancel request from being raised to being taken and cleared.
 */
#include "dicts/dict_mgmt.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <thread>

#include "corpus/corpus_access_point.h"
#include "corpus/update_cancellation.h"
#include "settings/paths.h"
#include "support/settings_env.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

using velra_test::Dict;
using velra_test::TestCorpus;

namespace {

// Ties a probe to the label in its log lines and to the dictionary that fills its tables.
// firstTable depends on the order of tables in the probe's SQL, because SQLite reports the first
// one it can't find; reordering that statement changes the expected text.
struct ProbeCase {
  bool (*probe)();
  const char* label;
  Dict dict;
  const char* firstTable;  // the first table its statement names
};

const ProbeCase kProbes[] = {
    {DictManagement::isKanjiEmpty, "KanjiDict", Dict::Kanjidic, "KanjiDict"},
    {DictManagement::isKanjiVGEmpty, "KanjiVG", Dict::KanjiVG, "KanjiVG"},
    {DictManagement::isJmDictEmpty, "JMdict", Dict::JMdict, "KanjiElement"},
    {DictManagement::isTatoebaDictEmpty, "Tatoeba", Dict::Tatoeba, "TatoebaJPNExamples"},
    {DictManagement::isTatoebaAudioEmpty, "Tatoeba audio", Dict::TatoebaAudio, "TatoebaAudio"},
    {DictManagement::isJLPTdictEmpty, "JLPT", Dict::JLPT, "JLPT"},
    {DictManagement::isUniDicEmpty, "UniDic", Dict::UniDic, "UniDic"},
    {DictManagement::isWordNetSynonymsEmpty, "WordNet synonyms", Dict::WordNet, "WordNetSynonyms"},
};

class DictMgmtProbes : public ::testing::Test {
 protected:
  std::string mainPath() { return Settings::getMainDatabasePath(); }

  velra_test::SettingsEnv env;
  tinylog::Capture cap;
};

// The probes must not create the file they ask about, as a plain read-write open with creation
// would. The absence of a corpus is an ordinary state and is not logged.
TEST_F(DictMgmtProbes, NoCorpusFileMeansEveryDictionaryIsMissing) {
  for (const auto& p : kProbes) EXPECT_TRUE(p.probe()) << p.label;
  EXPECT_TRUE(cap.texts().empty());
  EXPECT_FALSE(std::filesystem::exists(mainPath()));
}

TEST_F(DictMgmtProbes, MissingTablesCountAsEmptyWithADebugLine) {
  { Razudud::CorpusAccessPoint fresh(mainPath()); }  // holds only GlobalEvents
  for (const auto& p : kProbes) {
    cap.clear();
    EXPECT_TRUE(p.probe()) << p.label;
    // Compares the complete list, so a second debug line from the same probe would fail too.
    EXPECT_EQ(cap.texts(tinylog::debug),
              std::vector<std::string>{std::string(p.label) + " is not in the corpus (no such table: " +
                                       p.firstTable + ")\n"});
  }
}

TEST_F(DictMgmtProbes, FilledTablesArePresentEmptyOnesAreNot) {
  TestCorpus corpus(mainPath());
  corpus.createTables();
  // Tables without rows give the same answer as absent ones, but silently, since no statement
  // fails.
  for (const auto& p : kProbes) EXPECT_TRUE(p.probe()) << p.label;
  EXPECT_TRUE(cap.texts().empty());
  for (const auto& p : kProbes) {
    // The dictionaries are filled one after another and each probe is asked right after its own
    // fill, so it can't pass because of a later one.
    corpus.fill(p.dict);
    EXPECT_FALSE(p.probe()) << p.label;
  }
}

TEST_F(DictMgmtProbes, OneFilledTableIsEnoughOneMissingTableIsTooMuch) {
  TestCorpus corpus(mainPath());
  corpus.createTables(velra_test::tablesOf(Dict::JMdict));
  // A row in GLOSS alone makes JMdict present, although the other tables stay empty.
  corpus.insert(Table::GLOSS, {{"entry_id", "1467640"}, {"gloss", "cat"}, {"g_lang", "eng"}});
  EXPECT_FALSE(DictManagement::isJmDictEmpty());

  corpus.createTables({Table::KanjiVG, Table::KanjiVG_group});
  corpus.insert(Table::KanjiVG, {{"KVG", "04e00"}}).insert(Table::KanjiVG_group, {{"groupID", "kvg:04e00"}});
  // Both tables hold a row, yet the answer is "empty": the probe also names a KanjiVG table that
  // doesn't exist here, and a missing table outweighs the rows found.
  EXPECT_TRUE(DictManagement::isKanjiVGEmpty());

  // The translations, links and transcriptions are not asked about.
  corpus.createTables({Table::TatoebaJPNExamples, Table::TatoebaIndices});
  corpus.insert(Table::TatoebaJPNExamples, {{"example", "私は猫が好きです。"}});
  EXPECT_FALSE(DictManagement::isTatoebaDictEmpty());
}

TEST_F(DictMgmtProbes, OtherErrorsCountAsPresentWithAnInfoLine) {
  // SQLite can't open a folder as a database, which gives an error other than a missing table.
  std::filesystem::create_directories(mainPath());  // the corpus path names a folder
  for (const auto& p : kProbes) {
    cap.clear();
    EXPECT_FALSE(p.probe()) << p.label;
    auto info = cap.texts(tinylog::info);
    ASSERT_EQ(info.size(), 1u) << p.label;
    EXPECT_EQ(info[0].rfind(std::string("Could not check whether ") + p.label + " is in the corpus: ", 0), 0u);
    EXPECT_NE(info[0].find(". Treating it as present so the update date decides - answering \"empty\" "
                           "here would re-download it.\n"),
              std::string::npos);
  }
}

TEST_F(DictMgmtProbes, ALockedCorpusIsNotWaitedForAndCountsAsPresent) {
  TestCorpus corpus(mainPath());
  corpus.fill(Dict::JLPT);
  // In DELETE journal mode an exclusive transaction shuts out readers; under WAL the probe could
  // still read the old rows. The mode is set first because it can't change inside a transaction.
  corpus.db().exec("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; DELETE FROM JLPT;");
  EXPECT_FALSE(DictManagement::isJLPTdictEmpty());
  EXPECT_TRUE(cap.contains("Could not check whether JLPT is in the corpus: database is locked."));
  // Ends the transaction, which releases the lock and brings the deleted rows back.
  corpus.db().exec("ROLLBACK;");
}

}  // namespace

namespace {

// Each test runs in its own process, so the flags start cleared.
TEST(UpdateCancellation, RequestStaysVisibleUntilTheNextFullUpdateStarts) {
  EXPECT_FALSE(DictManagement::isUpdateCancelled());
  EXPECT_FALSE(DictManagement::takeUpdateCancelRequest());  // nothing pending
  EXPECT_FALSE(DictManagement::isUpdateCancelled());

  DictManagement::cancelUpdate();
  EXPECT_TRUE(DictManagement::isUpdateCancelled());  // pending request alone

  // Taking the request consumes it but records the run as cancelled, so isUpdateCancelled is true
  // for a pending request as well as for a finished, cancelled run.
  EXPECT_TRUE(DictManagement::takeUpdateCancelRequest());
  EXPECT_TRUE(DictManagement::isUpdateCancelled());  // the run ended as cancelled
  EXPECT_FALSE(DictManagement::takeUpdateCancelRequest());  // consumed

  DictManagement::clearUpdateCancelled();
  EXPECT_FALSE(DictManagement::isUpdateCancelled());
}

TEST(UpdateCancellation, StartingAnUpdateKeepsAPendingRequest) {
  DictManagement::cancelUpdate();
  // The clear resets only the record of the previous run. A request raised just before an update
  // starts therefore still stops it.
  DictManagement::clearUpdateCancelled();
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
  EXPECT_TRUE(DictManagement::takeUpdateCancelRequest());
}

TEST(UpdateCancellation, RequestFromAnotherThreadIsSeen) {
  // The flag has to be shared by the threads, not kept per thread, since the request may come from
  // another one than the update's.
  std::thread other([] { DictManagement::cancelUpdate(); });
  other.join();
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
}

}  // namespace
