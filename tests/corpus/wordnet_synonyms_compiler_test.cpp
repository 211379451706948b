/*
 * Runs the synonyms compiler end to end against a zip offered by a local HTTP server. A test
 * writes its archive into the served folder, calls compileArchive, then checks the status, the
 * rows in the SQLite file, the captured log and what is left in the job folder. The fixture shares
 * the environment, the compiler and the log capture, so the archive has to exist before
 * compileArchive, and compiler is null until that call.
 */
#include "dicts/wordnet_synonyms_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

constexpr char kEntry[] = "wnjpn-syn-database.1.0/jwn_synonyms.ver.1.0";

using Rows = std::vector<std::vector<std::string>>;

Rows storedRows(std::string const& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  // The typeof column shows that ids are kept as text: an integer column would turn 007 into 7.
  SQLite::Statement q(db, "SELECT wordID, wordLemma, synonymID, synonymLemma, typeof(wordID) FROM WordNetSynonyms ORDER BY ID;");
  Rows rows;
  while (q.executeStep()) {
    EXPECT_EQ(q.getColumn(4).getString(), "text");
    rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                    q.getColumn(3).getString()});
  }
  return rows;
}

// What the job folder holds besides the compiler's own file.
std::vector<std::string> leftovers(fs::path const& folder, std::string const& dbPath) {
  std::vector<std::string> names;
  // rfind from position 0 is a prefix test, so a file named after the database with a suffix
  // added, such as a journal, counts as the compiler's own.
  for (auto const& e : fs::directory_iterator(folder))
    if (e.path().string().rfind(dbPath, 0) != 0) names.push_back(e.path().filename().string());
  return names;
}

class WordNetCompiler : public ::testing::Test {
 protected:
  WordNetCompiler() { fs::create_directories(www); }

  CompileStatus compileArchive(std::string const& archive) {
    // The server lives for this call, so the download has to be over when compile returns.
    velra_test::LocalHttpServer server(www.string());
    env.setDictionary("WORDNET_SYN", {server.url(archive)}, true, 0);
    compiler = WordNetSynonymsCompilerPtr("");
    return compiler->compile(false);
  }
  bool logged(std::string const& prefix) {
    for (auto const& t : cap.texts())
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }

  velra_test::CompilerEnv env;
  // Members are initialised in declaration order, so env must stay above www, whose path is built
  // from it.
  fs::path www = env.settings.dir.path() / "www";
  std::unique_ptr<WordNetSynonymsCompiler> compiler;
  tinylog::Capture cap;
};

TEST_F(WordNetCompiler, LinesOfFourFieldsBecomeRowsOthersAreLogged) {
  // Two unusual lines still become rows: the 007 line ends in a tab whose empty fifth field does
  // not count, and the last line keeps its empty second field as an empty string. The blank,
  // two-field and five-field lines are logged and skipped without failing the compile.
  const std::string text =
      "234514\tあたり\t206219\tその辺\n"
      "184838@184837\tあほ\t163723@163722\t愚鈍\n"
      "\n"
      "1\ttwo fields\n"
      "1\t2\t3\t4\t5\n"
      "007\t\"quoted\"\t008\tend\t\n"
      "a\t\tb\tc\n";
  velra_test::makeZip((www / "wn.zip").string(), {{"wnjpn-syn-database.1.0/", ""}, {kEntry, text}});
  ASSERT_EQ(compileArchive("wn.zip"), Compiled);
  EXPECT_EQ(storedRows(compiler->dbPath), (Rows{{"234514", "あたり", "206219", "その辺"},
                                              {"184838@184837", "あほ", "163723@163722", "愚鈍"},
                                              {"007", "\"quoted\"", "008", "end"},
                                              {"a", "", "b", "c"}}));
  EXPECT_TRUE(cap.contains("Line  has 0 columns instead of 4\n"));
  EXPECT_TRUE(cap.contains("Line 1\ttwo fields has 2 columns instead of 4\n"));
  EXPECT_TRUE(cap.contains("Line 1\t2\t3\t4\t5 has 5 columns instead of 4\n"));
  EXPECT_TRUE(cap.contains("Synonyms file size: " + std::to_string(text.size()) + "\n"));
  EXPECT_TRUE(logged("Operation took "));
  EXPECT_EQ(leftovers(env.job.path, compiler->dbPath), std::vector<std::string>{});
}

// The last field of a CRLF line used to keep its carriage return.
TEST_F(WordNetCompiler, CrlfLinesLoseTheirCarriageReturn) {
  // The third line holds just a carriage return and must count as 0 columns, and the last row has
  // no line end yet is still stored.
  velra_test::makeZip((www / "wn.zip").string(), {{kEntry, "1\tあ\t2\tい\r\n3\tう\t4\tえ\r\n\r\n5\tお\t6\tか"}});
  ASSERT_EQ(compileArchive("wn.zip"), Compiled);
  EXPECT_EQ(storedRows(compiler->dbPath),
            (Rows{{"1", "あ", "2", "い"}, {"3", "う", "4", "え"}, {"5", "お", "6", "か"}}));
  EXPECT_TRUE(cap.contains("Line  has 0 columns instead of 4\n"));
}

TEST_F(WordNetCompiler, AnArchiveWithoutTheEntryFailsTheParseAndKeepsTheDownload) {
  // The file name matches but the folder says 1.1 instead of 1.0, so the entry is looked up by its
  // whole path.
  velra_test::makeZip((www / "wn.zip").string(), {{"wnjpn-syn-database.1.1/jwn_synonyms.ver.1.0", "1\t2\t3\t4\n"}});
  EXPECT_EQ(compileArchive("wn.zip"), ParseFailed);
  EXPECT_TRUE(logged("Could not extract file "));
  // The table exists though it is empty; without it the query would throw.
  EXPECT_EQ(storedRows(compiler->dbPath), Rows{});
  const auto left = leftovers(env.job.path, compiler->dbPath);
  ASSERT_EQ(left.size(), 1u);  // the download, without an .unpacked beside it
  EXPECT_EQ(left[0].find(".unpacked"), std::string::npos);
}

TEST_F(WordNetCompiler, RealDataSynonymsDatabaseCompilesWhole) {
  VELRA_REQUIRE_DATA_FILE(real, "wnjpn/wnjpn-syn-database.1.0.zip");
  fs::copy_file(real, www / "wnjpn-syn-database.1.0.zip");
  ASSERT_EQ(compileArchive("wnjpn-syn-database.1.0.zip"), Compiled);
  SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM WordNetSynonyms;").getInt(), 11'753);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM WordNetSynonyms WHERE wordID LIKE '%@%' OR synonymID LIKE '%@%';").getInt(), 799);
  EXPECT_EQ(db.execAndGet("SELECT synonymLemma FROM WordNetSynonyms WHERE wordID = '234514' AND wordLemma = 'あたり' AND synonymID = '206219';").getString(), "その辺");
  int emptyLines = 0;
  for (auto const& t : cap.texts()) emptyLines += t == "Line  has 0 columns instead of 4\n";
  EXPECT_EQ(emptyLines, 1);
  EXPECT_EQ(leftovers(env.job.path, compiler->dbPath), std::vector<std::string>{});
}

}  // namespace
