/*
 * Exercises the Tatoeba compiler at two levels. Some tests call compile() on archives served by a
 * local HTTP server and check the status, the order of downloads, the tables and the files left in
 * the job directory. Others open a compiler on a database of its own and call the readers
 * directly, to check progress, cancellation, bad input, database errors and the stored records.
 * One test merges the compiled result into a main corpus and queries it through the example
 * search.
 */
#include "dicts/tatoeba_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "search/dict_search_tatoeba.h"
#include "corpus/download_wait.h"
#include "corpus/update_cancellation.h"
#include "dicts/dict_mgmt.h"
#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

// The seven sources by their index in the settings' urls.
const std::vector<std::string> kNames = {"jpn_sentences.tsv.bz2", "jpn_transcriptions.tsv.bz2", "jpn_indices.tar.bz2",
                                         "rus_sentences.tsv.bz2", "eng_sentences.tsv.bz2",      "jpn-eng_links.tsv.bz2",
                                         "jpn-rus_links.tsv.bz2"};
// Both counts() and the fixture's checks go by table name, so the order here carries no meaning.
const char* const kTables[] = {"TatoebaJPNExamples", "TatoebaRUSExamples",    "TatoebaENGExamples", "TatoebaJPNRUSLinks",
                               "TatoebaJPNENGLinks", "TatoebaTranscriptions", "TatoebaIndices"};

std::string fixture(std::string const& name) { return velra_test::readFile(velra_test::fixturePath("tatoeba/" + name)); }

// A table that can't be queried counts as -1, which keeps "not there" apart from "there but
// empty".
std::map<std::string, int> counts(std::string const& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  std::map<std::string, int> out;
  for (const char* t : kTables) {
    try {
      out[t] = db.execAndGet(std::string("SELECT COUNT(*) FROM ") + t + ";").getInt();
    } catch (SQLite::Exception const&) {
      out[t] = -1;
    }
  }
  return out;
}

class TatoebaCompiler : public ::testing::Test {
 protected:
  TatoebaCompiler() {
    fs::create_directories(www);
    serveFixtures();
    // If the download code takes a wait step, the update is cancelled, so a test that runs into a
    // wait gives up.
    DictDownload::setWaitStep([](int) { DictManagement::cancelUpdate(); });
  }
  // The hook belongs to the process and not to this object, so it has to be taken out or it would
  // act in later tests too.
  ~TatoebaCompiler() override { DictDownload::setWaitStep({}); }

  // Both lists share one index. Slot 2 is empty because the indices come as a tar archive with a
  // named member and are packed separately below.
  void serveFixtures() {
    const std::vector<std::string> plain = {"jpn_sentences.tsv", "jpn_transcriptions.tsv", "", "rus_sentences.tsv",
                                            "eng_sentences.tsv", "jpn-eng_links.tsv",      "jpn-rus_links.tsv"};
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (!plain[i].empty()) velra_test::makeBz2((www / kNames[i]).string(), fixture(plain[i]));
    velra_test::makeTarBz2((www / kNames[2]).string(), {{"jpn_indices.csv", fixture("jpn_indices.csv")}});
  }
  // The position of a url tells the compiler which source it is, so the names must keep the order
  // of kNames.
  void configure(std::vector<std::string> const& names, bool enabled = true) {
    std::vector<std::string> urls;
    for (auto const& n : names) urls.push_back(server.url(n));
    env.setDictionary("TATOEBA", urls, enabled, 0);
  }
  std::vector<std::string> gets() {
    std::vector<std::string> paths;
    // HEAD requests are left out, so the result is the list of real downloads in the order they
    // were made. substr(1) drops the leading slash, which makes the paths comparable with kNames.
    for (auto const& r : server.requests())
      if (r.method == "GET") paths.push_back(r.path.substr(1));
    return paths;
  }
  std::vector<std::string> jobFiles(std::string const& dbPath) {
    std::vector<std::string> names;
    // Skips the database and any file whose path begins with its path, such as a journal. The
    // order of the rest is unspecified, so callers look only at how many there are.
    for (auto const& e : fs::directory_iterator(env.job.path))
      if (e.path().string().rfind(dbPath, 0) != 0) names.push_back(e.path().filename().string());
    return names;
  }
  // A compiler on a file of its own with its tables, for the readers.
  std::unique_ptr<TatoebaDictCompiler> openCompiler() {
    auto compiler = TatoebaCompilerPtr(env.settings.dir.file("tatoeba.db3"));
    // The readers are called without compile() here, so the corpus is attached by hand, and that
    // must come before createTables.
    compiler->corpus = std::make_shared<Razudud::CorpusAccessPoint>(compiler->dbPath);
    EXPECT_TRUE(compiler->createTables());
    return compiler;
  }
  // The capture keeps collecting, so a caller clears it before the run it wants to measure.
  std::vector<std::string> progressLines() {
    std::vector<std::string> out;
    for (auto const& t : cap.texts())
      if (t.rfind("Progress: ", 0) == 0) out.push_back(t);
    return out;
  }

  velra_test::CompilerEnv env;
  fs::path www = env.settings.dir.path() / "www";
  velra_test::LocalHttpServer server{www.string(), {}, 40};
  tinylog::Capture cap;
};

TEST_F(TatoebaCompiler, SevenSourcesFillSevenTables) {
  configure(kNames);
  auto compiler = TatoebaCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  // The downloads don't follow the index order: the three sentence files come first (Japanese,
  // English, Russian), then transcriptions and indices, and last the Russian and the English
  // links.
  EXPECT_EQ(gets(), (std::vector<std::string>{kNames[0], kNames[4], kNames[3], kNames[1], kNames[2], kNames[6], kNames[5]}));
  // The expected number of index rows is worked out from the fixture: each space-separated segment
  // in the third cell becomes a row, so a line with "a b c" there adds 3.
  std::size_t segments = 0;
  for (auto const& line : splitString(fixture("jpn_indices.csv"), '\n'))
    segments += splitString(splitString(line, '\t').at(2), ' ').size();
  const std::map<std::string, int> expected = {
      {"TatoebaJPNExamples", 50}, {"TatoebaRUSExamples", 6},   {"TatoebaENGExamples", 49},
      {"TatoebaJPNRUSLinks", 7},  {"TatoebaJPNENGLinks", 50},  {"TatoebaTranscriptions", 5},
      {"TatoebaIndices", static_cast<int>(segments)}};
  EXPECT_EQ(counts(compiler->dbPath), expected);
  EXPECT_EQ(jobFiles(compiler->dbPath), std::vector<std::string>{});  // no download, no .unpacked
  // English sentences that begin with a quote are stored as written.
  SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
  for (auto const& line : splitString(fixture("eng_sentences.tsv"), '\n')) {
    const auto cells = splitString(line, '\t');
    SQLite::Statement q(db, "SELECT example FROM TatoebaENGExamples WHERE ID = ?;");
    q.bind(1, static_cast<std::int64_t>(std::stoll(cells[0])));
    // Stops here if the id is missing, since the column can't be read without a row.
    ASSERT_TRUE(q.executeStep()) << line;
    EXPECT_EQ(q.getColumn(0).getString(), cells[2]);
  }
  // A sentence may have several transcriptions, so the sentence id must not be a unique key in
  // this table.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM TatoebaTranscriptions WHERE TatoebaID = 4709;").getInt(), 2);
}

TEST_F(TatoebaCompiler, Configurations) {
  struct Case {
    const char* name;
    std::size_t urls;
    bool enabled;
    bool force;
    CompileStatus status;
  };
  // The number of urls is checked before the enabled flag: six urls give NotConfigured even when
  // the dictionary is disabled, and forcing doesn't help.
  const Case cases[] = {{"six urls", 6, true, true, NotConfigured},
                        {"six urls, disabled", 6, false, false, NotConfigured},
                        {"seven, disabled", 7, false, false, Disabled}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    configure(std::vector<std::string>(kNames.begin(), kNames.begin() + static_cast<long>(c.urls)), c.enabled);
    cap.clear();
    EXPECT_EQ(TatoebaCompilerPtr("")->compile(c.force), c.status);
    if (c.status == NotConfigured) {
      EXPECT_TRUE(cap.contains("Dictionary TATOEBA is not configured properly\n"));
    }
  }
  EXPECT_TRUE(server.requests().empty());
  // Seven is the minimum and not the exact number. A further url is ignored and must not be
  // requested.
  auto eight = kNames;
  eight.push_back("eighth.bz2");
  configure(eight);
  EXPECT_EQ(TatoebaCompilerPtr("")->compile(false), Compiled);
  for (auto const& g : gets()) EXPECT_NE(g, "eighth.bz2");
  EXPECT_EQ(gets().size(), 7u);
}

TEST_F(TatoebaCompiler, AFailedDownloadStopsTheRest) {
  auto names = kNames;
  // Index 3 is third in the download order, so two files arrive before the failure and the
  // remaining four must not be asked for.
  names[3] = "_status/404";  // the Russian sentences
  configure(names);
  auto compiler = TatoebaCompilerPtr("");
  EXPECT_EQ(compiler->compile(false), DownloadFailed);
  EXPECT_TRUE(cap.contains("Could not download file " + server.url("_status/404") + "\n"));
  EXPECT_EQ(gets(), (std::vector<std::string>{kNames[0], kNames[4], "_status/404"}));
  // The tables exist by now, as 0 and not -1 shows, but nothing was parsed into them.
  for (auto const& [table, rows] : counts(compiler->dbPath)) EXPECT_EQ(rows, 0) << table;
  EXPECT_EQ(jobFiles(compiler->dbPath).size(), 3u);  // two downloads and the failed one stay for the job
}

TEST_F(TatoebaCompiler, AReaderThatFailsRollsEverythingBack) {
  // Plain text under a .bz2 name downloads without trouble and fails only when it is unpacked,
  // which moves the failure from the download to the parse.
  velra_test::writeFile(www / "not-bzip2.bz2", "4704\t322001\n");
  auto names = kNames;
  names[6] = "not-bzip2.bz2";  // the Japanese-Russian links
  configure(names);
  auto compiler = TatoebaCompilerPtr("");
  EXPECT_EQ(compiler->compile(false), ParseFailed);
  // Rows stored by readers that ran before the failing one must be gone as well.
  for (auto const& [table, rows] : counts(compiler->dbPath)) EXPECT_EQ(rows, 0) << table;
  EXPECT_FALSE(cap.contains("Opening Transcriptions file"));  // later readers never ran
  EXPECT_EQ(jobFiles(compiler->dbPath).size(), 7u);         // the downloads stay for the job
}

TEST_F(TatoebaCompiler, TablesAreDroppedAndCreatedInTheirOrders) {
  auto compiler = openCompiler();
  cap.clear();
  EXPECT_TRUE(compiler->drop());
  std::vector<std::string> deleted;
  // The prefix is 30 characters long, and a further one is taken off for the newline: a
  // 45-character line leaves the 14 characters of "TatoebaIndices".
  for (auto const& t : cap.texts())
    if (t.rfind("Deleting content of the table ", 0) == 0) deleted.push_back(t.substr(30, t.size() - 31));
  EXPECT_EQ(deleted, (std::vector<std::string>{"TatoebaJPNExamples", "TatoebaRUSExamples", "TatoebaENGExamples",
                                               "TatoebaJPNRUSLinks", "TatoebaJPNENGLinks", "TatoebaTranscriptions",
                                               "TatoebaIndices"}));
  // Answers true even for a path that was never created; the sources are read by separate methods.
  EXPECT_TRUE(compiler->parseDictionary(env.settings.dir.file("missing")));
}

// The frame every reader shares: progress, cancellation, conversions,
// database errors.
TEST_F(TatoebaCompiler, ReaderFrame) {
  // Makes the five readers interchangeable in the loop below. run hides their different
  // signatures, line(i) makes a valid line with a different leading id for each i, and tar says
  // that the reader expects a tar archive and not a bare bzip2 file.
  struct Reader {
    const char* name;
    std::function<bool(TatoebaDictCompiler&, std::string const&)> run;
    std::function<std::string(int)> line;  // the i-th valid line
    const char* table;
    bool tar;
  };
  const Reader readers[] = {
      {"sentences", [](auto& c, auto const& f) { return c.parseSentences(f, Table::TatoebaENGExamples); },
       [](int i) { return std::to_string(i + 1) + "\teng\tSentence " + std::to_string(i); }, "TatoebaENGExamples", false},
      {"eng links", [](auto& c, auto const& f) { return c.parseJPNENGLinks(f); },
       [](int i) { return std::to_string(i + 1) + "\t" + std::to_string(i + 7); }, "TatoebaJPNENGLinks", false},
      {"rus links", [](auto& c, auto const& f) { return c.parseJPNRUSLinks(f); },
       [](int i) { return std::to_string(i + 1) + "\t" + std::to_string(i + 7); }, "TatoebaJPNRUSLinks", false},
      {"transcriptions", [](auto& c, auto const& f) { return c.parseTranscriptions(f); },
       [](int i) { return std::to_string(i + 1) + "\tjpn\tHrkt\tu\tかな"; }, "TatoebaTranscriptions", false},
      {"indices", [](auto& c, auto const& f) { return c.parseIndices(f); },
       [](int i) { return std::to_string(i + 1) + "\t-1\t語"; }, "TatoebaIndices", true},
  };
  for (auto const& r : readers) {
    SCOPED_TRACE(r.name);
    // Packs the text the way the current reader expects it and returns the path, so that calls can
    // be nested.
    auto write = [&](std::string const& name, std::string const& text) {
      const std::string path = env.settings.dir.file(name);
      if (r.tar)
        velra_test::makeTarBz2(path, {{"jpn_indices.csv", text}});
      else
        velra_test::makeBz2(path, text);
      return path;
    };
    std::string thousand, one = r.line(0) + "\n";
    for (int i = 0; i < 1000; ++i) thousand += r.line(i) + "\n";
    {
      // The readers share one database path, so each block starts by removing the file. The
      // compiler of the block before has already gone out of scope.
      fs::remove(env.settings.dir.file("tatoeba.db3"));
      auto compiler = openCompiler();
      cap.clear();
      EXPECT_TRUE(r.run(*compiler, write("thousand.bz2", thousand)));
      const auto progress = progressLines();
      // 1000 lines give one report for every 10 lines, from 1% to 100%. The single line below
      // jumps straight to 100%, and an empty file reports nothing and still succeeds.
      EXPECT_EQ(progress.size(), 100u);
      EXPECT_EQ(progress.front(), "Progress: 1%\n");
      EXPECT_EQ(progress.back(), "Progress: 100%\n");
      EXPECT_FALSE(fs::exists(env.settings.dir.file("thousand.bz2.unpacked")));
      cap.clear();
      EXPECT_TRUE(r.run(*compiler, write("one.bz2", one)));
      EXPECT_EQ(progressLines(), std::vector<std::string>{"Progress: 100%\n"});
      cap.clear();
      EXPECT_TRUE(r.run(*compiler, write("empty.bz2", "")));
      EXPECT_TRUE(progressLines().empty());
      // Replaces the id before the first tab with "abc", so the number conversion throws.
      EXPECT_THROW(r.run(*compiler, write("abc.bz2", "abc" + one.substr(one.find('\t')))), std::invalid_argument);
      // Cuts the line before its first tab, leaving just "1", so reading the next cell throws.
      EXPECT_THROW(r.run(*compiler, write("short.bz2", one.substr(0, one.find('\t')) + "\n")), std::out_of_range);
      EXPECT_TRUE(fs::exists(env.settings.dir.file("short.bz2.unpacked")));  // an exception leaves it
    }
    {
      // An SQLite error after 1000 rows fails every reader.
      fs::remove(env.settings.dir.file("tatoeba.db3"));
      auto compiler = openCompiler();
      // The trigger lets 1000 rows in and refuses the 1001st, which is line(1000) below. This
      // works for all five readers because each of their generated lines yields exactly one row.
      compiler->corpus->database()->exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + r.table +
                                         " WHEN (SELECT COUNT(*) FROM " + r.table +
                                         ") >= 1000 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
      EXPECT_FALSE(r.run(*compiler, write("thousand.bz2", thousand + r.line(1000) + "\n")));
      // A database error is returned as false and the unpacked file is cleaned up, unlike after an
      // exception or a cancellation.
      EXPECT_FALSE(fs::exists(env.settings.dir.file("thousand.bz2.unpacked")));
    }
    {
      fs::remove(env.settings.dir.file("tatoeba.db3"));
      auto compiler = openCompiler();
      // The request is already pending when the reader starts, so the reader has to notice it by
      // itself and return false.
      DictManagement::cancelUpdate();
      EXPECT_FALSE(r.run(*compiler, write("cancelled.bz2", thousand)));
      EXPECT_TRUE(fs::exists(env.settings.dir.file("cancelled.bz2.unpacked")));  // left for the job
      // A separate connection sees only what was committed, so 0 means the cancelled reader kept
      // nothing.
      SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
      EXPECT_EQ(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + r.table).getInt(), 0);
      // The request and the cancelled state are separate and outlive the compiler. Both are
      // cleared here, or the next reader in the loop would start out cancelled.
      DictManagement::takeUpdateCancelRequest();
      DictManagement::clearUpdateCancelled();
    }
  }
}

TEST_F(TatoebaCompiler, Records) {
  auto compiler = openCompiler();
  const std::string dir = env.settings.dir.path().string();
  auto bz2 = [&](std::string const& name, std::string const& text) {
    velra_test::makeBz2(dir + "/" + name, text);
    return dir + "/" + name;
  };
  // Five lines give four rows, because the second 4707 replaces the first. The French line is
  // stored too: the table is chosen by the argument and the language cell doesn't filter. Quote
  // marks stay as they are, even when they are the whole text.
  ASSERT_TRUE(compiler->parseSentences(bz2("s.bz2", "4707\tjpn\t一つ目\n4708\tfra\tBonjour.\n4707\tjpn\t二つ目\n"
                                                  "9\teng\t\"Who's there?\" \"It's me.\"\n10\teng\t\"\"\n"),
                                       Table::TatoebaJPNExamples));
  // Links have a row id of their own, so a repeated pair is stored twice.
  ASSERT_TRUE(compiler->parseJPNENGLinks(bz2("l.bz2", "4707\t1276\n4707\t1276\n")));
  velra_test::makeTarBz2(dir + "/i.tar.bz2", {{"jpn_indices.csv",
                                              "4709\t1284\t直ぐに{すぐに} 戻る{戻ります}\n4710\tx\t\n"
                                              "4711\t-1\t彼(かれ)[01]{彼の}~  は|1\n"}});
  ASSERT_TRUE(compiler->parseIndices(dir + "/i.tar.bz2"));
  SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
  auto rows = [&](std::string const& sql) {
    std::vector<std::string> out;
    SQLite::Statement q(db, sql);
    while (q.executeStep()) {
      std::string row;
      // Joins the columns with "|". The segment は|1 contains that character itself, so in
      // "4711|は|1||||0" the plain form is は|1, followed by three empty columns and a 0.
      for (int i = 0; i < q.getColumnCount(); ++i) row += (i ? "|" : "") + q.getColumn(i).getString();
      out.push_back(row);
    }
    return out;
  };
  EXPECT_EQ(rows("SELECT ID, example FROM TatoebaJPNExamples ORDER BY ID"),
            (std::vector<std::string>{"9|\"Who's there?\" \"It's me.\"", "10|\"\"", "4707|二つ目", "4708|Bonjour."}));
  EXPECT_EQ(rows("SELECT JPNID, ENGID FROM TatoebaJPNENGLinks ORDER BY ID"),
            (std::vector<std::string>{"4707|1276", "4707|1276"}));
  EXPECT_EQ(rows("SELECT TatoebaID, plain_form, reading, sense, as_written, good_example FROM TatoebaIndices ORDER BY ID"),
            (std::vector<std::string>{"4709|直ぐに|||すぐに|0", "4709|戻る|||戻ります|0", "4711|彼|かれ|01|彼の|1",
                                      "4711|||||0", "4711|は|1||||0"}));
}

// Merged into a main corpus, the compiled tables answer the example search.
TEST_F(TatoebaCompiler, MergedResultAnswersTheExampleSearch) {
  configure(kNames);
  auto compiler = TatoebaCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  Razudud::CorpusAccessPoint main(env.settings.dir.file("main.db3"));
  // The merge comes first, then the indexes, and only then the search on the main corpus.
  ASSERT_TRUE(main.mergeDatabase(compiler->dbPath));
  main.ensureIndexes();
  Search::DictSearch::TATOEBA search(&main);
  EXPECT_EQ(search.tatoeba_example(4709), "すぐに戻ります。");
  EXPECT_EQ(search.tatoeba_translation_eng(4709), std::vector<std::string>{"I will be back soon."});
  EXPECT_EQ(search.tatoeba_translation_rus(4709), std::vector<std::string>{"Я скоро вернусь."});
  const auto ids = search.examples_for_plain_form("戻る", 10);
  // Other sentences may contain the word too, so only the presence of 4709 is checked.
  EXPECT_NE(std::find(ids.begin(), ids.end(), 4709u), ids.end());
}

// The consistent Japanese-English sample of the real exports, end to end.
TEST_F(TatoebaCompiler, RealDataSampleCompiles) {
  VELRA_REQUIRE_DATA_FILE(jpn, "tatoeba/sample/jpn_sentences.tsv.bz2");
  VELRA_REQUIRE_DATA_FILE(eng, "tatoeba/sample/eng_sentences.tsv.bz2");
  VELRA_REQUIRE_DATA_FILE(links, "tatoeba/sample/jpn-eng_links.tsv.bz2");
  VELRA_REQUIRE_DATA_FILE(indices, "tatoeba/sample/jpn_indices.tar.bz2");
  // The constructor has already put the small fixtures under these names, so without
  // overwrite_existing the copy would fail. The Russian files and the transcriptions stay as
  // fixtures, because the compiler needs all seven sources.
  fs::copy_file(jpn, www / kNames[0], fs::copy_options::overwrite_existing);
  fs::copy_file(eng, www / kNames[4], fs::copy_options::overwrite_existing);
  fs::copy_file(links, www / kNames[5], fs::copy_options::overwrite_existing);
  fs::copy_file(indices, www / kNames[2], fs::copy_options::overwrite_existing);
  configure(kNames);
  auto compiler = TatoebaCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  const auto got = counts(compiler->dbPath);
  // There are 9,408 links but only 9,363 English sentences, so one English sentence can be the
  // translation of several Japanese ones.
  EXPECT_EQ(got.at("TatoebaJPNExamples"), 9'408);
  EXPECT_EQ(got.at("TatoebaENGExamples"), 9'363);
  EXPECT_EQ(got.at("TatoebaJPNENGLinks"), 9'408);
  // A sentence can have several segments, so the row count has only a lower bound. The exact check
  // is the distinct count below: each of the 9,408 sentences has at least one index row.
  EXPECT_GT(got.at("TatoebaIndices"), 9'408);
  SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(DISTINCT TatoebaID) FROM TatoebaIndices").getInt(), 9'408);
}

}  // namespace
