/*
 * Builds small JMdict documents, serves them gzipped from a local HTTP server, runs
 * JmdictCompilerV2 on them and reads the resulting SQLite file back. Settings must name the served
 * address before compile is called, and the compiler must stay alive while its file is queried,
 * because its destructor removes a file it made itself. Most checks pair the returned status with
 * the rows left behind and the captured log. The last test compiles a real JMdict file and
 * compares its row counts with a count made outside the program.
 */
#include "dicts/jm_dict_compiler_v2.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus/download_wait.h"
#include "dicts/dict_mgmt.h"
#include "support/compiled_rows.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/hostile_xml.h"
#include "support/jmdict_fixture.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::generatedJmdictEntries;
using velra_test::jmdictDocument;
using velra_test::kJmdictEntries;
using velra_test::Rows;
const auto rows = velra_test::queryRows;
const auto count = velra_test::countRows;

// A JMdict file served on 127.0.0.1 and the settings that name it.
struct Served : velra_test::ServedSources {
  // gzip puts the packed file on the served site and hands back what the address list takes, so
  // the settings name a file that already exists.
  explicit Served(const std::string& xml, std::int64_t lastUpdate = 0, bool enabled = true) {
    env.setDictionary("JMDICT", {gzip("JMdict.gz", xml)}, enabled, lastUpdate);
  }
  // File clock and system clock may count from different epochs, so the wanted moment is carried
  // over as a distance from now. With the system clock at 1700000100, a request for 1700000000
  // gives the file clock's now minus 100 seconds.
  void setFileTime(std::int64_t seconds) {
    std::filesystem::last_write_time(
        site.file("JMdict.gz"),
        std::filesystem::file_time_type::clock::now() +
            (std::chrono::system_clock::from_time_t(seconds) - std::chrono::system_clock::now()));
  }
};

TEST(JmdictCompilerV2, CompilesEveryRowOfTheSixTables) {
  Served served(jmdictDocument(kJmdictEntries));
  auto compiler = JmdictCompilerV2::Create("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  const std::string& db = compiler->dbPath;
  // NULL stands for an SQL NULL, and repeated elements share one column, joined by a newline, as
  // in news1 and ichi1. sense_no counts within an entry: 1595910 has senses 1 and 2, then 2000001
  // starts at 1 again. A gloss without text still gets its row, with NULL in gloss and its
  // language and sense number filled in.
  const velra_test::QueryCase cases[] = {
      {"SELECT entry_id, typeof(entry_id), keb, ke_inf, ke_pri FROM KanjiElement ORDER BY ID",
       {{"1595910", "text", "明白", "ateji (phonetic) reading", "news1\nichi1"}}},
      {"SELECT entry_id, reb, re_nokanji, re_restr, re_inf, re_pri FROM ReadElement ORDER BY ID",
       {{"1595910", "めいはく", "NULL", "NULL", "NULL", "news1"}, {"2000001", "かな", "NULL", "NULL", "NULL", "NULL"}}},
      {"SELECT entry_id, stagk, stagr, xref, ant, field, s_inf, lsource, ls_lang, ls_wasei, ls_type, dial, "
       "sense_no FROM SenseElement ORDER BY ID",
       {{"1595910", "NULL", "NULL", "明らか", "NULL", "linguistics", "NULL", "klar\nclear", "eng", "y", "NULL", "NULL", "1"},
        {"1595910", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "Kansai-ben", "2"},
        {"2000001", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "1"}}},
      {"SELECT entry_id, gloss, g_lang, g_gend, g_type, sense_no FROM GLOSS ORDER BY ID",
       {{"1595910", "obvious", "eng", "NULL", "NULL", "1"},
        {"1595910", "deutlich", "ger", "m", "NULL", "1"},
        {"1595910", "clearly & plainly", "eng", "NULL", "expl", "2"},
        {"1595910", "NULL", "eng", "NULL", "NULL", "2"},
        {"2000001", "kana", "eng", "NULL", "NULL", "1"}}},
      {"SELECT entry_id, pos FROM POS ORDER BY ID",
       {{"1595910", "adjectival nouns or quasi-adjectives (keiyodoshi)"},
        {"1595910", "noun (common) (futsuumeishi)"},
        {"2000001", "noun (common) (futsuumeishi)transitive verb"}}},
      {"SELECT entry_id, misc, sense_no FROM MISC ORDER BY ID",
       {{"1595910", "word usually written using kana alone", "1"},
        {"1595910", "x word usually written using kana alone y", "2"}}},
  };
  velra_test::expectRows(db, cases);
}

TEST(JmdictCompilerV2, StatusesFollowSettingsDatesAndContent) {
  // A null logged means the case has no message to look for.
  struct Case {
    const char* name;
    std::string xml;
    bool enabled;
    std::int64_t lastUpdate;
    bool force;
    CompileStatus expected;
    const char* logged;
  };
  const std::int64_t fileTime = 1700000000;
  // An equal date counts as not newer: 1700000000 against 1700000000 is up to date, while a
  // recorded 1699999990 leads to a compile. Force wins over the disabled setting. The "no entry"
  // and "no misc" documents are well-formed XML and fail later, when a required column turns out
  // empty; the cut at byte 900 fails in the XML parser itself.
  const Case cases[] = {
      {"disabled", jmdictDocument(kJmdictEntries), false, 0, false, Disabled, "Dictionary JMDICT is disabled\n"},
      {"server date not newer", jmdictDocument(kJmdictEntries), true, fileTime, false, UpToDate, "Up to date\n"},
      {"server date newer", jmdictDocument(kJmdictEntries), true, fileTime - 10, false, Compiled, nullptr},
      {"forced while disabled", jmdictDocument(kJmdictEntries), false, 0, true, Compiled, nullptr},
      {"no entry", jmdictDocument(""), true, 0, true, ParseFailed,
       "JMdict validation failed: column keb in table KanjiElement is empty"},
      {"no misc", jmdictDocument("<entry><ent_seq>1</ent_seq><k_ele><keb>a</keb></k_ele><r_ele><reb>a</reb></r_ele>"
                           "<sense><pos>&n;</pos><gloss>a</gloss></sense></entry>"),
       true, 0, true, ParseFailed, "JMdict validation failed: column misc in table MISC is empty"},
      {"truncated", jmdictDocument(kJmdictEntries).substr(0, 900), true, 0, true, ParseFailed,
       "XML error: Failed to parse XML stream\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Served served(c.xml, c.lastUpdate, c.enabled);
    // This has to come after Served has written the file and before compile asks the server for
    // its date.
    served.setFileTime(fileTime);
    tinylog::Capture capture;
    auto compiler = JmdictCompilerV2::Create("");
    EXPECT_EQ(compiler->compile(c.force), c.expected);
    if (c.logged) {
      EXPECT_TRUE(capture.contains(c.logged));
    }
    // Checked for each status, so neither an early return nor a failed parse may leave the
    // unpacked file behind.
    EXPECT_FALSE(served.unpackedLeft());
    // The "no misc" document does contain a keb, so a zero here shows that a failed parse keeps
    // none of the rows it read.
    if (c.expected == ParseFailed) {
      EXPECT_EQ(count(compiler->dbPath, "KanjiElement"), 0);
    }
  }
}

// The destructor used to remove dbPath whoever made it: a caller's file too.
TEST(JmdictCompilerV2, DestructionRemovesOnlyAFileTheCompilerMade) {
  Served served(jmdictDocument(kJmdictEntries));
  const std::string callers = served.site.file("callers.db3");
  {
    // The inner scope closes this connection before a compiler opens the same file.
    SQLite::Database db(callers, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE notes(x); INSERT INTO notes VALUES ('mine');");
  }
  // Both paths are declared outside the compilers' scope, because they are checked after the
  // compilers are gone.
  std::string scratch;
  // Nothing exists at this path yet, so the compiler creates the file and with that becomes the
  // one to remove it, although the caller chose the name.
  std::string named = served.site.file("named.db3");
  {
    auto kept = JmdictCompilerV2::Create(callers);
    auto fromScratch = JmdictCompilerV2::Create("");
    auto made = JmdictCompilerV2::Create(named);
    // An empty argument makes the compiler pick its own file, so the path has to be copied while
    // the compiler still exists.
    scratch = fromScratch->dbPath;
    for (auto* compiler : {kept.get(), fromScratch.get(), made.get()}) ASSERT_EQ(compiler->compile(true), Compiled);
  }
  // The caller's table survives next to the compiled ones: compiling adds tables to an existing
  // database and does not replace the file.
  EXPECT_EQ(rows(callers, "SELECT x FROM notes"), (Rows{{"mine"}}));
  EXPECT_GT(count(callers, "GLOSS"), 0);
  // SQLite may keep up to three side files next to a database, so each path is tried with their
  // suffixes too. The empty suffix is the database itself.
  for (const auto& path : {scratch, named})
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      EXPECT_FALSE(std::filesystem::exists(path + suffix)) << path << suffix;
}

TEST(JmdictCompilerV2, CompilesWhenTheServerSendsNoDate) {
  Served served(jmdictDocument(kJmdictEntries), 1700000000);
  // The same file under _nolm/ comes without a date. The recorded date equals the one that gives
  // UpToDate in the status test, but with nothing to compare it to, an unforced compile goes
  // ahead.
  served.env.setDictionary("JMDICT", {served.server.url("_nolm/JMdict.gz")}, true, 1700000000);
  auto compiler = JmdictCompilerV2::Create("");
  EXPECT_EQ(compiler->compile(false), Compiled);
}

TEST(JmdictCompilerV2, EmptyAddressListOpensNothing) {
  velra_test::CompilerEnv env;
  env.setDictionary("JMDICT", {}, true, 0);
  auto compiler = JmdictCompilerV2::Create("");
  // Force does not help without an address. The null corpus shows that compile gave up before
  // opening a database.
  EXPECT_EQ(compiler->compile(true), NotConfigured);
  EXPECT_EQ(compiler->corpus, nullptr);
}

TEST(JmdictCompilerV2, SecondCompileMeetsItsTables) {
  Served served(jmdictDocument(kJmdictEntries));
  auto compiler = JmdictCompilerV2::Create("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  // The first run's tables are still in the file, so creating them again fails and the rows are
  // not added twice.
  EXPECT_EQ(compiler->compile(true), TablesFailed);
}

TEST(JmdictCompilerV2, UnreachableServerGivesDownloadFailed) {
  velra_test::CompilerEnv env;
  // The wait step does nothing, so the test does not sit through the real download delays.
  DictDownload::setWaitStep([](int) {});
  env.setDictionary("JMDICT", {velra_test::stoppedServerUrl("JMdict.gz")}, true, 0);
  auto compiler = JmdictCompilerV2::Create("");
  EXPECT_EQ(compiler->compile(true), DownloadFailed);
}

TEST(JmdictCompilerV2, CancelledUpdateStopsAtEntry512) {
  // With 1,500 entries, a parse that ignored the cancel would run well past entry 512 and log
  // higher percentages.
  Served served(jmdictDocument(generatedJmdictEntries(1500)));
  tinylog::Capture capture;  // turns the debug level on
  bool asked = false;
  std::vector<std::string> progress;
  // The hook sees each message while compile is still running, which lets the test cancel in the
  // middle of a parse.
  tinylog::set_capture_hook([&](tinylog::Level, std::string_view text) {
    if (text.starts_with("Progress: ")) progress.emplace_back(text);
    // The cancel is sent once, at the first progress line. The parse does not stop there: it
    // carries on until entry 512 and logs more lines, which are collected as well.
    if (!asked && text.starts_with("Progress: ")) {
      asked = true;
      DictManagement::cancelUpdate();
    }
  });
  auto compiler = JmdictCompilerV2::Create("");
  EXPECT_EQ(compiler->compile(true), ParseFailed);
  // The hook holds references to asked and progress, so it is taken out before they go out of
  // scope.
  tinylog::set_capture_hook({});
  EXPECT_TRUE(asked);
  // Entry 512 of 1,500 is 34%: the parse went no further.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "Progress: 34%\n");
  // Hundreds of entries had been read by the time of the cancel, yet none of their rows stay.
  EXPECT_EQ(count(compiler->dbPath, "KanjiElement"), 0);
  EXPECT_EQ(count(compiler->dbPath, "GLOSS"), 0);
}

TEST(JmdictCompilerV2, ProgressGoesOnFromTheLastCompile) {
  Served served(jmdictDocument(generatedJmdictEntries(200)));
  std::vector<std::string> first, second;
  for (auto* progress : {&first, &second}) {
    // A fresh capture for each round keeps the first run's lines out of the second list.
    tinylog::Capture capture;
    auto compiler = JmdictCompilerV2::Create("");
    ASSERT_EQ(compiler->compile(true), Compiled);
    for (const auto& line : capture.texts())
      if (line.starts_with("Progress: ")) progress->push_back(line);
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "Progress: 1%\n");
  EXPECT_EQ(first.back(), "Progress: 100%\n");
  // Entry 1 of 200 is 0%. The first run does not log it, while the second, coming after 100%,
  // does: a line is written when the percentage differs from the last one logged, and that last
  // value outlives the compiler. From 0 to 100 that makes 101 lines, although there are two
  // entries to each percent.
  EXPECT_EQ(second.front(), "Progress: 0%\n");
  EXPECT_EQ(second.size(), 101u);
}

TEST(JmdictCompilerV2, AppendFieldJoinsUnlessTheWholeFieldRepeats) {
  struct Case {
    std::vector<std::string> values;
    std::string expected;
  };
  // A value is dropped when it equals the whole field so far, not when it equals one of its lines.
  // After a and b the field is "a\nb", which differs from both "a" and "b", so either is appended
  // again; after a alone, a second a is dropped.
  const Case cases[] = {{{"a", "b", "a"}, "a\nb\na"}, {{"a", "a"}, "a"}, {{"a", "b", "b"}, "a\nb\nb"}, {{"x"}, "x"}};
  for (const auto& c : cases) {
    std::string field;
    for (const auto& v : c.values) appendField(field, v);
    EXPECT_EQ(field, c.expected);
  }
}

void expectHostileRefused(bool flip) {
  velra_test::expectHostileDocumentsRefused(
      flip, "JMdict",
      [](const std::string& ref) {
        // Apart from the reference the entry has what validation asks for, misc included, so a
        // failure comes from the reference and not from an empty column.
        return "<entry><ent_seq>1</ent_seq><k_ele><keb>a</keb></k_ele><r_ele><reb>a</reb></r_ele><sense><pos>" + ref +
               "</pos><misc>m</misc><gloss>" + ref + "</gloss></sense></entry>";
      },
      [](const std::string& text) {
        Served served(text);
        tinylog::Capture capture;
        auto compiler = JmdictCompilerV2::Create("");
        EXPECT_EQ(compiler->compile(true), ParseFailed);
        EXPECT_EQ(count(compiler->dbPath, "POS"), 0);
        // ParseFailed is also the status for an empty column; this message shows that the XML
        // parser refused the document.
        EXPECT_TRUE(capture.contains("XML error: Failed to parse XML stream\n"));
      });
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory is no measure of the parse
  // ru_maxrss is the peak of the whole process since it started, so earlier tests in the same run
  // count towards it. The limit is 102,400 KiB, which is 100 MiB.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 100 * 1024);  // KiB
#endif
}

TEST(JmdictCompilerV2, HostileDocumentsFailWithoutOpeningAnything) { expectHostileRefused(false); }
TEST(JmdictCompilerV2, HostileDocumentsIgnoreTheHostsParserDefaults) { expectHostileRefused(true); }

TEST(JmdictCompilerV2, RealDoctypeAddressFetchesNothing) {
  const velra_test::SilentListener net;
  std::string xml = jmdictDocument(kJmdictEntries);
  // 18 is the length of the text being replaced. The external address goes in front of the
  // bracket, so the internal declarations stay and the entries' entities still resolve. If the
  // text were not found, replace would throw.
  xml.replace(xml.find("<!DOCTYPE JMdict ["), 18, "<!DOCTYPE JMdict SYSTEM \"" + net.url("JMdict.dtd") + "\" [");
  Served served(xml);
  auto compiler = JmdictCompilerV2::Create("");
  EXPECT_EQ(compiler->compile(true), Compiled);
  // The same five glosses as without the address, so leaving the external file alone costs no
  // rows.
  EXPECT_EQ(count(compiler->dbPath, "GLOSS"), 5);
  EXPECT_FALSE(net.contacted());
}

// The whole real file: the six table counts equal the elements it holds.
TEST(JmdictCompilerV2RealData, TableCountsEqualTheFilesElements) {
  VELRA_REQUIRE_DATA_FILE(jmdict, "jmdict/JMdict.gz");
  velra_test::CompilerEnv env;
  velra_test::TempDir site;
  std::filesystem::copy_file(jmdict, site.file("JMdict.gz"));
  velra_test::LocalHttpServer server(site.path().string());
  env.setDictionary("JMDICT", {server.url("JMdict.gz")}, true, 0);
  // An independent count: Python's own XML parser over the same file.
  const std::string counted = site.file("counts.txt");
  // Counter gives 0 for a tag that does not occur, so six numbers are printed in any case. Their
  // order must match the table list below.
  const std::string command =
      "python3 -c \"import gzip, collections, xml.etree.ElementTree as E; c=collections.Counter("
      "e.tag for _, e in E.iterparse(gzip.open('" + jmdict.string() + "'))); "
      "print(' '.join(str(c[t]) for t in ['k_ele','r_ele','sense','gloss','pos','misc']))\" > '" + counted + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto compiler = JmdictCompilerV2::Create("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  std::string expected = velra_test::readFile(counted);
  // Python's print ends with a newline, which the joined counts do not have.
  expected.pop_back();
  std::string got;
  for (const char* table : {"KanjiElement", "ReadElement", "SenseElement", "GLOSS", "POS", "MISC"})
    got += (got.empty() ? "" : " ") + std::to_string(count(compiler->dbPath, table));
  EXPECT_EQ(got, expected);
}

}  // namespace
