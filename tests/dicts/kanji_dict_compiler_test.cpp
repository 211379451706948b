/*
 * Runs the KANJIDIC2 compiler against gzipped XML from a local HTTP server and reads its five
 * tables back: one row per character, with meanings, nanori, on and kun readings pointing to it by
 * kanjiID. Small built documents cover value parsing, statuses and failures, where the tables must
 * end up empty. One test goes further and runs the whole update, which merges the compiled file
 * into the main database. The last test compiles a complete KANJIDIC2 file and checks its counts,
 * its rows and libxml2's memory.
 */
#include "dicts/kanji_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/download_wait.h"
#include "settings/paths.h"
#include "support/archive_files.h"
#include "support/compiled_rows.h"
#include "support/compiler_env.h"
#include "support/hostile_xml.h"
#include "support/kanjidic2_slice.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace DictManagement {
// Declared by hand so that the tests can run compile and merge in one call. The parameter types
// have to match the definition, or the program does not link.
CompileStatus updateDictionaryDetailed(BaseDictCompiler&, bool);
}

namespace {

using velra_test::Rows;
const auto rows = velra_test::queryRows;
const auto count = velra_test::countRows;

// The installed counts in the header-only test are listed in this order.
const char* kTables[] = {"KanjiDict", "KanjiDictMeaning", "KanjiDictNanori", "KanjiDictOn", "KanjiDictKun"};

// The characters go in unescaped, so callers pass finished XML. An empty string gives a
// well-formed file with just the header.
std::string document(const std::string& characters) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE kanjidic2 [<!ELEMENT kanjidic2 ANY>]>\n"
         "<kanjidic2><header><file_version>4</file_version></header>\n" + characters + "</kanjidic2>\n";
}

// The ucs value is the literal's length in bytes, which makes the expected cp_value easy to work
// out: 一 takes three bytes in UTF-8 and gives 3, a quote with a backslash gives 2. The jis208 and
// nelson_c values are decoys; the compiler should store the ucs and classical ones.
std::string character(const std::string& literal, const std::string& misc, const std::string& readings = "") {
  return "<character><literal>" + literal + "</literal><codepoint><cp_value cp_type=\"jis208\">1-16-01</cp_value>"
         "<cp_value cp_type=\"ucs\">" + std::to_string(literal.size()) + "</cp_value></codepoint>"
         "<radical><rad_value rad_type=\"classical\">7</rad_value><rad_value rad_type=\"nelson_c\">1</rad_value></radical>"
         "<misc>" + misc + "</misc><reading_meaning>" + readings + "</reading_meaning></character>\n";
}

struct Served : velra_test::ServedSources {
  explicit Served(const std::string& xml) {
    env.setDictionary("KANJIDICT", {gzip("kanjidic2.xml.gz", xml)}, true, 0);
  }
};

TEST(KanjiDictCompiler, EdgeCasesOfTheWalk) {
  // The pinyin reading should leave no row in either reading table. A meaning with no m_lang and
  // one with an empty m_lang both count as eng. The quote and the backslash show that text reaches
  // the database unchanged.
  const std::string readings =
      "<rmgroup><reading r_type=\"pinyin\">yi1</reading><reading r_type=\"ja_on\">イチ</reading>"
      "<reading r_type=\"ja_kun\">ひと.つ</reading><meaning>one</meaning><meaning m_lang=\"\">uno</meaning>"
      "<meaning m_lang=\"fr\">un</meaning><meaning>it's \\ one</meaning></rmgroup><nanori>かず</nanori>";
  // Numbers may have white space around them and one sign: " 8 " gives 8, +12 gives 12 and -3
  // stays -3. Anything else becomes NULL, as with N2, 12a, +-1 and the empty freq. Of two stroke
  // counts the first is kept, so 10 and not 11.
  const std::string characters =
      character("一", "<grade> 8 </grade><stroke_count>10</stroke_count><stroke_count>11</stroke_count><jlpt>N2</jlpt>", readings) +
      character("二", "<grade>+12</grade><stroke_count>12a</stroke_count><freq></freq>", "<rmgroup><reading r_type=\"ja_on\">ニ</reading></rmgroup>") +
      character("'\\", "<grade>-3</grade><freq>\t7\n</freq><jlpt>+-1</jlpt>");
  Served served(document(characters));
  tinylog::Capture capture;
  auto compiler = KanjiDictCompilerPtr("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  const std::string& db = compiler->dbPath;
  const velra_test::QueryCase cases[] = {
      {"SELECT ID, literal, cp_value, rad_value, grade, stroke_count, freq, jlpt FROM KanjiDict ORDER BY ID",
       {{"1", "一", "3", "7", "8", "10", "NULL", "NULL"},
        {"2", "二", "3", "7", "12", "NULL", "NULL", "NULL"},
        {"3", "'\\", "2", "7", "-3", "NULL", "7", "NULL"}}},
      {"SELECT translation, m_lang, kanjiID FROM KanjiDictMeaning ORDER BY ID",
       {{"one", "eng", "1"}, {"uno", "eng", "1"}, {"un", "fr", "1"}, {"it's \\ one", "eng", "1"}}},
      {"SELECT read, kanjiID FROM KanjiDictOn ORDER BY ID", {{"イチ", "1"}, {"ニ", "2"}}},
      {"SELECT read, kanjiID FROM KanjiDictKun ORDER BY ID", {{"ひと.つ", "1"}}},
      {"SELECT read, kanjiID FROM KanjiDictNanori ORDER BY ID", {{"かず", "1"}}},
      {"SELECT typeof(grade), typeof(cp_value) FROM KanjiDict WHERE ID = 1", {{"integer", "text"}}},
  };
  velra_test::expectRows(db, cases);
  std::vector<std::string> progress;
  for (const auto& line : capture.texts())
    if (line.starts_with("Progress: ")) progress.push_back(line);
  // Percentages are cut, not rounded: two of three characters is 66.67 and is logged as 66.
  EXPECT_EQ(progress, (std::vector<std::string>{"Progress: 33%\n", "Progress: 66%\n", "Progress: 100%\n"}));
}

TEST(KanjiDictCompiler, CharacterWithoutMainRowKeepsNoReadings) {
  // The first character has no literal, so it gets no row in KanjiDict and its reading has nothing
  // to point to.
  const std::string characters =
      "<character><reading_meaning><rmgroup><reading r_type=\"ja_on\">ム</reading></rmgroup></reading_meaning></character>" +
      character("一", "", "<rmgroup><reading r_type=\"ja_on\">イチ</reading></rmgroup>");
  Served served(document(characters));
  auto compiler = KanjiDictCompilerPtr("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  // 一 still gets ID 1, so the skipped character uses up no number, and its reading ム is not
  // attached to the next kanji.
  EXPECT_EQ(rows(compiler->dbPath, "SELECT read, kanjiID FROM KanjiDictOn"), (Rows{{"イチ", "1"}}));
}

// A header-only file used to compile to empty tables with status 0, and the
// merge then replaced the installed kanji with nothing.
TEST(KanjiDictCompiler, OnlyAHeaderKeepsTheInstalledDictionary) {
  Served served(document(character("一", "<grade>1</grade>", "<rmgroup><reading r_type=\"ja_on\">イチ</reading>"
                                                            "<meaning>one</meaning></rmgroup><nanori>かず</nanori>")));
  const std::string main = Settings::getMainDatabasePath();
  {
    // The block ends the first compiler before the second update starts.
    auto first = KanjiDictCompilerPtr("");
    // This update puts real rows into the main database, so that there is something to lose.
    ASSERT_EQ(DictManagement::updateDictionaryDetailed(*first, true), Compiled);
  }
  std::vector<std::int64_t> installed;
  for (const char* table : kTables) installed.push_back(count(main, table));
  EXPECT_EQ(installed, (std::vector<std::int64_t>{1, 1, 1, 1, 0}));
  // The packed file is replaced under the same name, so the settings already point to the new
  // content.
  served.gzip("kanjidic2.xml.gz", document(""));
  tinylog::Capture capture;
  auto compiler = KanjiDictCompilerPtr("");
  EXPECT_EQ(DictManagement::updateDictionaryDetailed(*compiler, true), ParseFailed);
  EXPECT_TRUE(capture.contains("Nothing found in the KanjiDict XML\n"));
  // The first message reports the empty parse, this one the decision not to merge.
  EXPECT_TRUE(capture.contains("KANJIDICT compiled no rows; keeping the installed dictionary\n"));
  std::vector<std::int64_t> after;
  // The main database is counted, not the compiler's own file: the failed update must leave each
  // table as it was.
  for (const char* table : kTables) after.push_back(count(main, table));
  EXPECT_EQ(after, installed);
}

TEST(KanjiDictCompiler, Statuses) {
  // The served file is written during the test, so its date is close to now. A recorded date an
  // hour ahead makes the server's copy older, and a recorded 1000 makes it newer.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  struct Case {
    const char* name;
    bool enabled;
    std::int64_t lastUpdate;
    bool force;
    const char* path;  // served path
    CompileStatus expected;
  };
  const Case cases[] = {
      {"disabled", false, 0, false, "kanjidic2.xml.gz", Disabled},
      {"forced while disabled", false, 0, true, "kanjidic2.xml.gz", Compiled},
      {"server date not newer", true, now + 3600, false, "kanjidic2.xml.gz", UpToDate},
      {"no server date", true, now + 3600, false, "_nolm/kanjidic2.xml.gz", Compiled},
      {"newer on the server", true, 1000, false, "kanjidic2.xml.gz", Compiled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A character with no grade, strokes or readings is enough for Compiled; unlike in the JMdict
    // tests, those columns may stay empty.
    Served served(document(character("一", "")));
    // This replaces the settings made by the constructor, so that each case can choose its own
    // path, switch and date.
    served.env.setDictionary("KANJIDICT", {served.server.url(c.path)}, c.enabled, c.lastUpdate);
    auto compiler = KanjiDictCompilerPtr("");
    EXPECT_EQ(compiler->compile(c.force), c.expected);
  }
}

TEST(KanjiDictCompiler, NotConfiguredSecondCompileAndClosedPort) {
  {
    // Each block takes down its environment before the next one is set up.
    velra_test::CompilerEnv env;
    env.setDictionary("KANJIDICT", {}, true, 0);
    auto compiler = KanjiDictCompilerPtr("");
    EXPECT_EQ(compiler->compile(true), NotConfigured);
    EXPECT_EQ(compiler->corpus, nullptr);
  }
  {
    Served served(document(character("一", "")));
    auto compiler = KanjiDictCompilerPtr("");
    ASSERT_EQ(compiler->compile(true), Compiled);
    // The tables from the first run are still there, so the second stops at creating them.
    EXPECT_EQ(compiler->compile(true), TablesFailed);
  }
  velra_test::CompilerEnv env;
  DictDownload::setWaitStep([](int) {});
  // A date was recorded, the server is gone: no "up to date", the download fails.
  env.setDictionary("KANJIDICT", {velra_test::stoppedServerUrl("k.gz")}, true, 1000);
  auto compiler = KanjiDictCompilerPtr("");
  // Not forced, so the recorded date is taken into account, and the missing server still must not
  // pass for "up to date".
  EXPECT_EQ(compiler->compile(false), DownloadFailed);
}

TEST(KanjiDictCompiler, UnreadableDownloadsLeaveEveryTableEmpty) {
  struct Case {
    const char* name;
    bool gzip;
    std::string content;
    const char* logged;
  };
  const Case cases[] = {
      {"corrupt gzip", false, std::string("\x1f\x8b\x08\x00garbage", 12), "Could not extract file "},
      {"unreadable XML", true, "<kanjidic2><character><literal>一</literal>", "XML error: Failed to parse XML\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Served served(document(character("一", "")));
    // Either branch overwrites the good file that Served has just put there. The XML case is
    // packed properly, so it gets through extraction and fails in the parser.
    if (c.gzip) velra_test::writeGzip(served.site.file("kanjidic2.xml.gz"), c.content);
    else velra_test::writeFile(served.site.file("kanjidic2.xml.gz"), c.content);
    tinylog::Capture capture;
    auto compiler = KanjiDictCompilerPtr("");
    EXPECT_EQ(compiler->compile(true), ParseFailed);
    EXPECT_TRUE(capture.contains(c.logged));
    for (const char* table : kTables) EXPECT_EQ(count(compiler->dbPath, table), 0) << table;
  }
}

// A test compiler whose tables refuse one on reading.
class RefusingCompiler : public KanjiDictCompiler {
 public:
  using KanjiDictCompiler::KanjiDictCompiler;
  bool createTables() override {
    // The base class goes first, because the trigger needs the KanjiDictOn table to exist.
    if (!KanjiDictCompiler::createTables()) return false;
    // In SQLite, ABORT undoes the refused statement but keeps earlier ones in the same
    // transaction. Rows already written therefore vanish only if the compiler rolls them back
    // itself.
    corpus->database()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON KanjiDictOn WHEN NEW.read = 'ニ' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    return true;
  }
};

TEST(KanjiDictCompiler, RejectedRowFailsTheParse) {
  // The refused reading belongs to the second of three characters, so there are rows before it
  // that must go and a character after it that must not be stored.
  Served served(document(character("一", "", "<rmgroup><reading r_type=\"ja_on\">イチ</reading></rmgroup>") +
                         character("二", "", "<rmgroup><reading r_type=\"ja_on\">ニ</reading></rmgroup>") +
                         character("三", "")));
  tinylog::Capture capture;
  RefusingCompiler compiler(newDictionaryScratchFile());
  EXPECT_EQ(compiler.compile(true), ParseFailed);
  // The trigger's text arrives in the log together with the name of the step that failed.
  EXPECT_TRUE(capture.contains("Exception: refused at insertReadingRecord "));
  for (const char* table : kTables) EXPECT_EQ(count(compiler.dbPath, table), 0) << table;
  EXPECT_FALSE(served.unpackedLeft());
}

// Places each reference inside a meaning and expects the parse to fail with no meaning stored. The
// flag is passed on to the shared helper, which supplies the documents.
void expectHostileRefused(bool flip) {
  velra_test::expectHostileDocumentsRefused(
      flip, "kanjidic2",
      [](const std::string& ref) {
        return "<character><literal>一</literal><reading_meaning><rmgroup><meaning>" + ref +
               "</meaning></rmgroup></reading_meaning></character>";
      },
      [](const std::string& text) {
        Served served(text);
        tinylog::Capture capture;
        auto compiler = KanjiDictCompilerPtr("");
        EXPECT_EQ(compiler->compile(true), ParseFailed);
        EXPECT_EQ(count(compiler->dbPath, "KanjiDictMeaning"), 0);
        EXPECT_TRUE(capture.contains("XML error: Failed to parse XML\n"));
      });
}

TEST(KanjiDictCompiler, HostileDocumentsFailWithoutOpeningAnything) { expectHostileRefused(false); }
TEST(KanjiDictCompiler, HostileDocumentsIgnoreTheHostsParserDefaults) { expectHostileRefused(true); }

// Atomic, since libxml2 may call the hooks below from more than one thread. It counts blocks, not
// bytes.
std::atomic<long> liveBlocks{0};
void* countingMalloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block) ++liveBlocks;
  return block;
}
// realloc with a null block acts as malloc, so that counts as a new block. Resizing leaves the
// number alone, and so does a failure, because the old block then still exists.
void* countingRealloc(void* block, std::size_t size) {
  void* resized = std::realloc(block, size);
  if (resized && !block) ++liveBlocks;
  return resized;
}
void countingFree(void* block) {
  // Freeing null is allowed and releases nothing, so it must not lower the count.
  if (block) --liveBlocks;
  std::free(block);
}
char* countingStrdup(const char* text) {
  // strdup takes its memory from malloc, and the copy is later released through countingFree, so
  // it has to be counted here.
  char* copy = strdup(text);
  if (copy) ++liveBlocks;
  return copy;
}

// Debian's whole KANJIDIC2: counts as an independent reading of the file
// gives them, the rows of the slice characters as the slice loader writes
// them, and no libxml2 block left once compile returns.
TEST(KanjiDictCompiler, DebiansFileEndToEnd) {
  velra_test::CompilerEnv env;
  velra_test::TempDir site;
  std::filesystem::copy_file(velra_test::kanjidic2Path(), site.file("kanjidic2.xml.gz"));
  velra_test::LocalHttpServer server(site.path().string());
  env.setDictionary("KANJIDICT", {server.url("kanjidic2.xml.gz")}, true, 0);

  const std::string counted = site.file("counts.txt");
  // Prints characters, on, kun, nanori, all meanings and English meanings, in that order. A
  // missing or empty m_lang counts as English, the same rule the compiler follows.
  const std::string command =
      "python3 -c \"import gzip, xml.etree.ElementTree as E; r=E.parse(gzip.open('" + velra_test::kanjidic2Path() +
      "')).getroot(); c=r.findall('character'); rd=[x for k in c for x in k.iter('reading')]; "
      "m=[x for k in c for x in k.iter('meaning')]; print(len(c), sum(x.get('r_type')=='ja_on' for x in rd), "
      "sum(x.get('r_type')=='ja_kun' for x in rd), sum(1 for k in c for x in k.iter('nanori')), len(m), "
      "sum((x.get('m_lang') or 'eng')=='eng' for x in m))\" > '" + counted + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The hooks go in before the warm-up parse, so the blocks it leaves behind are part of the
  // starting count.
  ASSERT_EQ(xmlMemSetup(countingFree, countingMalloc, countingRealloc, countingStrdup), 0);
  // libxml2's one-time state (encodings, the thread's globals) is made once, by a first parse.
  velra_test::writeFile(site.file("warm.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kanjidic2/>");
  ASSERT_NE(ConfinedXml::readFile(site.file("warm.xml"), XML_PARSE_NONET), nullptr);
  const long before = liveBlocks.load();
  auto compiler = KanjiDictCompilerPtr("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  // A lower count is accepted, because a block allocated before the hooks were set still subtracts
  // one when it is freed.
  EXPECT_LE(liveBlocks.load(), before);

  const std::string& db = compiler->dbPath;
  std::string expected = velra_test::readFile(counted);
  expected.pop_back();
  // Expected order: characters, on, kun, nanori, meanings, English meanings.
  const std::string english = rows(db, "SELECT COUNT(*) FROM KanjiDictMeaning WHERE m_lang = 'eng'")[0][0];
  const std::string reordered = std::to_string(count(db, "KanjiDict")) + " " + std::to_string(count(db, "KanjiDictOn")) +
                                " " + std::to_string(count(db, "KanjiDictKun")) + " " +
                                std::to_string(count(db, "KanjiDictNanori")) + " " +
                                std::to_string(count(db, "KanjiDictMeaning")) + " " + english;
  EXPECT_EQ(reordered, expected);
  // A fixed number for this particular data file; another edition of KANJIDIC2 would need a new
  // one.
  EXPECT_EQ(count(db, "KanjiDict"), 13108);
  // Looks for readings and meanings whose kanjiID has no character row; there should be none in
  // the four tables.
  for (const char* table : {"KanjiDictMeaning", "KanjiDictNanori", "KanjiDictOn", "KanjiDictKun"})
    EXPECT_EQ(rows(db, std::string("SELECT COUNT(*) FROM ") + table +
                           " WHERE kanjiID NOT IN (SELECT ID FROM KanjiDict)")[0][0], "0") << table;

  // The slice loader on fresh tables writes the same rows for its characters.
  velra_test::TempDir other;
  const std::string slicePath = velra_test::makeKanjiCorpus(other.path().string());
  // Rows are matched by literal and the IDs are left out, since a character's number in the whole
  // file differs from its number in the slice. Readings and meanings are folded into one string
  // per kanji, so one row per side is enough to compare.
  const std::string by = "SELECT k.literal, k.cp_value, k.rad_value, k.grade, k.stroke_count, k.freq, k.jlpt, "
                         "(SELECT group_concat(read, '|') FROM KanjiDictOn o WHERE o.kanjiID = k.ID), "
                         "(SELECT group_concat(read, '|') FROM KanjiDictKun o WHERE o.kanjiID = k.ID), "
                         "(SELECT group_concat(translation || m_lang, '|') FROM KanjiDictMeaning o WHERE o.kanjiID = k.ID) "
                         "FROM KanjiDict k WHERE k.literal = ?";
  for (const auto& literal : velra_test::kanjidic2Slice()) {
    SCOPED_TRACE(literal);
    SQLite::Database a(db, SQLite::OPEN_READONLY), b(slicePath, SQLite::OPEN_READONLY);
    SQLite::Statement qa(a, by), qb(b, by);
    qa.bind(1, literal);
    qb.bind(1, literal);
    // Both files must have the character; reading columns makes no sense without a row.
    ASSERT_TRUE(qa.executeStep());
    ASSERT_TRUE(qb.executeStep());
    // Ten columns: seven from KanjiDict and three joined lists.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(qa.getColumn(i).getString(), qb.getColumn(i).getString()) << i;
  }
}

}  // namespace
