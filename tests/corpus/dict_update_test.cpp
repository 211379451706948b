// The update run on a real main corpus in the test's own folder: the
// registry's names, the JLPT update by name and in the full run, progress
// tokens, and the cancel flags across runs.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_indexes.h"
#include "corpus/corpus_tables.h"
#include "corpus/dict_registry.h"
#include "corpus/download_wait.h"
#include "corpus/english_text_index.h"
#include "dicts/dict_mgmt.h"
#include "dicts/published_corpus.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/local_http_server.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/test_ca.h"
#include "tinylog/tinylog.h"

namespace {

// Every dictionary with a settings section disabled, with as many addresses
// as its compiler counts (a closed port on 127.0.0.1, never asked), so that
// nothing here reaches past this machine.
void disableEveryDictionary(velra_test::CompilerEnv& env) {
  // JLPT is left out because it has no settings section to disable. The counts matter only for the
  // sections with more than one source, TATOEBA with seven and KANJI_VG with two.
  const std::pair<const char*, int> sections[] = {{"JMDICT", 1},   {"KANJIDICT", 1}, {"TATOEBA", 7},
                                                  {"TATOEBA_AUDIO", 1}, {"KANJI_VG", 2}, {"UNIDIC", 1},
                                                  {"WORDNET_SYN", 1}};
  // The same address is repeated count times, so TATOEBA gets a list of seven equal entries.
  for (const auto& [name, count] : sections)
    env.setDictionary(name, std::vector<std::string>(count, "http://127.0.0.1:9/absent"), false, 0);
}

namespace fs = std::filesystem;
using DictManagement::findRegistryEntry;

// Lookup by name ignores case and separators, yet still needs the whole name. The table holds
// accepted spellings first and refused ones last.
TEST(DictionaryRegistry, NamesAndSpellings) {
  // This list is alphabetical. The full run goes in another order, with TATOEBA straight after
  // JMDICT, so neither order can be derived from the other.
  EXPECT_EQ(DictManagement::getAvailableDictionaryNames(),
            (std::vector<std::string>{"JLPT", "JMDICT", "KANJIDICT", "KANJI_VG", "TATOEBA", "TATOEBA_AUDIO", "UNIDIC",
                                      "WORDNET_SYN"}));
  struct Case {
    const char* query;
    const char* found;  // null: no entry
  };
  // "JM-DICT" and "jm dict" both come down to the letters of JMDICT, and the long form "WORDNET
  // SYNONYMS" is accepted beside WORDNET_SYN. "_-_" has no letters left and must find nothing,
  // just like the empty query. "WORDNET" stops short of a name and "unidics" runs one letter past
  // one, so a prefix match in either direction would break the last row.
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
      // This has to be an ASSERT, since the next line reads through the pointer.
      ASSERT_NE(entry, nullptr) << c.query;
      EXPECT_STREQ(entry->name, c.found) << c.query;
    }
  }
}

// Two compilers from one factory must not share a database file, or one would build over the
// other's output.
TEST(DictionaryRegistry, FactoriesBuildFreshCompilersOfTheirOwnName) {
  velra_test::CompilerEnv env;
  for (const auto& entry : DictManagement::dictionaryRegistry()) {
    // An entry may come without a factory, and calling an empty one would fail, so such entries
    // are passed over.
    if (!entry.factory) continue;
    auto first = entry.factory();
    auto second = entry.factory();
    ASSERT_TRUE(first && second) << entry.name;
    EXPECT_NE(first->dbPath, second->dbPath) << entry.name;
    EXPECT_EQ(first->getSelfName(), entry.name);
  }
}

// The tokens are what a caller receives while an update runs, and describeProgress turns one into
// text for display.
TEST(UpdateProgress, TokensAndTexts) {
  EXPECT_EQ(DictManagement::progressTokens(),
            (std::vector<std::string>{"dict.jlpt", "dict.jmdict", "dict.tatoeba", "dict.tatoeba_audio",
                                      "dict.kanjidic", "dict.kanjivg", "dict.wordnet", "dict.unidic", "settings",
                                      "done", "cancelling", "cancelled"}));
  EXPECT_STREQ(DictManagement::describeProgress("done"), "Update completed");
  // The match is case-sensitive, and a token without a text of its own comes back unchanged. A
  // null token gives an empty string, so the result can be printed in both cases.
  EXPECT_STREQ(DictManagement::describeProgress("Done"), "Done");
  EXPECT_STREQ(DictManagement::describeProgress(nullptr), "");
  EXPECT_STREQ(DictManagement::describeProgress("cancelling"), "Cancelling update...");
}

// Each test starts with every section disabled and enables only what it needs. Members are
// initialised in the order they are declared, so env has to stay above corpus, whose path is asked
// of the settings that env puts in place.
class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override { disableEveryDictionary(env); }
  velra_test::CompilerEnv env;
  std::string corpus = Settings::getMainDatabasePath();
  std::vector<std::pair<int, std::string>> calls;
  // Every report is kept in order, so a test can compare the whole sequence or just the last
  // entry. The token is copied into a std::string, which makes the comparison one of text and not
  // of pointers.
  DictManagement::ProgressCallback progress = [this](int percent, const char* token) {
    calls.emplace_back(percent, token);
  };
  // A new read-only connection is opened for each count, so only committed rows are seen. It
  // creates no file: with no corpus or no JLPT table it throws, and the test fails.
  int jlptRows() {
    SQLite::Database db(corpus, SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM JLPT").getInt();
  }
};

// JLPT updates without a section and without force, and a second update over the filled table
// succeeds as well.
TEST_F(UpdateRun, JlptByNameRunsWithoutASettingsSection) {
  tinylog::Capture log;
  EXPECT_TRUE(DictManagement::updateOneDictionary("jlpt", false));
  EXPECT_GT(jlptRows(), 7000);
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  EXPECT_FALSE(DictManagement::isJLPTdictEmpty());
}

// Force does not help a name that the registry lacks. The log then offers the names in the
// alphabetical order of getAvailableDictionaryNames.
TEST_F(UpdateRun, UnknownNameListsTheRegistry) {
  tinylog::Capture log;
  EXPECT_FALSE(DictManagement::updateOneDictionary("no such thing", true));
  EXPECT_TRUE(log.contains("Unknown dictionary name: no such thing\n"));
  EXPECT_TRUE(log.contains(
      "Available dictionaries: JLPT, JMDICT, KANJIDICT, KANJI_VG, TATOEBA, TATOEBA_AUDIO, UNIDIC, WORDNET_SYN\n"));
}

// An update of a single dictionary is enough to discard a staged corpus; it does not take a full
// run. The content "staged" is no database, as only the file's removal is checked.
TEST_F(UpdateRun, ByNameRetiresAStagedCorpus) {
  const std::string pending = DictManagement::pendingCorpusPath(corpus);
  velra_test::writeFile(pending, "staged");
  tinylog::Capture log;
  DictManagement::updateOneDictionary("JLPT", false);
  EXPECT_FALSE(fs::exists(pending));
  EXPECT_TRUE(log.contains("Building from the sources: discarded the staged corpus at " + pending + "\n"));
}

// A request made while nothing runs is kept for the next run, which announces its first step and
// then stops before doing it. JLPT therefore appears in none of the report's lists.
TEST_F(UpdateRun, CancelBeforeTheStartEndsAtTheFirstCheckpoint) {
  DictManagement::cancelUpdate();
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_TRUE(report.cancelled);
  EXPECT_FALSE(report.success);
  EXPECT_TRUE(report.updated.empty() && report.alreadyCurrent.empty() && report.disabled.empty() &&
              report.failed.empty());
  // The "cancelling" report repeats the percentage of the step it stopped at, here 10, so the
  // progress never moves backwards.
  EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{10, "dict.jlpt"}, {10, "cancelling"}}));
  // The answer outlives the run that was cancelled, so a caller can still ask afterwards. The next
  // update resets it.
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
  // A single update after a cancelled run is not stopped by it.
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  EXPECT_FALSE(DictManagement::isUpdateCancelled());
}

TEST_F(UpdateRun, RequestLeftBySingleUpdateSpoilsNoLaterRun) {
  DictManagement::cancelUpdate();
  DictManagement::updateJLPTdict();  // consumes the stale request
  // The request and the answer are separate. The first update uses up the request but leaves the
  // answer true; the second one succeeds, and the full run below then starts with neither.
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
  EXPECT_TRUE(DictManagement::updateJLPTdict());
  calls.clear();
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_FALSE(report.cancelled);
  // The list must be known to hold something before front() is called on it.
  ASSERT_FALSE(report.updated.empty());
  EXPECT_EQ(report.updated.front(), "JLPT");
}

// SQLite names its side files by appending to the full file name, so the suffix is added to the
// path and does not replace its extension.
bool besideCorpus(const std::string& corpus, const char* suffix) { return fs::exists(corpus + suffix); }

// The file alone holds the corpus after a run: its log is gone, or emptied
// while another connection (a host's searches) keeps the file open.
TEST_F(UpdateRun, TheRunLeavesEverythingInTheCorpusFileItself) {
  ASSERT_TRUE(DictManagement::updateDatabasesDetailed(progress).success);
  EXPECT_FALSE(besideCorpus(corpus, "-wal"));
  EXPECT_FALSE(besideCorpus(corpus, "-shm"));
  {
    // WAL mode is recorded in the database file, so a new connection shows what the run left
    // behind. The block closes this connection before the next one opens the file.
    SQLite::Database db(corpus, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode;").getString(), "delete");
  }

  Razudud::CorpusAccessPoint searches(corpus);  // back in WAL mode while it is open
  // The open connection and a fresh one must see the same rows before the second run starts.
  ASSERT_EQ(searches.database()->execAndGet("SELECT COUNT(*) FROM JLPT").getInt(), jlptRows());
  // With the dictionaries removed first, the rows counted at the end can only come from the second
  // run, which writes while searches is open.
  ASSERT_TRUE(DictManagement::removeDictionaries());
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  ASSERT_TRUE(report.success);
  ASSERT_EQ(report.updated, std::vector<std::string>{"JLPT"});
  ASSERT_TRUE(besideCorpus(corpus, "-wal"));
  // The log file stays as long as a connection is open, but a length of 0 means that no change is
  // waiting in it.
  EXPECT_EQ(fs::file_size(corpus + "-wal"), 0u);
  velra_test::TempDir copy;
  // Only the main file is copied, without its log. Any rows still held in the log would be absent
  // from the copy, and the count below would show it.
  fs::copy_file(corpus, copy.file("corpus.db3"));
  SQLite::Database alone(copy.file("corpus.db3"), SQLite::OPEN_READONLY);
  EXPECT_GT(alone.execAndGet("SELECT COUNT(*) FROM JLPT").getInt(), 7000);
}

// --- the full run through the real compilers -------------------------------

int indexCount(const std::string& corpus) {
  // Names beginning with sqlite_ belong to SQLite itself, such as the indexes it makes for UNIQUE
  // constraints. Leaving them out counts only the indexes created by name.
  SQLite::Database db(corpus, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'")
      .getInt();
}

// JMdict served over HTTPS with the test's own authority: the real slice of
// the grammar fixtures, gzipped.
class UpdateRunOnServedSources : public UpdateRun {
 protected:
  // The base SetUp comes first because it disables every section, and run later it would undo the
  // JMDICT entry set at the end. The server is started once the files it serves are in place.
  void SetUp() override {
    UpdateRun::SetUp();
    const std::string fixture = std::string(VELRA_TEST_FIXTURES_DIR) + "/grammar/jmdict-slice.xml";
    // The shell is needed for the redirection. A fatal failure here also keeps the test body from
    // running without its source.
    ASSERT_EQ(velra_test::runProgram({"/bin/sh", "-c", "gzip -c '" + fixture + "' > '" + served.file("JMdict.gz") + "'"}),
              0);
    // The server does have this file, so the download works and the failure comes from reading the
    // content.
    velra_test::writeFile(served.file("broken.bz2"), "not a bzip2 stream");
    // An older server date than any build of this test.
    fs::last_write_time(served.file("JMdict.gz"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    server = std::make_unique<velra_test::LocalHttpServer>(served.path().string(), ca.server, 60);
    env.setDictionary("JMDICT", {server->url("JMdict.gz")}, true, 0);
  }
  // Each member uses those above it: the authority is made in caDir, and bundle points
  // CURL_CA_BUNDLE at its certificate. Destruction goes the other way, so the server ends before
  // the folder it serves is removed.
  velra_test::TempDir served, caDir;
  velra_test::TestCa ca = velra_test::makeTestCa(caDir);
  velra_test::ScopedEnv bundle{"CURL_CA_BUNDLE", ca.caCert.c_str()};
  std::unique_ptr<velra_test::LocalHttpServer> server;
};

// JLPT runs although only JMDICT is enabled, since it has no section that could disable it. The
// disabled names are listed in the order of the run, not alphabetically.
TEST_F(UpdateRunOnServedSources, OnlyJmdictEnabledCompilesJlptAndJmdict) {
  const std::string pending = DictManagement::pendingCorpusPath(corpus);
  velra_test::writeFile(pending, "staged");
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_TRUE(report.success);
  EXPECT_EQ(report.updated, (std::vector<std::string>{"JLPT", "JMDICT"}));
  EXPECT_EQ(report.disabled, (std::vector<std::string>{"TATOEBA", "TATOEBA_AUDIO", "KANJIDICT", "KANJI_VG",
                                                       "WORDNET_SYN", "UNIDIC"}));
  EXPECT_TRUE(report.failed.empty());
  // Each step moves the progress on by 10 whether it compiles or is skipped as disabled, so the
  // sequence is the same for any choice of enabled dictionaries that succeeds.
  const std::vector<std::pair<int, std::string>> expected = {
      {10, "dict.jlpt"},    {20, "dict.jmdict"}, {30, "dict.tatoeba"}, {40, "dict.tatoeba_audio"},
      {50, "dict.kanjidic"}, {60, "dict.kanjivg"}, {70, "dict.wordnet"}, {80, "dict.unidic"},
      {90, "settings"},      {100, "done"}};
  EXPECT_EQ(calls, expected);
  // The re-index's 14, then the standard ones it lacks: JLPT's ID and the covering gloss index.
  EXPECT_EQ(indexCount(corpus), 16);
  EXPECT_FALSE(fs::exists(pending));
  // SetUp wrote 0 here, so a positive value was recorded by the run. JLPT must not gain a section
  // in the same write, which the next check covers.
  EXPECT_GT(Settings::SettingsManager::get().getDictionarySettings("JMDICT").last_update, 0);
  EXPECT_EQ(velra_test::readFile(env.settings.configPath).find("JLPT:"), std::string::npos);
  SQLite::Database db(corpus, SQLite::OPEN_READONLY);
  EXPECT_GT(db.execAndGet("SELECT COUNT(*) FROM ReadElement WHERE reb='たべる'").getInt(), 0);
}

// The first start of the front door after a build has nothing left to make:
// the run leaves the current version, every index of the tables there, the
// English text index (over sentences already in the corpus) and statistics.
TEST_F(UpdateRunOnServedSources, EndsWithTheCorpusReadyForTheFirstLookup) {
  {
    // The sentences go in before the run, and the file is created for them. TATOEBA is disabled in
    // this fixture, so the run does not replace these rows and has to index what it finds.
    SQLite::Database db(corpus, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(createTableSql(Table::TatoebaENGExamples, false));
    db.exec(createTableSql(Table::TatoebaJPNENGLinks, false));
    // ENGID is written as plain '1700'. A spelling such as '01700' would keep the English text
    // index from being built.
    db.exec("INSERT INTO TatoebaENGExamples (ID, example) VALUES (1700, 'I like to eat.');"
            "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES ('4771', '1700');");
  }
  tinylog::Capture log;
  ASSERT_TRUE(DictManagement::updateDatabasesDetailed(progress).success);
  // The lines are counted as well as compared, since the run should announce a ready corpus once.
  int readyLines = 0;
  for (const auto& line : log.lines())
    if (line.text.rfind("Corpus ready for search: ", 0) == 0) {
      ++readyLines;
      EXPECT_EQ(line.level, tinylog::info);
      // The schema version and the number of indexes are spelled out, so a change to either also
      // changes this text.
      EXPECT_EQ(line.text,
                "Corpus ready for search: schema v2, 19 of 19 indexes, English text index built, "
                "statistics gathered\n");
    }
  EXPECT_EQ(readyLines, 1);

  SQLite::Database db(corpus, SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA user_version;").getInt(), Razudud::kCorpusSchemaVersion);
  std::vector<std::string> missing;
  // An index is expected only where its table exists, since the disabled dictionaries may have
  // none here. Missing names are collected, so a failure prints all of them at once.
  auto expectIndex = [&](const Razudud::IndexSpec& index) {
    if (!db.tableExists(std::string(index.table))) return;
    SQLite::Statement find(db, "SELECT 1 FROM sqlite_master WHERE type='index' AND name = ?;");
    find.bind(1, std::string(index.name));
    if (!find.executeStep()) missing.emplace_back(index.name);
  };
  for (const auto& index : Razudud::kStandardIndexes) expectIndex(index);
  for (const auto& index : Razudud::kSearchIndexes) expectIndex(index);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_TRUE(Razudud::hasEnglishTextIndex(db));
  // sqlite_stat1 is the table that ANALYZE fills. Without statistics the query would throw or
  // count 0.
  EXPECT_GT(db.execAndGet("SELECT COUNT(*) FROM sqlite_stat1;").getInt(), 0);

  // SQLite raises schema_version with every change of the schema, so an equal number afterwards
  // shows that opening the search created or dropped nothing.
  const int schema = db.execAndGet("PRAGMA schema_version;").getInt();
  tinylog::Capture start;
  {
    // A real lookup shows that the search opened this corpus. The block ends it before the schema
    // is read again.
    Search::DictSearch door;
    EXPECT_FALSE(door.jmdict->id_by_reading("たべる").empty());
  }
  EXPECT_EQ(db.execAndGet("PRAGMA schema_version;").getInt(), schema) << "the first start changed the schema";
  for (const auto& line : start.lines()) {
    EXPECT_EQ(line.text.find("migrating"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("building the English text index"), std::string::npos) << line.text;
  }
}

// Three runs over one unchanged source: the first imports it, the second finds it current, and the
// third must import it again because its tables are gone.
TEST_F(UpdateRunOnServedSources, UpToDateIsSkippedUnlessItIsMissingFromTheCorpus) {
  ASSERT_TRUE(DictManagement::updateDatabasesDetailed(progress).success);
  // The served file is dated 48 hours back, which is older than the update recorded by the first
  // run, so JMDICT counts as current.
  const auto second = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_EQ(second.alreadyCurrent, (std::vector<std::string>{"JMDICT"}));
  // This empties the corpus but leaves the recorded update in the settings. Going by the date
  // alone would then leave JMDICT missing for good.
  ASSERT_TRUE(DictManagement::removeDictionaries());
  tinylog::Capture log;
  const auto third = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_EQ(third.updated, (std::vector<std::string>{"JLPT", "JMDICT"}));
  EXPECT_TRUE(log.contains("Dictionary JMDICT is up to date but missing from the corpus \xE2\x80\x94 importing anyway\n"));
}

// The steps that finished before the failure stay in the report as updated, while those after
// TATOEBA are not announced.
TEST_F(UpdateRunOnServedSources, FirstFailureEndsTheRunWithoutReindexing) {
  env.setDictionary("TATOEBA", std::vector<std::string>(7, server->url("broken.bz2")), true, 0);
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_FALSE(report.success);
  EXPECT_EQ(report.updated, (std::vector<std::string>{"JLPT", "JMDICT"}));
  EXPECT_EQ(report.failed, (std::vector<std::string>{"TATOEBA"}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<int, std::string>{30, "dict.tatoeba"}));
  // Indexes are made after the last step, so a run that ends early leaves the imported tables
  // without any.
  EXPECT_EQ(indexCount(corpus), 0);
}

// A failed step's reason reaches the caller in the report and in the step's
// last report, in the words of what met it; the steps before it tell their
// end, and a compiled one its rows.
TEST_F(UpdateRunOnServedSources, AFailedStepCarriesItsReason) {
  // The name ends in .gz and the download succeeds, so only the content can give the file away.
  velra_test::writeFile(served.file("JMdict-text.gz"), "this is no gzip file\n");
  // arrange is called after the working defaults are set and replaces one section. error holds
  // just the beginning of the expected message.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string failed;
    std::string error;
  } cases[] = {
      {"a source that is no gzip file", [&] { env.setDictionary("JMDICT", {server->url("JMdict-text.gz")}, true, 0); },
       "JMDICT", "the source is not a gzip file"},
      {"a source the server lacks", [&] { env.setDictionary("JMDICT", {server->url("absent.gz")}, true, 0); },
       "JMDICT", "cannot download " + server->url("absent.gz") + ": "},
      {"a broken bzip2 source",
       [&] { env.setDictionary("TATOEBA", std::vector<std::string>(7, server->url("broken.bz2")), true, 0); },
       "TATOEBA", "cannot read the bzip2 source"},
  };
  // The wait step is replaced by one that returns at once, so waits that go through it cost the
  // test no time.
  DictDownload::setWaitStep([](int) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same settings, otherwise a bad address from the case before would
    // still be there. Setting the last update back to 0 also keeps JMDICT from being skipped as
    // current in the third case.
    disableEveryDictionary(env);
    env.setDictionary("JMDICT", {server->url("JMdict.gz")}, true, 0);
    c.arrange();
    std::vector<DictManagement::StepProgress> steps;
    const auto report = DictManagement::updateDatabasesDetailed(
        progress, [&](const DictManagement::StepProgress& step) { steps.push_back(step); });
    EXPECT_FALSE(report.success);
    EXPECT_EQ(report.failed, std::vector<std::string>{c.failed});
    // Only the beginning is compared, because what follows "cannot download ...: " is the detail
    // of that failure.
    EXPECT_EQ(report.error.substr(0, c.error.size()), c.error) << report.error;
    ASSERT_FALSE(steps.empty());
    const auto& last = steps.back();
    EXPECT_TRUE(last.ended);
    EXPECT_EQ(last.name, c.failed);
    // A step that compiled has status 0, as JLPT shows below; a failed one has 3 or more.
    EXPECT_GE(last.status, 3);
    EXPECT_EQ(last.error, report.error);
    // This finds the first end in the list, not the one for a given name, so it also checks that
    // JLPT finished before anything else.
    const auto jlpt = std::find_if(steps.begin(), steps.end(), [](const auto& s) { return s.ended; });
    ASSERT_NE(jlpt, steps.end());
    EXPECT_STREQ(jlpt->name, "JLPT");
    EXPECT_EQ(jlpt->status, 0);
    EXPECT_GT(jlpt->rows, 7000);
    EXPECT_EQ(jlpt->error, "");
  }
}

// The steps' own percentages reach a step callback as the compile goes, in
// order, and each step that ran reports its end once.
TEST_F(UpdateRunOnServedSources, StepsReportTheirPercentagesAndTheirEnd) {
  std::vector<DictManagement::StepProgress> steps;
  const auto report = DictManagement::updateDatabasesDetailed(
      progress, [&](const DictManagement::StepProgress& step) { steps.push_back(step); });
  ASSERT_TRUE(report.success);
  EXPECT_EQ(report.error, "");
  std::map<std::string, int> ends;
  // Starting at -1 lets a first report of 0 percent pass the strict comparison. From there each
  // value must be higher than the last, so a repeated percentage fails too.
  int lastJmdictPercent = -1, jmdictPercents = 0;
  for (const auto& step : steps) {
    if (step.ended) {
      ++ends[step.name];
      continue;
    }
    if (std::string(step.name) == "JMDICT") {
      EXPECT_GT(step.percent, lastJmdictPercent);
      lastJmdictPercent = step.percent;
      ++jmdictPercents;
    }
  }
  // More than one report is needed to show that progress arrives during the compile and not just
  // at its end.
  EXPECT_GT(jmdictPercents, 1);
  // Disabled dictionaries report an end as well, so all eight names appear. The re-index comes
  // last as a step of its own, with a name that the registry does not have.
  const std::map<std::string, int> expected = {{"JLPT", 1},          {"JMDICT", 1},   {"TATOEBA", 1},
                                               {"TATOEBA_AUDIO", 1}, {"KANJIDICT", 1}, {"KANJI_VG", 1},
                                               {"WORDNET_SYN", 1},   {"UNIDIC", 1},    {"reindex", 1}};
  EXPECT_EQ(ends, expected);
  EXPECT_EQ(steps.back().name, std::string("reindex"));
}

// The cancel is tied to a log line and not to a delay, so it lands at the same point of the run
// each time.
TEST_F(UpdateRunOnServedSources, CancelDuringTheReindexIsSeenAfterIt) {
  // The hook depends on the re-index line being logged, so logging is opened down to debug level.
  tinylog::enable(tinylog::debug);
  tinylog::set_capture_hook([](tinylog::Level, std::string_view text) {
    if (text.find("Starting dictionary reindex") != std::string_view::npos) DictManagement::cancelUpdate();
  });
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  // The hook is removed before the checks, so that it cannot cancel anything later.
  tinylog::set_capture_hook({});
  EXPECT_TRUE(report.cancelled);
  EXPECT_FALSE(report.success);
  ASSERT_FALSE(calls.empty());
  // The re-index is not interrupted. The request is met at the checkpoint after it, at 95, between
  // "settings" at 90 and "done" at 100.
  EXPECT_EQ(calls.back(), (std::pair<int, std::string>{95, "cancelling"}));
  EXPECT_TRUE(DictManagement::isUpdateCancelled());
}

// The address works in both calls, so the enabled setting alone decides: without force nothing is
// imported, and with it the import goes ahead.
TEST_F(UpdateRunOnServedSources, ByNameHonoursTheEnabledSettingUnlessForced) {
  env.setDictionary("JMDICT", {server->url("JMdict.gz")}, false, 0);
  EXPECT_FALSE(DictManagement::updateOneDictionary("jm-dict", false));
  EXPECT_TRUE(DictManagement::isJmDictEmpty());
  EXPECT_TRUE(DictManagement::updateOneDictionary("jm-dict", true));
  EXPECT_FALSE(DictManagement::isJmDictEmpty());
}

TEST_F(UpdateRunOnServedSources, CancelDuringAThrottledDownloadRecordsNothingOfThatStep) {
  // At 512 bytes every 50 ms, the 300 ms before the cancel bring about six chunks, or 3 KB, so the
  // request arrives in the middle of the download.
  env.setDictionary("JMDICT", {server->url("_slow/JMdict.gz?ms=50&chunk=512")}, true, 0);
  std::thread canceller;
  DictManagement::ProgressCallback cancelling = [&](int percent, const char* token) {
    calls.emplace_back(percent, token);
    // The delay runs in a thread of its own because the callback has to return before the download
    // can start.
    if (std::string(token) == "dict.jmdict")
      canceller = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        DictManagement::cancelUpdate();
      });
  };
  const auto report = DictManagement::updateDatabasesDetailed(cancelling);
  // The thread exists only if the JMDICT step was announced. It has to be joined before a failing
  // ASSERT can leave the test, as destroying a joinable std::thread ends the process.
  if (canceller.joinable()) canceller.join();
  EXPECT_TRUE(report.cancelled);
  // The cancelled step counts as neither updated nor failed, and the last report keeps its
  // percentage, 20.
  EXPECT_EQ(report.updated, (std::vector<std::string>{"JLPT"}));
  EXPECT_TRUE(report.failed.empty());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<int, std::string>{20, "cancelling"}));
}

TEST_F(UpdateRunOnServedSources, DisabledByNameSaysSoOnStandardError) {
  // The spellings differ from the registry's on purpose: the message must show the registry's
  // name, so "kanji-vg" is reported as KANJI_VG.
  const char* names[] = {"wordnet synonyms", "kanji-vg", "Tatoeba", "JMDICT"};
  env.setDictionary("JMDICT", {server->url("JMdict.gz")}, false, 0);
  for (const char* name : names) {
    // The capture is started and read once per name, so each message is compared alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DictManagement::updateOneDictionary(name, false)) << name;
    const std::string err = testing::internal::GetCapturedStderr();
    const auto* entry = DictManagement::findRegistryEntry(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(err, std::string("Dictionary '") + entry->name +
                       "' is disabled in settings.\n  Re-run with --force to enable and download.\n")
        << name;
  }
  EXPECT_TRUE(DictManagement::isJmDictEmpty());
}

// A kanji that the XML names and the archive lacks: the compiler throws.
// The full update records the step as failed; the named update lets it out.
TEST_F(UpdateRunOnServedSources, RealDataCompilerExceptionFailsTheStepOrReachesTheCaller) {
  VELRA_REQUIRE_DATA_FILE(xml, "kanjivg/kanjivg.xml.gz");
  fs::copy_file(xml, served.file("kanjivg.xml.gz"));
  // The archive holds a single drawing, 04e00.svg, while the XML is the full file, so the compiler
  // soon meets a kanji with no drawing.
  velra_test::makeZip(served.file("kanjivg.zip"),
                      {{"kanji/04e00.svg", velra_test::readFile(std::string(VELRA_TEST_FIXTURES_DIR) +
                                                               "/kanjivg/sample/04e00.svg")}});
  env.setDictionary("KANJI_VG", {server->url("kanjivg.zip"), server->url("kanjivg.xml.gz")}, true, 0);
  tinylog::Capture log;
  const auto report = DictManagement::updateDatabasesDetailed(progress);
  EXPECT_EQ(report.failed, (std::vector<std::string>{"KANJI_VG"}));
  bool line = false;
  // The full run catches the exception and logs it under the dictionary's name. Only the fixed
  // beginning is matched, since the rest is the exception's own text.
  for (const auto& text : log.texts()) line = line || text.rfind("Dictionary KANJI_VG threw during update: ", 0) == 0;
  EXPECT_TRUE(line);
  EXPECT_ANY_THROW(DictManagement::updateKanjiVG(true));
}

}  // namespace
