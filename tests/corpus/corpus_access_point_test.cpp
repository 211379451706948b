/*
 * Exercises the object that owns a corpus's SQLite connection: opening and tuning, emptying
 * tables, dropping indexes, merging another file in, and sharing the file with other threads and
 * processes. Most tests build a file with TestCorpus, open it, start or clear a log capture just
 * before the step of interest, and then compare the log and the file. The file is usually read
 * back through a separate read-only connection, so only committed work counts. The later tests
 * fork children that are killed, run without write access, or take turns with the parent.
 */
#include "corpus/corpus_access_point.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "corpus/connection_hold.h"
#include "corpus/corpus_open.h"
#include "corpus/corpus_tables.h"
#include "settings/paths.h"
#include "support/child_process.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/turns.h"
#include "tinylog/tinylog.h"

using Razudud::CorpusAccessPoint;
using velra_test::Dict;
using velra_test::TempDir;
using velra_test::TestCorpus;

namespace {

// Opens its own connection, so it sees what is committed to the file and not what the tested
// connection remembers. A missing file or table throws and fails the test.
std::int64_t scalar(const std::string& path, const std::string& sql) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  return db.execAndGet(sql).getInt64();
}

// Names come as SQLite stores them, its internal tables such as sqlite_sequence included. The set
// makes comparisons independent of creation order.
std::set<std::string> catalogue(const std::string& path, const std::string& type) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = ?");
  q.bind(1, type);
  std::set<std::string> names;
  while (q.executeStep()) names.insert(q.getColumn(0).getString());
  return names;
}

std::size_t count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

TEST(CorpusAccessPoint, NewFileGetsGlobalEventsAndTunedConnection) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  tinylog::Capture cap;
  CorpusAccessPoint corpus(path);
  ASSERT_TRUE(corpus.database());
  EXPECT_EQ(cap.texts(tinylog::debug).front(), "Creating the database '" + path + "'\n");
  // SQLite adds sqlite_sequence by itself once a table with an AUTOINCREMENT key is made.
  EXPECT_EQ(catalogue(path, "table"), (std::set<std::string>{"GlobalEvents", "sqlite_sequence"}));
  SQLite::Database& db = *corpus.database();
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode;").getString(), "wal");
  EXPECT_EQ(db.execAndGet("PRAGMA page_size;").getInt(), 8192);
  // A negative cache size is in KiB, so this is 300 MiB. The cache, temp_store (2, memory) and
  // synchronous (1, normal) settings belong to a connection, which is why they are asked on the
  // corpus's own.
  EXPECT_EQ(db.execAndGet("PRAGMA cache_size;").getInt(), -307200);
  EXPECT_EQ(db.execAndGet("PRAGMA temp_store;").getInt(), 2);
  EXPECT_EQ(db.execAndGet("PRAGMA synchronous;").getInt(), 1);
}

// Each process meets the settings once, so each form has its own test.
void expectEmptyPathOpens(const std::string& expected) {
  tinylog::Capture cap;
  CorpusAccessPoint corpus("");
  ASSERT_TRUE(corpus.database());
  EXPECT_EQ(corpus.database()->getFilename(), std::filesystem::absolute(expected).string());
  EXPECT_TRUE(cap.contains("Creating the database '" + expected + "'\n"));
}

TEST(CorpusAccessPoint, EmptyPathOpensTheMainDatabaseOverride) {
  velra_test::SettingsEnv env(true);
  expectEmptyPathOpens(env.dir.file("corpus.db3"));
}

TEST(CorpusAccessPoint, EmptyPathOpensTheCorpusUnderTheApplicationFolder) {
  velra_test::SettingsEnv env(false);
  expectEmptyPathOpens(env.appDir + "/./db/corpus.db3");
}

TEST(CorpusAccessPoint, UnopenablePathLeavesNoConnectionAndEveryOperationSaysSo) {
  TempDir dir;
  tinylog::Capture cap;
  // SQLite does not create the folder "missing", so opening fails. The constructor logs the
  // failure and leaves database() null rather than throwing.
  CorpusAccessPoint corpus(dir.file("missing/corpus.db3"));
  EXPECT_FALSE(corpus.database());
  EXPECT_TRUE(cap.contains("SQLite exception: "));
  EXPECT_TRUE(cap.contains("Razudud::CorpusAccessPoint::CorpusAccessPoint(const std::string&)"));

  const std::vector<std::function<void()>> operations = {
      [&] { EXPECT_TRUE(corpus.isEmpty()); },
      [&] { corpus.dropAll(); },
      [&] { corpus.vacuum(); },
      [&] { corpus.dropTable("GLOSS"); },
      [&] { corpus.dropIndex(); },
      [&] { corpus.preloadCache(); },
      [&] { EXPECT_FALSE(corpus.mergeDatabase(dir.file("other.db3"))); },
  };
  // The log is cleared before each operation, so the count shows that it reports the lost
  // connection once, not once per inner step.
  for (const auto& operation : operations) {
    cap.clear();
    operation();
    EXPECT_EQ(count(cap.texts(tinylog::debug), "Database is not initialized\n"), 1u);
  }
  cap.clear();
  corpus.ensureIndexes();
  EXPECT_TRUE(cap.texts().empty());
}

TEST(CorpusAccessPoint, IsEmptyAsksItsOwnDatabaseOnceAndThenAnswersFromMemory) {
  TempDir dir;
  const std::string full = dir.file("full.db3");
  TestCorpus(full).fill(Dict::JMdict);
  {
    CorpusAccessPoint corpus(full);
    EXPECT_FALSE(corpus.isEmpty());
    // The rows go without isEmpty being told, so the unchanged answer below can only come from
    // memory.
    corpus.database()->exec("DELETE FROM GLOSS;");
    EXPECT_FALSE(corpus.isEmpty());
  }
  // A second access point, even on another file, asks for itself.
  TestCorpus(dir.file("other.db3")).fill(Dict::JMdict);
  CorpusAccessPoint other(dir.file("other.db3"));
  EXPECT_FALSE(other.isEmpty());
  // Opened after the deletion, a new object asks the file again and finds no rows; the answer
  // remembered by the first object is not shared.
  CorpusAccessPoint emptied(full);
  EXPECT_TRUE(emptied.isEmpty());
}

TEST(CorpusAccessPoint, IsEmptyWithoutGlossLogsAndAnswersTrue) {
  TempDir dir;
  CorpusAccessPoint corpus(dir.file("corpus.db3"));
  tinylog::Capture cap;
  EXPECT_TRUE(corpus.isEmpty());
  ASSERT_EQ(cap.texts(tinylog::debug).size(), 1u);
  EXPECT_EQ(cap.texts(tinylog::debug)[0].rfind("Corpus Base: no such table: GLOSS at isEmpty ", 0), 0u);
  cap.clear();
  // The failed query is remembered as "empty" as well, so the second call logs nothing.
  EXPECT_TRUE(corpus.isEmpty());
  EXPECT_TRUE(cap.texts().empty());
}

TEST(CorpusAccessPoint, DropTableEmptiesATableAndRestartsItsKey) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  TestCorpus(path).fill(Dict::JLPT);
  CorpusAccessPoint corpus(path);
  tinylog::Capture cap;
  corpus.dropTable("JLPT");
  EXPECT_EQ(cap.texts(), std::vector<std::string>{"Deleting content of the table JLPT\n"});
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM JLPT"), 0);
  corpus.database()->exec("INSERT INTO JLPT (level, word) VALUES (5, '猫');");
  // An ID of 1 shows that the table's entry in sqlite_sequence went with its rows; otherwise
  // numbering would go on after the deleted ones.
  EXPECT_EQ(scalar(path, "SELECT ID FROM JLPT"), 1);
}

TEST(CorpusAccessPoint, DropTableOfAMissingTableIsNothingToDo) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  CorpusAccessPoint corpus(path);
  tinylog::Capture cap;
  corpus.dropTable("KanjiElement");
  // A null name is treated like the name of a missing table: the opening line is logged and
  // nothing else happens.
  corpus.dropTable(nullptr);
  EXPECT_EQ(cap.texts().size(), 2u);  // the two opening lines only
  // The connection is left as usable as before: no pragma stayed switched on.
  EXPECT_EQ(corpus.database()->execAndGet("PRAGMA writable_schema;").getInt(), 0);
  // Creating the missing table afterwards shows that the schema can still be changed through this
  // connection.
  corpus.database()->exec(createTableSql(Table::KanjiElement, false));
  EXPECT_EQ(catalogue(path, "table").count("KanjiElement"), 1u);
}

TEST(CorpusAccessPoint, DropTableQuotesTheName) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  CorpusAccessPoint corpus(path);
  // The table's name is odd"name, its quote doubled inside a quoted identifier. In the
  // sqlite_sequence query below the name is a string value, so there the quote stands once.
  corpus.database()->exec(
      "CREATE TABLE \"odd\"\"name\" (ID INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);"
      "INSERT INTO \"odd\"\"name\" (v) VALUES ('x');");
  corpus.dropTable("odd\"name");
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM \"odd\"\"name\""), 0);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'odd\"name'"), 0);
}

TEST(CorpusAccessPoint, DropAllKeepsOnlySqliteSequence) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  TestCorpus(path).fillAll().db().exec("CREATE TABLE \"a \"\"b\" (x);");
  CorpusAccessPoint corpus(path);
  corpus.ensureIndexes();  // ANALYZE adds sqlite_stat1, which goes too
  tinylog::Capture cap;
  corpus.dropAll();
  // sqlite_sequence stays because SQLite does not let it be dropped.
  EXPECT_EQ(catalogue(path, "table"), std::set<std::string>{"sqlite_sequence"});
  EXPECT_FALSE(cap.contains("Failed to drop all tables"));
  EXPECT_TRUE(cap.contains("Dropping table a \"b...\n"));
}

TEST(CorpusAccessPoint, DropIndexRemovesEveryIndex) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  CorpusAccessPoint corpus(path);
  tinylog::Capture cap;
  corpus.dropIndex();
  // With no index to remove, the opening line is the whole log.
  EXPECT_EQ(cap.texts(), std::vector<std::string>{"Removing all indexes in the database\n"});

  // The second name holds a space, so it can be dropped only if it is quoted.
  corpus.database()->exec("CREATE INDEX idx_a ON GlobalEvents(eventType);"
                          "CREATE INDEX \"idx b\" ON GlobalEvents(eventSource);");
  cap.clear();
  corpus.dropIndex();
  EXPECT_TRUE(catalogue(path, "index").empty());
  EXPECT_EQ(count(cap.texts(), "Found index idx b\n"), 1u);
  EXPECT_EQ(count(cap.texts(), "Dropping index idx_a\n"), 1u);
}

TEST(CorpusAccessPoint, PreloadAndVacuumKeepTheRows) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  TestCorpus(path).fillAll();
  CorpusAccessPoint corpus(path);
  tinylog::Capture cap;
  corpus.preloadCache();
  corpus.vacuum();
  // Comparing the whole log also shows that neither step reported an error.
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{"Preloading the corpus\n", "Vacuuming the database\n"}));
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM GLOSS"), 10);
}


TEST(CorpusAccessPoint, MergeOfAMissingFileFailsAndLogsTheDetach) {
  TempDir dir;
  CorpusAccessPoint corpus(dir.file("main.db3"));
  tinylog::Capture cap;
  EXPECT_FALSE(corpus.mergeDatabase(dir.file("absent.db3")));
  EXPECT_TRUE(cap.contains("Failed to merge database " + dir.file("absent.db3") + ": "));
  // The file was never attached, so the detach that follows the failure fails too and is logged
  // separately.
  EXPECT_TRUE(cap.contains("Failed to detach the database: "));
}

TEST(CorpusAccessPoint, MergeReplacesOnlyTheSourcesTables) {
  TempDir dir;
  const std::string main = dir.file("main.db3");
  // The extra row "old" is in main only. A merge that added rows instead of replacing the table
  // would leave it there.
  TestCorpus(main).fill(Dict::JMdict).fill(Dict::KanjiVG).insert(Table::KanjiVG, {{"KVG", "old"}});
  const std::string source = dir.file("kanjivg.db3");
  TestCorpus(source).fill(Dict::KanjiVG).createTables({Table::GlobalEvents});

  CorpusAccessPoint corpus(main);
  tinylog::Capture cap;
  EXPECT_TRUE(corpus.mergeDatabase(source));
  EXPECT_EQ(scalar(main, "SELECT COUNT(*) FROM KanjiVG"), 1);
  EXPECT_EQ(scalar(main, "SELECT COUNT(*) FROM KanjiVG WHERE KVG = 'old'"), 0);
  // The source has no GLOSS table, so main's ten rows must stay.
  EXPECT_EQ(scalar(main, "SELECT COUNT(*) FROM GLOSS"), 10);
  EXPECT_TRUE(cap.contains("Merging table KanjiVG_stroke...\n"));
  EXPECT_TRUE(cap.contains("Merging table GlobalEvents...\n"));
  // The key counters are SQLite's own table and are not merged like the others.
  EXPECT_FALSE(cap.contains("Merging table sqlite_sequence"));
  EXPECT_EQ(catalogue(main, "table").count("external"), 0u);
}

TEST(CorpusAccessPoint, MergedTablesKeepIdAsTheirKey) {
  TempDir dir;
  const std::string path = velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::Merged);
  SQLite::Database db(path, SQLite::OPEN_READWRITE);
  // Looking up by ID must use the table's key. A copy made with CREATE TABLE AS SELECT would lose
  // that key, and the plan would then name a scan.
  SQLite::Statement plan(db, "EXPLAIN QUERY PLAN SELECT gloss FROM GLOSS WHERE ID = 3");
  ASSERT_TRUE(plan.executeStep());
  EXPECT_NE(plan.getColumn(3).getString().find("INTEGER PRIMARY KEY"), std::string::npos);
  // IDs given in the source are kept, not numbered afresh.
  EXPECT_EQ(db.execAndGet("SELECT ID FROM TatoebaJPNExamples WHERE example = '私は猫が好きです。'").getInt(), 4705);
  db.exec("INSERT INTO KanjiDict (literal) VALUES ('木')");
  EXPECT_EQ(db.execAndGet("SELECT ID FROM KanjiDict WHERE literal = '木'").getInt(), 4);
}

TEST(CorpusAccessPoint, MergeCopiesEveryRowOfTheTestCorpus) {
  TempDir built;
  TempDir merged;
  const std::string a = velra_test::makeTestCorpus(built.path().string(), velra_test::CorpusForm::AsBuilt);
  const std::string b = velra_test::makeTestCorpus(merged.path().string(), velra_test::CorpusForm::Merged);
  for (const auto& [table, name] : tableNameById) {
    // Joins the row count and the sum of the IDs, so IDs 1, 2 and 3 give "3/6.0". TOTAL is used
    // because SUM is NULL on an empty table and would turn the whole text NULL.
    const std::string sql = "SELECT COUNT(*) || '/' || TOTAL(ID) FROM " + name;
    SQLite::Database da(a, SQLite::OPEN_READONLY);
    SQLite::Database db(b, SQLite::OPEN_READONLY);
    EXPECT_EQ(da.execAndGet(sql).getString(), db.execAndGet(sql).getString()) << name;
  }
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string integrity(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  return db.execAndGet("PRAGMA integrity_check").getString();
}

// The tables used to be replaced one by one, so a failure at the third left
// the first two new (and the text index dropped) in an old corpus.
TEST(CorpusAccessPoint, AFailureAtTheThirdOfFourTablesLeavesTheCorpusAsItWas) {
  TempDir dir;
  const std::string main = dir.file("main.db3");
  TestCorpus(main).fill(Dict::JMdict).fill(Dict::Tatoeba).fill(Dict::JLPT);
  // The temporary closes its connection at the end of this statement. The check below then makes
  // sure no log remains, so the main file's bytes are the whole corpus.
  CorpusAccessPoint(main).ensureIndexes();
  ASSERT_FALSE(std::filesystem::exists(main + "-wal"));
  const std::string before = fileBytes(main);
  const std::string source = dir.file("broken.db3");
  {
    TestCorpus built(source);
    // The order of creation matters: the log checks below expect the tables to be merged in this
    // order, with KanjiElement failing third and JLPT never begun.
    built.createTables({Table::TatoebaENGExamples, Table::GLOSS})
        .insert(Table::TatoebaENGExamples, {{"ID", "1800"}, {"example", "A zebra."}})
        .insert(Table::GLOSS, {{"entry_id", "1"}, {"gloss", "new"}});
    // A written-form table without the column ke_pri.
    built.db().exec(
        "CREATE TABLE KanjiElement (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, keb TEXT, ke_inf TEXT);"
        "INSERT INTO KanjiElement (entry_id, keb) VALUES ('1', '木');");
    built.createTables({Table::JLPT}).insert(Table::JLPT, {{"level", "5"}, {"word", "木"}});
  }
  {
    CorpusAccessPoint corpus(main);
    tinylog::Capture cap;
    EXPECT_FALSE(corpus.mergeDatabase(source));
    EXPECT_TRUE(cap.contains("Merging table GLOSS...\n"));
    EXPECT_TRUE(cap.contains("Merging table KanjiElement...\n"));
    EXPECT_FALSE(cap.contains("Merging table JLPT...\n"));
    EXPECT_TRUE(cap.contains("Failed to merge database "));
    // The source was attached before the failure, so the detach has to succeed this time.
    EXPECT_FALSE(cap.contains("Failed to detach"));
  }
  EXPECT_EQ(integrity(main), "ok");
  // Compared inside EXPECT_TRUE so that a failure does not print both files. The corpus was closed
  // above, so its log is no longer outstanding.
  EXPECT_TRUE(fileBytes(main) == before);
}

// Each table's row count, in the order given.
std::vector<std::int64_t> rowCounts(const std::string& path, const std::vector<Table>& tables) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  std::vector<std::int64_t> counts;
  for (Table table : tables)
    counts.push_back(db.execAndGet("SELECT COUNT(*) FROM " + tableNameById.at(table)).getInt64());
  return counts;
}

// SQLite calls this while it runs statements; returning 0 lets them go on. SIGKILL cannot be
// caught, so no destructor or rollback runs. A counter that starts at -1 moves away from 0 and
// never kills.
int countdownToKill(void* left) {
  if (--*static_cast<long*>(left) == 0) ::raise(SIGKILL);
  return 0;
}

// Merges source into main in a child; with killAt > 0 the child SIGKILLs
// itself at that call of SQLite's progress handler, else it writes the
// number of calls the whole merge made into counted. The child's wait status.
int mergeInChild(const std::string& main, const std::string& source, long killAt, const std::string& counted) {
  // Output still buffered would otherwise be copied into the child and might be written twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    CorpusAccessPoint corpus(main);
    // When counting, the value starts at -1 and drops by one per call. After 500 calls it is -501,
    // and -1 - left gives 500.
    long left = killAt > 0 ? killAt : -1;
    // Set after the corpus is open, so only the merge's own work is counted, roughly one call per
    // 100 virtual machine instructions.
    sqlite3_progress_handler(corpus.database()->getHandle(), 100, countdownToKill, &left);
    const bool merged = corpus.mergeDatabase(source);
    // The temporary stream is flushed and closed at the end of this statement, which matters
    // because _exit runs no destructors.
    if (killAt <= 0) std::ofstream(counted) << -1 - left;
    ::_exit(merged ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A merge killed at any point leaves, on reopening, either the old or the
// new dictionary, every table of it whole.
TEST(CorpusAccessPoint, AMergeKilledPartWayLeavesTheOldOrTheNewDictionary) {
  TempDir dir;
  const std::vector<Table> tables = velra_test::tablesOf(Dict::JMdict);
  const std::string pristine = dir.file("pristine.db3");
  TestCorpus(pristine).fill(Dict::JMdict);
  CorpusAccessPoint(pristine).ensureIndexes();
  const std::string source = dir.file("source.db3");
  {
    TestCorpus built(source);
    built.createTables(tables);
    for (Table table : tables)
      built.db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                      "INSERT INTO " + tableNameById.at(table) + " (entry_id) SELECT i FROM n;");
  }
  const std::vector<std::int64_t> oldCounts = rowCounts(pristine, tables);
  // The source holds 4,000 rows in each of these tables, so old and new dictionaries can be told
  // apart by counts alone.
  const std::vector<std::int64_t> newCounts(tables.size(), 4000);
  const std::string main = dir.file("main.db3");
  const auto freshMain = [&] {
    // A killed child can leave its log behind. SQLite could replay that log into the fresh copy,
    // so it goes before the file is replaced.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(main + suffix);
    std::filesystem::copy_file(pristine, main, std::filesystem::copy_options::overwrite_existing);
  };
  freshMain();
  const std::string counted = dir.file("calls.txt");
  // An undisturbed merge comes first, to prove that it succeeds and to measure its length in
  // handler calls.
  const int whole = mergeInChild(main, source, 0, counted);
  ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0);
  ASSERT_EQ(rowCounts(main, tables), newCounts);
  long calls = 0;
  std::ifstream(counted) >> calls;
  // Keeps calls * part / 16 at 1 or more for the first part; a killAt of 0 would make the child
  // count instead of dying.
  ASSERT_GT(calls, 16);
  bool sawOld = false;
  for (long part = 1; part < 16; ++part) {
    // Spreads fifteen kills over the merge: with 3,200 calls they fall at 200, 400 and so on up to
    // 3,000.
    const long killAt = calls * part / 16;
    SCOPED_TRACE(killAt);
    freshMain();
    const int status = mergeInChild(main, source, killAt, counted);
    // A child that finished before its kill point would prove nothing, so it fails the test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    CorpusAccessPoint(main).ensureIndexes();  // reopened as a host would
    EXPECT_EQ(integrity(main), "ok");
    const auto counts = rowCounts(main, tables);
    // Tables replaced only in part, or some new beside some old, match neither list.
    EXPECT_TRUE(counts == oldCounts || counts == newCounts) << ::testing::PrintToString(counts);
    sawOld = sawOld || counts == oldCounts;
  }
  // At least one kill has to land before the new tables took effect, or the loop would not have
  // tested an unfinished merge.
  EXPECT_TRUE(sawOld);
}

// The English text index: a virtual table, its shadow tables and its record.
const std::set<std::string> kTextIndexTables = {
    "TatoebaENGExamples_fts", "TatoebaENGExamples_fts_config", "TatoebaENGExamples_fts_data",
    "TatoebaENGExamples_fts_idx", "TatoebaENGExamples_fts_state"};

std::set<std::string> textIndexTables(const std::string& path) {
  std::set<std::string> names;
  // The prefix ends in an underscore, so the sentence table itself is not listed among the index's
  // tables.
  for (const auto& name : catalogue(path, "table"))
    if (name.rfind("TatoebaENGExamples_", 0) == 0) names.insert(name);
  return names;
}

// Preload reads the index through its shadow tables (the contentless table
// itself cannot be scanned); dropAll drops it, which drops its shadows.
TEST(CorpusAccessPoint, PreloadAndDropAllCopeWithTheTextIndex) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  TestCorpus(path).fill(Dict::Tatoeba);
  CorpusAccessPoint corpus(path);
  corpus.ensureIndexes();
  ASSERT_EQ(textIndexTables(path), kTextIndexTables);
  tinylog::Capture cap;
  corpus.preloadCache();
  // A failed read of the index would add a line, so the single line shows that the preload went
  // through.
  EXPECT_EQ(cap.texts(), std::vector<std::string>{"Preloading the corpus\n"});
  corpus.dropAll();
  EXPECT_FALSE(cap.contains("Failed to drop all tables"));
  EXPECT_EQ(catalogue(path, "table"), std::set<std::string>{"sqlite_sequence"});
}

// Emptied, the index would answer every search with nothing: it is dropped
// instead, and the next ensureIndexes builds it again.
TEST(CorpusAccessPoint, DropTableOfTheTextIndexOrTheEnglishSentencesDropsTheIndex) {
  // Covers the virtual table, a shadow table, a shadow table in other letter case (SQLite ignores
  // case in table names) and the sentences themselves.
  const char* const tables[] = {"TatoebaENGExamples_fts", "TatoebaENGExamples_fts_data",
                                "tatoebaengexamples_FTS_idx", "TatoebaENGExamples"};
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    TempDir dir;
    const std::string path = dir.file("corpus.db3");
    TestCorpus(path).fill(Dict::Tatoeba);
    CorpusAccessPoint corpus(path);
    corpus.ensureIndexes();
    tinylog::Capture cap;
    corpus.dropTable(table);
    EXPECT_FALSE(cap.contains("Exception"));
    EXPECT_TRUE(textIndexTables(path).empty());
    // Naming an index table must leave the five sentences alone; only naming the sentence table
    // empties it.
    const bool sentencesEmptied = std::string(table) == "TatoebaENGExamples";
    EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM TatoebaENGExamples"), sentencesEmptied ? 0 : 5);
    corpus.ensureIndexes();
    // After the last case there are no sentences left, and the index is still built again.
    EXPECT_EQ(textIndexTables(path), kTextIndexTables);
  }
}

TEST(CorpusAccessPoint, MergeCopiesNoIndexTablesAndDropsTheReplacedSentencesIndex) {
  TempDir dir;
  const std::string main = dir.file("main.db3");
  TestCorpus(main).fill(Dict::Tatoeba);
  const std::string source = dir.file("source.db3");
  // The word "zebra" is added to the source only, so finding it at the end shows that the rebuilt
  // index covers the merged sentences.
  TestCorpus(source).fill(Dict::Tatoeba).insert(
      Table::TatoebaENGExamples, {{"ID", "1800"}, {"example", "A zebra."}});
  CorpusAccessPoint(source).ensureIndexes();  // the source has an index of its own
  ASSERT_EQ(textIndexTables(source), kTextIndexTables);

  CorpusAccessPoint corpus(main);
  corpus.ensureIndexes();
  tinylog::Capture cap;
  EXPECT_TRUE(corpus.mergeDatabase(source));
  EXPECT_FALSE(cap.contains("Merging table TatoebaENGExamples_"));
  // The old index described the sentences that were just replaced, so it must be gone as soon as
  // the merge returns.
  EXPECT_TRUE(textIndexTables(main).empty());
  corpus.ensureIndexes();
  EXPECT_EQ(textIndexTables(main), kTextIndexTables);
  EXPECT_EQ(scalar(main,
                   "SELECT COUNT(*) FROM \"TatoebaENGExamples_fts\" WHERE "
                   "\"TatoebaENGExamples_fts\" MATCH 'zebra'"),
            1);
}

TEST(CorpusAccessPoint, MergeKeepsTheIndexUnlessItReplacesSentencesOrLinks) {
  struct Case {
    std::vector<Table> tables;
    bool kept;
  };
  // The source tables are created empty: replacing a table with no rows still counts. Only the
  // links drop the index here; the English sentences are covered by the test before.
  const Case cases[] = {
      {{Table::JLPT}, true},
      {{Table::TatoebaJPNExamples}, true},
      {{Table::TatoebaJPNENGLinks}, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string main = dir.file("main.db3");
    TestCorpus(main).fill(Dict::Tatoeba);
    const std::string source = dir.file("source.db3");
    TestCorpus(source).createTables(c.tables);
    CorpusAccessPoint corpus(main);
    corpus.ensureIndexes();
    EXPECT_TRUE(corpus.mergeDatabase(source));
    EXPECT_EQ(textIndexTables(main), c.kept ? kTextIndexTables : std::set<std::string>{});
  }
}


// --- maintenance on a connection that other threads use ----------------------

// The error text of each failed maintenance statement is its own, while
// other threads keep failing statements of their own on the connection.
TEST(CorpusAccessPoint, MaintenanceErrorsStayTheirOwnWhileOtherThreadsFail) {
  TempDir dir;
  CorpusAccessPoint corpus(dir.file("corpus.db3"));  // no registry table: every index is skipped
  const auto db = corpus.database();
  ASSERT_TRUE(db);
  // SQLite makes an index of its own for the UNIQUE column and refuses to drop it, so each
  // dropIndex call has exactly one failure to report.
  db->exec("CREATE TABLE Keyed (name TEXT UNIQUE);");  // its index cannot be dropped
  corpus.ensureIndexes();
  tinylog::Capture cap;
  std::atomic<bool> stop{false};
  std::vector<std::thread> others;
  for (int i = 0; i < 4; ++i) {
    others.emplace_back([&] {
      while (!stop.load()) {
        // Each of these reads its own error under the hold too; between two
        // of them the maintenance thread may take the connection.
        const Razudud::ConnectionHold hold(*db);
        try {
          // Fails with "no such column". That text in a maintenance line would mean the error was
          // read after another thread had used the connection.
          db->exec("SELECT no_such_column FROM GlobalEvents;");
        } catch (const SQLite::Exception&) {
        }
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    corpus.ensureIndexes();
    for (int i = 0; i < 10; ++i) corpus.dropIndex();
  }
  // The threads use db and stop by reference, so they are stopped and joined before the log is
  // read and the locals go.
  stop = true;
  for (auto& t : others) t.join();
  std::size_t skipped = 0, refused = 0;
  for (const auto& text : cap.texts(tinylog::debug)) {
    if (text.rfind("ensureIndexes: skipped (", 0) == 0) {
      ++skipped;
      const auto on = text.find(" ON ");
      // Cuts out the table between " ON " and the bracket: a statement with "ON GLOSS(entry_id)"
      // gives "GLOSS". The line's error must then name main.GLOSS, the table of its own statement.
      const std::string table = text.substr(on + 4, text.find('(', on) - on - 4);
      EXPECT_EQ(text.rfind("ensureIndexes: skipped (no such table: main." + table + "): ", 0), 0u) << text;
    } else if (text.rfind("Exception: ", 0) == 0) {
      ++refused;
      EXPECT_EQ(text.rfind("Exception: index associated with UNIQUE or PRIMARY KEY constraint cannot be dropped at "
                           "dropIndex ",
                           0),
                0u)
          << text;
    }
  }
  // Twenty rounds with 44 skipped indexes each, and twenty times ten refused drops: a lost or
  // doubled line shows up here.
  EXPECT_EQ(skipped, 20u * 44u);
  EXPECT_EQ(refused, 200u);
}

// --- a corpus where its reader cannot write ----------------------------------

namespace fs = std::filesystem;

// Runs body in a child that cannot write the folder: as nobody when the
// tests run as root (the folder and its files then root's, readable by all),
// else the folder at mode 0555. 77 when neither makes it unwritable.
int runWhereTheFolderIsUnwritable(const TempDir& dir, const fs::path& folder, const std::function<int()>& body) {
  // Opens the way for another user from the folder up to the temporary folder. The other two
  // conditions end the walk at the root, should the temporary folder not be met.
  for (fs::path p = folder;; p = p.parent_path()) {
    ::chmod(p.c_str(), 0755);
    if (p == dir.path() || !p.has_parent_path() || p == p.parent_path()) break;
  }
  for (const auto& entry : fs::directory_iterator(folder)) ::chmod(entry.path().c_str(), 0644);
  // Mode bits do not hold root back, so this is done only for ordinary users; root relies on the
  // change of user in the child.
  if (::geteuid() != 0) ::chmod(folder.c_str(), 0555);
  const int code = velra_test::runUnprivileged([&] {
    // Asked inside the child, because it is the child's rights that count. If it can still write,
    // the body is not run and the caller skips the test.
    if (::access(folder.c_str(), W_OK) == 0) return velra_test::kCannotDropPrivileges;
    return body();
  });
  ::chmod(folder.c_str(), 0755);
  return code;
}

// What the corpus answers a reader that cannot write: its rows, and for every
// maintenance step a refusal that names it. Codes say which check failed.
int readAsOutsider(const std::string& path, const std::string& other, int jlptRows) {
  // This runs in a child process, where a failed EXPECT would not reach the parent's results, so
  // each check has a return code of its own.
  tinylog::Capture cap;
  CorpusAccessPoint corpus(path);
  if (!corpus.database()) return 3;
  if (corpus.isEmpty()) return 4;
  if (corpus.database()->execAndGet("SELECT COUNT(*) FROM JLPT").getInt() != jlptRows) return 5;
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"dropAll", [&] { corpus.dropAll(); }},
      {"vacuum", [&] { corpus.vacuum(); }},
      {"dropTable", [&] { corpus.dropTable("JLPT"); }},
      {"dropIndex", [&] { corpus.dropIndex(); }},
      {"mergeDatabase", [&] {
         // A merge that succeeds wipes the log, so the check below misses the refusal and returns
         // 6.
         if (corpus.mergeDatabase(other)) cap.clear();
       }},
  };
  for (const auto& [name, step] : steps) {
    cap.clear();
    step();
    if (!cap.contains("The corpus '" + path + "' is read-only: " + name + " is not possible\n")) return 6;
  }
  // Not among the steps above, as no refusal message is required of it. The count after it
  // confirms that none of the calls changed the rows.
  corpus.ensureIndexes();
  if (corpus.database()->execAndGet("SELECT COUNT(*) FROM JLPT").getInt() != jlptRows) return 7;
  return 0;
}

TEST(CorpusAccessPoint, ACorpusItsReaderCannotWriteAnswersLookupsAndRefusesMaintenance) {
  struct Case {
    const char* what;
    bool pendingLog;  // a writer still holds transactions in the log
  };
  for (const Case c : {Case{"closed after writing", false}, Case{"with a pending log", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path folder = dir.path() / "shared";
    fs::create_directory(folder);
    const std::string path = (folder / "corpus.db3").string();
    TestCorpus(path).fill(Dict::JMdict).fill(Dict::JLPT);
    const int rows = static_cast<int>(scalar(path, "SELECT COUNT(*) FROM JLPT"));
    // The file in WAL mode, as the access point keeps it; closed last, it
    // takes its log and the log's index with it.
    { CorpusAccessPoint writer(path); }
    // The reader therefore starts without the "-wal" and "-shm" files, and it cannot create them
    // in a folder it may not write.
    ASSERT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm"));
    const std::string other = dir.file("other.db3");
    TestCorpus(other).fill(Dict::JLPT);
    std::unique_ptr<SQLite::Database> writer;
    if (c.pendingLog) {
      // Kept open until the child has finished, since closing the last connection would fold the
      // log into the main file.
      writer = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
      // With automatic checkpoints off, the new row stays in the log. The reader must count one
      // row more than the main file holds, which it can do only by reading the log.
      writer->exec("PRAGMA wal_autocheckpoint=0;INSERT INTO JLPT (word, level) VALUES ('x', 1);");
      ASSERT_GT(fs::file_size(path + "-wal"), 0u);
    }
    const int code = runWhereTheFolderIsUnwritable(dir, folder, [&] {
      return readAsOutsider(path, other, rows + (c.pendingLog ? 1 : 0));
    });
    if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "no process here is kept from writing a folder";
    EXPECT_EQ(code, 0) << "3 no connection, 4 empty, 5 rows, 6 no refusal, 7 rows changed";
  }
}

// --- a corpus that another process changes while this one reads it ---------

// Readings as an update leaves them: 2, 4 and 6 entries for three words
// among thousands of others, the file in rollback mode (no "-wal").
void writeReadings(const std::string& path) {
  {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(createTableSql(Table::ReadElement, false));
    db.exec("CREATE INDEX idx_reb ON ReadElement(reb);");
    // One transaction spares a separate commit for each of the 20,012 rows.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO ReadElement (entry_id, reb) VALUES (?, ?)");
    const std::pair<const char*, int> words[] = {{"たべる", 2}, {"みず", 4}, {"ひと", 6}};
    int entry = 1;
    // Entry numbers run on across the words: 1 to 2, 3 to 6 and 7 to 12, with the filler rows
    // starting at 13.
    for (const auto& [word, entries] : words) {
      for (int i = 0; i < entries; ++i, ++entry) {
        insert.bind(1, entry);
        insert.bind(2, word);
        insert.exec();
        insert.reset();
      }
    }
    for (int i = 0; i < 20000; ++i, ++entry) {
      insert.bind(1, entry);
      insert.bind(2, "よみ" + std::to_string(i));
      insert.exec();
      insert.reset();
    }
    transaction.commit();
  }
  // ASSERT leaves only this function; a caller goes on even when the checkpoint failed.
  ASSERT_TRUE(Razudud::checkpointCorpus(path));
}

std::string entryCounts(SQLite::Database& db) {
  SQLite::Statement count(db, "SELECT COUNT(*) FROM ReadElement WHERE reb = ?");
  std::string counts;
  for (const char* word : {"たべる", "みず", "ひと"}) {
    count.bind(1, word);
    count.executeStep();
    counts += std::to_string(count.getColumn(0).getInt()) + " ";
    // The reset allows the next bind and also ends the read. A statement left on its row would
    // keep the file locked against a writer.
    count.reset();
  }
  return counts;
}

// The child reads as another user while the parent owns and changes the file. The turns are: the
// child counts and holds a read open, the parent tries to write, the child counts again and lets
// go, the parent updates and vacuums, and the child counts once more.
TEST(CorpusAccessPoint, AReaderThatMayNotWriteSeesTheOwnersUpdate) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: runs as root only";
  TempDir dir;
  const fs::path folder = dir.path() / "shared";
  fs::create_directory(folder);
  ::chmod(dir.path().c_str(), 0755);
  const std::string path = (folder / "corpus.db3").string();
  writeReadings(path);
  ::chmod(path.c_str(), 0644);
  bool writeWaitedForTheReader = false;
  const int code = velra_test::runTurns(
      [&](velra_test::Turn& turn) {
        CorpusAccessPoint corpus(path);
        SQLite::Database* db = corpus.database().get();
        if (!db || !Razudud::openedReadOnly(*db)) return 3;
        if (entryCounts(*db) != "2 4 6 ") return 4;
        // A reader in the middle of its answer holds the file as it was.
        db->exec("BEGIN;");
        // BEGIN alone takes no lock in SQLite; the first read does. This count must therefore come
        // before the turn passes, or the parent's write would not be held up.
        if (entryCounts(*db) != "2 4 6 ") return 4;
        turn.pass();
        if (!turn.wait()) return 5;
        if (entryCounts(*db) != "2 4 6 ") return 6;
        db->exec("COMMIT;");
        turn.pass();
        // After this turn the same connection must notice the new file: たべる went from 2 to 3,
        // while the two deleted readings were filler rows and leave the other counts alone.
        if (!turn.wait()) return 5;
        // Two other readings gone, one more for たべる, the file vacuumed.
        return entryCounts(*db) == "3 4 6 " ? 0 : 7;
      },
      [&](velra_test::Turn& turn) {
        ASSERT_TRUE(turn.wait());
        {
          SQLite::Database owner(path, SQLite::OPEN_READWRITE);
          try {
            owner.exec("INSERT INTO ReadElement (entry_id, reb) VALUES (99998, 'みず');");
          } catch (const SQLite::Exception& e) {
            // In rollback mode a commit cannot finish while a reader holds its lock, so
            // SQLITE_BUSY is the expected outcome.
            writeWaitedForTheReader = e.getErrorCode() == SQLITE_BUSY;
          }
        }
        turn.pass();
        ASSERT_TRUE(turn.wait());
        SQLite::Database owner(path, SQLite::OPEN_READWRITE);
        owner.exec("DELETE FROM ReadElement WHERE reb IN ('よみ1', 'よみ2');");
        owner.exec("INSERT INTO ReadElement (entry_id, reb) VALUES (99999, 'たべる');");
        // Rewrites the whole file, so pages the reader had cached no longer match and must be read
        // again.
        owner.exec("VACUUM;");
        turn.pass();
      },
      {.childAsNobody = true});
  EXPECT_TRUE(writeWaitedForTheReader) << "the owner wrote under a reader's open answer";
  EXPECT_EQ(code, 0) << "3 not read-only, 4 first counts, 5 no turn, 6 changed under the reader, "
                        "7 the update not seen";
}

// cp writes the new file into the old one: first cut to nothing, then
// written again. A reader between two of its lookups must not die of it.
TEST(CorpusAccessPoint, ACorpusCopiedOverInPlaceDoesNotKillItsReader) {
  TempDir dir;
  const std::string path = dir.file("corpus.db3");
  writeReadings(path);
  // The complete file in memory, to be written back after the original was cut to nothing.
  const std::string copy = velra_test::readFile(path);
  // entry_id is not part of the index on reb, so this condition has to be checked against the
  // table's rows and reads all of its pages.
  constexpr const char* kEveryPage = "SELECT COUNT(*) FROM ReadElement WHERE entry_id <> ''";
  int signal = 0;
  const int code = velra_test::runTurns(
      [&](velra_test::Turn& turn) {
        CorpusAccessPoint corpus(path);
        if (!corpus.database()) return 3;
        // Every page read once, so a map would cover all of them.
        if (corpus.database()->execAndGet(kEveryPage).getInt() != 20012) return 4;
        turn.pass();
        if (!turn.wait()) return 5;
        // Either an answer or an exception will do here; the test asks only that the process
        // survives the read.
        try {
          corpus.database()->execAndGet(kEveryPage);
        } catch (const SQLite::Exception&) {
          // A corpus cut short is an error to answer, not a crash.
        }
        turn.pass();
        // Keeps the reader alive, with the file open, until the bytes have been written back.
        if (!turn.wait()) return 5;
        return 0;
      },
      [&](velra_test::Turn& turn) {
        ASSERT_TRUE(turn.wait());
        // Cuts the very file the child has open. Touching a memory-mapped page beyond the new end
        // would raise SIGBUS, which runTurns reports through `signal`.
        ASSERT_EQ(::truncate(path.c_str(), 0), 0);
        turn.pass();
        ASSERT_TRUE(turn.wait());
        velra_test::writeFile(path, copy);
        turn.pass();
      },
      {}, &signal);
  EXPECT_EQ(signal, 0) << "the reader died of signal " << signal;
  EXPECT_EQ(code, 0) << "3 no connection, 4 first count, 5 no turn";
}

}  // namespace
