/*
 * Runs the UniDic compiler on archives served by a local HTTP server from a temporary folder, and
 * checks what it leaves behind. An archive is zipped into www, the UNIDIC setting is pointed at
 * its address, and the compile fetches it, stores the lexicon rows in an SQLite table and keeps
 * the MeCab files in a folder of their own. The tests then compare the table, the log, the job
 * folder and the MeCab folder with what went in. Some call the parse or the retention step
 * directly.
 */
#include "dicts/unidic_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <mecab.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/download_wait.h"
#include "corpus/update_cancellation.h"
#include "dicts/delimited_reader.h"
#include "dicts/dict_mgmt.h"
#include "settings/settings_manager.h"
#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

// Compiling looks for the lexicon under this folder whatever the archive is called: u.zip compiles
// with it, while ParseFailures shows 3.1.1 refused. Retention differs, as it takes the folder name
// from the address.
constexpr char kFolder[] = "unidic-cwj-3.1.0";
// Order matters in one place: Retention drops the last name, dicrc, to build its archive with four
// of five files.
const std::vector<std::string> kMeCabFiles = {"sys.dic", "matrix.bin", "char.bin", "unk.dic", "dicrc"};
constexpr char kMeCabDir[] = "/var/lib/mecab/dic/unidic";

// Real lexicon lines: the first row, the quoted row, both 犬 rows and two
// 食べる rows, in file order.
std::vector<std::string> realLines() {
  std::ifstream in(velra_test::kUniDicLexiconPath, std::ios::binary);
  std::vector<std::string> lines;
  // These count kept lines, not lines seen, because the loop skips the others before updating
  // them. One first row, one quoted row, two 犬 and two 食べる make six, so the size limit ends the
  // reading once the set is complete.
  int dogs = 0, eats = 0;
  bool quoted = false;
  for (std::string line; std::getline(in, line) && lines.size() < 6;) {
    const bool keep = lines.empty() || (!quoted && line.rfind("\"(‐c_,‐。)\",", 0) == 0) ||
                      (dogs < 2 && line.rfind("犬,", 0) == 0) || (eats < 2 && line.rfind("食べる,", 0) == 0);
    if (!keep) continue;
    quoted |= line.rfind("\"(", 0) == 0;
    dogs += line.rfind("犬,", 0) == 0;
    eats += line.rfind("食べる,", 0) == 0;
    lines.push_back(line);
  }
  return lines;
}

std::string joined(std::vector<std::string> const& lines) {
  std::string text;
  for (auto const& l : lines) text += l + "\n";
  return text;
}

using Rows = std::vector<std::vector<std::string>>;

Rows storedRows(std::string const& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT * FROM UniDic ORDER BY ID;");
  Rows rows;
  while (q.executeStep()) {
    std::vector<std::string> row;
    // Starts at 1 to leave out the ID, so a row has the same twenty texts as storedCells returns.
    for (int i = 1; i < q.getColumnCount(); ++i) {
      // NULL would also read as an empty text, so it is ruled out before the text is taken.
      EXPECT_FALSE(q.getColumn(i).isNull());
      row.push_back(q.getColumn(i).getString());
    }
    rows.push_back(row);
  }
  return rows;
}

// The twenty stored values of a line: cells 0 to 16 and 28 to 30.
std::vector<std::string> storedCells(std::string const& line, std::size_t columns) {
  const auto cells = DelimitedReader::split(line, ',', true);
  std::vector<std::string> out;
  // Cells 28 to 30 land at indexes 17 to 19. A cell at or beyond `columns`, or beyond the end of
  // the line, is expected as empty text rather than left out, so the result keeps its twenty
  // entries.
  for (std::size_t c = 0; c <= 30; ++c)
    if (c <= 16 || c >= 28) out.push_back(c < columns && c < cells.size() ? cells[c] : "");
  return out;
}

class UniDicCompiler : public ::testing::Test {
 protected:
  UniDicCompiler() { fs::create_directories(www); }

  // An archive like the real one: the lexicon and the five MeCab files
  // (small stand-ins unless given) under `folder`.
  void makeArchive(std::string const& name, std::string const& lexicon, std::string const& folder = kFolder,
                   std::vector<std::string> const& mecabFiles = kMeCabFiles) {
    std::vector<std::pair<std::string, std::string>> entries = {{folder + "/", ""}, {folder + "/lex_3_1.csv", lexicon}};
    for (auto const& f : mecabFiles) entries.push_back({folder + "/" + f, "new " + f});
    velra_test::makeZip((www / name).string(), entries, true);
  }
  std::unique_ptr<UniDictCompiler> compileFrom(std::string const& path, CompileStatus expected) {
    env.setDictionary("UNIDIC", {server.url(path)}, true, 0);
    auto compiler = UniDictCompilerPtr("");
    EXPECT_EQ(compiler->compile(false), expected);
    return compiler;
  }
  bool logged(std::string const& prefix) {
    for (auto const& t : cap.texts())
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The job folder's files besides the compiler's own.
  std::vector<std::string> leftovers(std::string const& dbPath) {  // "" for all
    // The comparison is by prefix of the whole path, so files SQLite puts beside the database,
    // named after it with a suffix, count as the compiler's own. Subfolders are named but not
    // entered.
    std::vector<std::string> names;
    for (auto const& e : fs::directory_iterator(env.job.path))
      if (dbPath.empty() || e.path().string().rfind(dbPath, 0) != 0) names.push_back(e.path().filename().string());
    return names;
  }
  // An earlier dictionary in the folder, with a file of its own.
  void earlierDictionary() {
    fs::create_directories(mecab);
    for (auto const& f : kMeCabFiles) velra_test::writeFile(mecab / f, "old " + f);
    velra_test::writeFile(mecab / "notes.txt", "mine");
  }
  std::map<std::string, std::string> folderFiles() {
    std::map<std::string, std::string> files;
    if (!fs::exists(mecab)) return files;
    for (auto const& e : fs::directory_iterator(mecab)) files[e.path().filename().string()] = velra_test::readFile(e.path());
    return files;
  }

  velra_test::CompilerEnv env;
  fs::path www = env.settings.dir.path() / "www";
  fs::path mecab = fs::path(meCabDictionaryFolder());
  velra_test::LocalHttpServer server{www.string()};
  tinylog::Capture cap;
};

TEST_F(UniDicCompiler, RealRowsAreStoredAsTextAndTheMeCabFilesKept) {
  EXPECT_EQ(mecab, env.settings.dir.path() / "unidic-mecab");
  const auto lines = realLines();
  // The checks below use fixed positions: row 0 is the first line, row 1 the quoted one, row 2 the
  // first 犬. Stopping here avoids comparing the wrong rows when the lexicon yields fewer lines.
  ASSERT_EQ(lines.size(), 6u);
  makeArchive("unidic-cwj-3.1.0.zip", joined(lines));
  auto compiler = compileFrom("unidic-cwj-3.1.0.zip", Compiled);
  const Rows rows = storedRows(compiler->dbPath);
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(rows[i], storedCells(lines[i], 33)) << lines[i];
  // Written out by hand, so this check does not rest on DelimitedReader as storedCells does: the
  // quotes are gone and the comma inside them did not split the cell.
  EXPECT_EQ(rows[1][0], "(‐c_,‐。)");
  // 犬 as a noun: cost, accent type, connection and modification, as text.
  EXPECT_EQ(rows[2][0], "犬");
  EXPECT_EQ(rows[2][3], "2926");
  // Cells 17 to 27 are not stored, so indexes 17, 18 and 19 hold cells 28, 29 and 30.
  EXPECT_EQ((std::vector<std::string>{rows[2][17], rows[2][18], rows[2][19]}), (std::vector<std::string>{"2", "C3", "*"}));
  EXPECT_TRUE(cap.contains("Rows: 6, Cols: 33\n"));
  std::vector<std::string> progress;
  for (auto const& t : cap.texts())
    if (t.rfind("Progress: ", 0) == 0) progress.push_back(t);
  // Whole percentages, rounded down, after rows 1 to 5 of 6: 1 of 6 is 16 and 4 of 6 is 66. The
  // last row logs no progress, so no line says 100%.
  EXPECT_EQ(progress, (std::vector<std::string>{"Progress: 16%\n", "Progress: 33%\n", "Progress: 50%\n",
                                                "Progress: 66%\n", "Progress: 83%\n"}));
  EXPECT_EQ(leftovers(compiler->dbPath), std::vector<std::string>{});  // archive and .unpacked gone
  for (auto const& f : kMeCabFiles) EXPECT_EQ(velra_test::readFile(mecab / f), "new " + f);
  EXPECT_FALSE(fs::exists(mecab.string() + ".staging"));
  EXPECT_TRUE(cap.contains("keep_mecab_dic: MeCab dictionary retained at " + mecab.string() + "\n"));
}

TEST_F(UniDicCompiler, ParseFailures) {
  struct Case {
    const char* name;
    std::string lexicon;
    const char* folder;
    const char* logLine;
  };
  // Twenty cells, with lt at index 16. Cutting at the last comma leaves nineteen, which makes the
  // second case's later row one cell shorter than its first.
  const std::string row20 = "a,1,2,3,p1,p2,p3,p4,ct,cf,lr,lm,sf,pf,sb,pb,lt,x17,x18,x19";
  const Case cases[] = {
      {"another top folder", row20 + "\n", "unidic-cwj-3.1.1", "Could not extract file "},
      {"a later row shorter than the first", row20 + "\n" + row20.substr(0, row20.rfind(',')) + "\n", kFolder,
       "Parsing failed: "},
      {"an empty lexicon", "", kFolder, "UNIDIC compiled no rows; keeping the installed dictionary\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    makeArchive("u.zip", c.lexicon, c.folder);
    auto compiler = compileFrom("u.zip", ParseFailed);
    EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    // The second case begins with a good row, yet the table ends up empty: a failure later in the
    // file leaves no earlier rows behind.
    EXPECT_EQ(storedRows(compiler->dbPath), Rows{});
    EXPECT_EQ(leftovers(compiler->dbPath), std::vector<std::string>{});  // the archive is deleted too
    EXPECT_FALSE(fs::exists(mecab));
  }
}

TEST_F(UniDicCompiler, AFirstRowOfTwentyCellsLeavesTheAccentsEmpty) {
  const std::string row = "a,1,2,3,p1,p2,p3,p4,ct,cf,lr,lm,sf,pf,sb,pb,lt,x17,x18,x19";
  // The second row has 31 cells, with A, B and C at 28 to 30. The first row fixes the width at 20,
  // so even these are stored as empty text.
  makeArchive("u.zip", row + "\n" + row + ",x20,x21,x22,x23,x24,x25,x26,x27,A,B,C\n");
  auto compiler = compileFrom("u.zip", Compiled);
  const Rows rows = storedRows(compiler->dbPath);
  ASSERT_EQ(rows.size(), 2u);
  for (auto const& r : rows) EXPECT_EQ((std::vector<std::string>{r[16], r[17], r[18], r[19]}), (std::vector<std::string>{"lt", "", "", ""}));
  EXPECT_TRUE(cap.contains("Rows: 2, Cols: 20\n"));
}

TEST_F(UniDicCompiler, ACancelledUpdateStopsTheParseAndRemovesTheLexicon) {
  const std::string archive = (www / "u.zip").string();
  makeArchive("u.zip", "a,1\nb,2\n");
  UniDictCompiler compiler(env.settings.dir.file("unidic.db3"));
  compiler.corpus = std::make_shared<Razudud::CorpusAccessPoint>(compiler.dbPath);
  EXPECT_TRUE(compiler.drop());  // no table yet: logged by dropTable, still true
  ASSERT_TRUE(compiler.createTables());
  // Set before the parse starts, so not even these two short rows may reach the table.
  DictManagement::cancelUpdate();
  EXPECT_FALSE(compiler.parseDictionary(archive));
  EXPECT_FALSE(fs::exists(archive + ".unpacked"));
  EXPECT_EQ(storedRows(compiler.dbPath), Rows{});
}

TEST_F(UniDicCompiler, Retention) {
  struct Case {
    const char* name;
    std::string address;  // the archive's name on the server, its folder from the address
    const char* folder;   // the folder inside the archive
    std::vector<std::string> files;
    bool earlier;  // a complete dictionary was there before
    bool retained;
  };
  const std::vector<std::string> four(kMeCabFiles.begin(), kMeCabFiles.end() - 1);
  const Case cases[] = {
      {"default name", "unidic-cwj-3.1.0.zip", kFolder, kMeCabFiles, false, true},
      {"replaces an earlier one, keeps other files", "unidic-cwj-3.1.0.zip", kFolder, kMeCabFiles, true, true},
      {"address without .zip", "_redirect/1/unidic-cwj-3.1.0", kFolder, kMeCabFiles, false, true},
      {"address ending in /", "dir/", kFolder, kMeCabFiles, false, false},
      {"four of five, nothing before", "unidic-cwj-3.1.0.zip", kFolder, four, false, false},
      {"four of five, earlier kept", "unidic-cwj-3.1.0.zip", kFolder, four, true, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(mecab);
    if (c.earlier) earlierDictionary();
    const auto before = folderFiles();
    cap.clear();
    makeArchive("archive.zip", "a,1\n", c.folder, c.files);
    UniDictCompiler compiler("");
    // Nothing is fetched: the archive is read from disk and the address serves to derive the
    // folder name. One ending in a slash gives no matching name, so nothing is retained.
    compiler.retainMeCabDictionary((www / "archive.zip").string(), "https://example.org/" + c.address, false);
    auto after = folderFiles();
    if (c.retained) {
      for (auto const& f : kMeCabFiles) EXPECT_EQ(after[f], "new " + f);
      EXPECT_EQ(after.count("notes.txt"), c.earlier ? 1u : 0u);
    } else {
      EXPECT_EQ(after, before);  // absent stays absent, an earlier one unchanged
      EXPECT_TRUE(logged("keep_mecab_dic: retained "));
      EXPECT_TRUE(logged("keep_mecab_dic: entry "));
    }
    EXPECT_FALSE(fs::exists(mecab.string() + ".staging"));
  }
}

TEST_F(UniDicCompiler, KeepFalseLeavesTheFolderAloneOnACompile) {
  earlierDictionary();
  const auto before = folderFiles();
  makeArchive("unidic-cwj-3.1.0.zip", "a,1\n");
  env.setDictionary("UNIDIC", {server.url("unidic-cwj-3.1.0.zip")}, true, 0);
  Settings::SettingsManager::get().setBool("dictionaries.UNIDIC.keep_mecab_dic", false);
  auto compiler = UniDictCompilerPtr("");
  EXPECT_EQ(compiler->compile(false), Compiled);
  EXPECT_EQ(storedRows(compiler->dbPath).size(), 1u);
  EXPECT_EQ(folderFiles(), before);
}

TEST_F(UniDicCompiler, FetchingTheMeCabDictionaryAlone) {
  makeArchive("unidic-cwj-3.1.0.zip", "a,1\n");
  makeArchive("other.zip", "a,1\n", "other-folder");
  struct Case {
    const char* name;
    bool present;
    std::vector<std::string> urls;
    bool keep;
    CompileStatus status;
    int requests;
  };
  // other.zip holds other-folder, a name its address does not give, so the download works and the
  // recovery fails. The last case shows that this call ignores the keep flag, which compile obeys.
  const Case cases[] = {
      {"already present", true, {"unidic-cwj-3.1.0.zip"}, true, Compiled, 0},
      {"no address", false, {}, true, NotConfigured, 0},
      {"download fails", false, {"_status/404"}, true, DownloadFailed, 1},
      {"not recovered", false, {"other.zip"}, true, NotConfigured, 1},
      {"fetched, keep false ignored", false, {"unidic-cwj-3.1.0.zip"}, false, Compiled, 1},
  };
  // A failing download stops after its first attempt.
  DictDownload::setWaitStep([](int) { DictManagement::cancelUpdate(); });
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so the request count belongs to this case alone.
    velra_test::LocalHttpServer local(www.string());
    fs::remove_all(mecab);
    if (c.present) {
      fs::create_directories(mecab);
      velra_test::writeFile(mecab / "sys.dic", "x");
      velra_test::writeFile(mecab / "matrix.bin", "x");
    }
    std::vector<std::string> urls;
    for (auto const& u : c.urls) urls.push_back(local.url(u));
    env.setDictionary("UNIDIC", urls, false, 0);
    Settings::SettingsManager::get().setBool("dictionaries.UNIDIC.keep_mecab_dic", c.keep);
    // The cases share the job folder, and the failed download leaves a file there. Taking stock
    // first lets the check below count new files alone.
    const auto before = leftovers("");
    auto compiler = UniDictCompilerPtr("");
    EXPECT_EQ(compiler->retainMeCabDictionaryOnly(), c.status);
    EXPECT_EQ(static_cast<int>(local.requests().size()), c.requests);
    EXPECT_EQ(isMeCabDictionaryPresent(), c.status == Compiled);
    EXPECT_EQ(fs::file_size(compiler->dbPath), 0u);  // the corpus file is never opened
    // The archive is deleted; a failed download's empty file is the job's.
    auto after = leftovers(compiler->dbPath);
    std::erase_if(after, [&](std::string const& f) { return std::find(before.begin(), before.end(), f) != before.end(); });
    EXPECT_EQ(after.size(), c.status == DownloadFailed ? 1u : 0u);
    // The wait step may have asked for a cancel. Both the request and the cancelled state are
    // cleared, or the next case would begin as cancelled.
    DictManagement::takeUpdateCancelRequest();
    DictManagement::clearUpdateCancelled();
  }
}

// The real compiled dictionary, zipped stored as the real archive holds it:
// real MeCab opens the retained copy, and a MeCab that holds the old copy
// goes on tokenizing while a second retention replaces it.
TEST_F(UniDicCompiler, RealMeCabDictionaryIsRetainedAndReplacedUnderAReader) {
  struct statvfs disk {};
  if (statvfs(env.settings.dir.path().c_str(), &disk) == 0 &&
      static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < 3.0e9)
    GTEST_SKIP() << "needs about 3 GB of free disk for the real MeCab dictionary";
  std::vector<std::pair<std::string, std::string>> entries = {{std::string(kFolder) + "/lex_3_1.csv", "a,1\n"}};
  for (auto const& f : kMeCabFiles) entries.push_back({std::string(kFolder) + "/" + f, velra_test::readFile(fs::path(kMeCabDir) / f)});
  const std::string archive = (www / "unidic-cwj-3.1.0.zip").string();
  velra_test::makeZip(archive, entries, true);
  entries.clear();
  UniDictCompiler compiler("");
  compiler.retainMeCabDictionary(archive, "https://example.org/unidic-cwj-3.1.0.zip", true);
  ASSERT_TRUE(isMeCabDictionaryPresent());

  auto split = [](MeCab::Tagger* tagger, const char* text) {
    std::vector<std::string> surfaces;
    // The node list starts and ends with marker nodes that carry no word, hence the filter on
    // stat. A surface points into the text and is not ended by a zero, so its length is needed.
    for (const MeCab::Node* n = tagger->parseToNode(text); n; n = n->next)
      if (n->stat == MECAB_NOR_NODE || n->stat == MECAB_UNK_NODE) surfaces.emplace_back(n->surface, n->length);
    return surfaces;
  };
  const std::string args = "-d " + mecab.string();
  std::unique_ptr<MeCab::Tagger> reader(MeCab::createTagger(args.c_str()));
  ASSERT_TRUE(reader) << MeCab::getTaggerError();
  const std::vector<std::string> expected = {"犬", "が", "走る"};
  EXPECT_EQ(split(reader.get(), "犬が走る"), expected);

  // The reader still has the first copy mapped. Writing over those files in place would change the
  // memory it reads, so the replacement has to bring in new files.
  compiler.retainMeCabDictionary(archive, "https://example.org/unidic-cwj-3.1.0.zip", true);
  EXPECT_EQ(split(reader.get(), "犬が走る"), expected);  // the old mapping is intact
  std::unique_ptr<MeCab::Tagger> fresh(MeCab::createTagger(args.c_str()));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(split(fresh.get(), "犬が走る"), expected);
}

}  // namespace
