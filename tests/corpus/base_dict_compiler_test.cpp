/*
 * Runs a small dictionary compiler against a local HTTP server and checks the status it returns,
 * the requests the server saw, the rows left in its file and the lines it logged. TestCompiler
 * supplies the table and the parser, while the base class's compileOneSource decides between
 * skipping, downloading, parsing and undoing. The fixture serves files with one fixed date, and a
 * test writes the dictionary's settings before it calls compile(). Files are inspected while the
 * compiler lives, since its destructor removes those it made.
 */
#include "dicts/base_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/download_wait.h"
#include "corpus/update_cancellation.h"
#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;
using velra_test::LocalHttpServer;

namespace {

// Modification time given to the served files; the cases place lastUpdate at, one second before
// and one second after it.
constexpr long kServerTime = 1'600'000'000;

// One source, one table: each line of the download becomes a JLPT row, and
// a line "FAIL" makes the parse answer false.
class TestCompiler : public BaseDictCompiler {
 public:
  explicit TestCompiler(std::string const& fileName)
      : BaseDictCompiler(fileName, "Test dictionary", {Table::JLPT}) {}
  CompileStatus compile(bool force) override { return compileOneSource(force); }
  bool drop() override { return dropTables({Table::JLPT}); }
  std::string getSelfName() override { return "TESTDICT"; }
  bool createTables() override { return createOwnTables({Table::JLPT}); }
  bool parseDictionary(std::string const& file) override {
    // Stays empty when the parse is never reached, which the Skeleton test uses to tell whether
    // there is a downloaded file to look for.
    parsed = file;
    SQLite::Statement insert(*corpus->database(), "INSERT INTO JLPT(level, word) VALUES (1, ?);");
    // A final newline adds no segment, so "one\ntwo\nthree\n" gives three rows and an empty file
    // gives none.
    for (auto const& line : splitString(readFile(file), '\n')) {
      // In bad.txt this comes after "one" was inserted, so an expected count of 0 rows shows that
      // the insert was undone.
      if (line == "FAIL") return false;
      insert.bind(1, line);
      insert.exec();
      // SQLite refuses to bind or step a finished statement again until it is reset.
      insert.reset();
    }
    return true;
  }
  std::string parsed;
};

// Counts through a second, read-only connection, so only committed rows show. 0 means the table
// exists but is empty; -1 covers a table or file that is not there.
int rowsIn(std::string const& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM JLPT;").getInt();
  } catch (SQLite::Exception const&) {
    return -1;  // no table
  }
}

class CompilerBase : public ::testing::Test {
 protected:
  CompilerBase() {
    fs::create_directories(www);
    velra_test::writeFile(www / "src.txt", "one\ntwo\nthree\n");
    velra_test::writeFile(www / "empty.txt", "");
    velra_test::writeFile(www / "bad.txt", "one\nFAIL\n");
    for (auto const* f : {"src.txt", "empty.txt", "bad.txt"})
      fs::last_write_time(www / f, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(
                                       std::chrono::seconds(kServerTime))));
    // A wait asks for the update to be cancelled instead of sleeping. The step is set outside the
    // fixture object, so the destructor has to clear it or later tests in the process would
    // inherit it.
    DictDownload::setWaitStep([](int) { DictManagement::cancelUpdate(); });
  }
  ~CompilerBase() override { DictDownload::setWaitStep({}); }

  // Counts what the current server saw; replacing the server starts again from zero.
  int count(std::string const& method) {
    int n = 0;
    for (auto const& r : server->requests()) n += r.method == method;
    return n;
  }

  velra_test::CompilerEnv env;
  fs::path www = env.settings.dir.path() / "www";
  std::unique_ptr<LocalHttpServer> server = std::make_unique<LocalHttpServer>(www.string());
  tinylog::Capture cap;
};

TEST_F(CompilerBase, EmptyNameTakesAScratchFileOfTheCurrentJob) {
  TestCompiler compiler("");
  EXPECT_TRUE(cap.contains("Filename is empty, using temporary filename\n"));
  const fs::path path(compiler.dbPath);
  EXPECT_EQ(path.parent_path(), env.job.path);
  EXPECT_EQ(path.filename().string().rfind("dict-", 0), 0u);
  EXPECT_EQ(path.extension(), ".tmp");
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(CompilerBase, DestructionRemovesOnlyFilesTheCompilerMade) {
  const std::string made = env.settings.dir.file("made.db3");
  const std::string existing = env.settings.dir.file("existing.db3");
  velra_test::writeFile(existing, "");
  std::string scratch;
  {
    // `made` does not exist yet and `existing` does, which is the difference that decides whether
    // the file is removed.
    TestCompiler fromScratch(""), named(made), callers(existing);
    scratch = fromScratch.dbPath;
    EXPECT_EQ(named.dbPath, made);
    // compile() is not called here, so the connections that the destructors close are opened by
    // hand.
    for (auto* c : {&fromScratch, &named, &callers})
      c->corpus = std::make_shared<Razudud::CorpusAccessPoint>(c->dbPath);
    for (auto* c : {&fromScratch, &named}) {
      c->corpus->database()->exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
      velra_test::writeFile(c->dbPath + "-journal", "");  // a companion left behind
    }
    // Cleared inside the scope, so the log afterwards holds only what the three destructors wrote.
    cap.clear();
  }
  EXPECT_EQ(cap.texts(), std::vector<std::string>(3, "Closing the dictionary Test dictionary\n"));
  for (auto const& path : {scratch, made})
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      EXPECT_FALSE(fs::exists(path + suffix)) << path << suffix;
  EXPECT_TRUE(fs::exists(existing));
}

TEST_F(CompilerBase, Skeleton) {
  struct Case {
    const char* name;
    bool section;
    bool enabled;
    std::vector<std::string> paths;  // server paths of the urls
    // With 0 no HEAD request is expected; the cases with another value that get as far as the
    // server expect exactly one.
    std::int64_t lastUpdate;
    bool force;
    CompileStatus status;
    int heads, getsSeen, rows;  // rows: -1 when the table was never made
    const char* logLine;
  };
  // Rows of -1 mark runs that stopped before making the table, rows of 0 runs that made it and
  // then failed. In "older build" the stored date is one second behind, so one HEAD and one GET
  // are seen and three rows stay. A missing date or a failed date request leads to a download as
  // well. The url "unused" is not fetched, because the one before it succeeded.
  const Case cases[] = {
      {"disabled", true, false, {"src.txt"}, 0, false, Disabled, 0, 0, -1, "Dictionary TESTDICT is disabled\n"},
      {"disabled but forced", true, false, {"src.txt"}, 0, true, Compiled, 0, 1, 3, "Starting forced update of TESTDICT\n"},
      {"no section", false, true, {}, 0, true, NotConfigured, 0, 0, -1, "Dictionary TESTDICT is not configured properly\n"},
      {"no url", true, true, {}, 0, false, NotConfigured, 0, 0, -1, "Dictionary TESTDICT is not configured properly\n"},
      {"never built: no date asked", true, true, {"src.txt", "unused"}, 0, false, Compiled, 0, 1, 3, "Starting update of TESTDICT\n"},
      {"same date", true, true, {"src.txt"}, kServerTime, false, UpToDate, 1, 0, -1, "Up to date\n"},
      {"later date", true, true, {"src.txt"}, kServerTime + 1, false, UpToDate, 1, 0, -1, "Up to date\n"},
      {"same date, forced", true, true, {"src.txt"}, kServerTime, true, Compiled, 1, 1, 3, "Server dictionary's date: "},
      {"older build", true, true, {"src.txt"}, kServerTime - 1, false, Compiled, 1, 1, 3, "Current dictionary's date: "},
      {"server sends no date", true, true, {"_nolm/src.txt"}, kServerTime, false, Compiled, 1, 1, 3, "Opening the dictionary TESTDICT as "},
      {"date request fails", true, true, {"_headfail/src.txt"}, kServerTime, false, Compiled, 1, 1, 3, "Creating tables\nCREATE TABLE JLPT"},
      {"download fails", true, true, {"_status/404"}, 0, false, DownloadFailed, 0, 1, 0, "HTTP Response Code: 404\n"},
      {"parse fails", true, true, {"bad.txt"}, 0, false, ParseFailed, 0, 1, 0, "Starting update"},
      {"no rows", true, true, {"empty.txt"}, 0, false, ParseFailed, 0, 1, 0, "TESTDICT compiled no rows; keeping the installed dictionary\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The new server must exist before the urls are built, since they come from it.
    server = std::make_unique<LocalHttpServer>(www.string());
    std::vector<std::string> urls;
    for (auto const& p : c.paths) urls.push_back(server->url(p));
    if (c.section)
      env.setDictionary("TESTDICT", urls, c.enabled, c.lastUpdate);
    else
      env.removeDictionary("TESTDICT");
    // An earlier case's wait step may have asked for a cancel, which must not carry over into this
    // one.
    DictManagement::takeUpdateCancelRequest();
    DictManagement::clearUpdateCancelled();
    cap.clear();

    TestCompiler compiler("");
    EXPECT_EQ(compiler.compile(c.force), c.status);
    EXPECT_EQ(count("HEAD"), c.heads);
    EXPECT_EQ(count("GET"), c.getsSeen);
    EXPECT_EQ(rowsIn(compiler.dbPath), c.rows);
    bool logged = false;
    // Compared as a prefix, because some lines go on with text such as a date or a path.
    for (auto const& t : cap.texts()) logged |= t.rfind(c.logLine, 0) == 0;
    EXPECT_TRUE(logged) << c.logLine;
    if (!compiler.parsed.empty()) {
      // Removed after a commit, else left for the job to remove.
      EXPECT_EQ(fs::exists(compiler.parsed), c.status != Compiled);
      EXPECT_EQ(fs::path(compiler.parsed).parent_path(), env.job.path);
    }
  }
}

TEST_F(CompilerBase, ASecondCompileFailsInCreateTables) {
  env.setDictionary("TESTDICT", {server->url("src.txt")}, true, 0);
  TestCompiler compiler("");
  EXPECT_EQ(compiler.compile(false), Compiled);
  cap.clear();
  // The table is still there from the first compile. The single GET counted below shows that
  // tables are created before anything is downloaded.
  EXPECT_EQ(compiler.compile(false), TablesFailed);
  bool logged = false;
  for (auto const& t : cap.texts())
    logged |= t.rfind("Exception: table JLPT already exists at createTables ", 0) == 0;
  EXPECT_TRUE(logged);
  EXPECT_EQ(count("GET"), 1);
}

TEST_F(CompilerBase, AFileThatCannotBeOpenedFailsTheTables) {
  env.setDictionary("TESTDICT", {server->url("src.txt")}, true, 0);
  // SQLite creates a missing file but not its missing folders, so this path cannot be opened.
  TestCompiler compiler(env.settings.dir.file("no/such/folder/dict.db3"));
  EXPECT_EQ(compiler.compile(false), TablesFailed);
  EXPECT_TRUE(cap.contains("Database is not initialized\n"));
  EXPECT_EQ(count("GET"), 0);
}

TEST_F(CompilerBase, NoScratchFileLeavesTheMainCorpusAlone) {
  // A main corpus with rows of the compiler's table.
  {
    Razudud::CorpusAccessPoint main(Settings::getMainDatabasePath());
    // An access point given an empty path opens the main corpus, so a compiler left without a
    // scratch file must not open one at all. This row would show the damage.
    main.database()->exec(createTableSql(Table::JLPT, false) + "INSERT INTO JLPT(level, word) VALUES (5, 'x');");
  }
  env.setDictionary("TESTDICT", {server->url("src.txt")}, true, 0);
  const std::string notADirectory = env.settings.dir.file("plain-file");
  velra_test::writeFile(notADirectory, "");
  std::unique_ptr<TestCompiler> compiler;
  {
    // TMPDIR names a plain file, so no folder can be made under it. The compiler is held by
    // pointer to outlive this setting and compile after it is restored.
    velra_test::ScopedEnv tmp("TMPDIR", notADirectory.c_str());
    Scratch::Job outer("no scratch");  // has no folder either
    compiler = std::make_unique<TestCompiler>("");
  }
  EXPECT_EQ(compiler->dbPath, "");
  EXPECT_EQ(compiler->compile(true), TablesFailed);
  EXPECT_FALSE(compiler->corpus);
  EXPECT_EQ(rowsIn(Settings::getMainDatabasePath()), 1);
  EXPECT_EQ(count("GET"), 0);
}

}  // namespace
