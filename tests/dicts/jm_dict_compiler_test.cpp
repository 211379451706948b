/*
 * Compiles JMdict documents served over local HTTP and checks the SQLite rows that come out.
 * Served offers a gzipped document as the JMDICT source, a compiler loads it into its own
 * database, and the query helpers read that file, or the main database after
 * updateDictionaryDetailed. Other tests force a failed load, by an empty document, a refusing
 * trigger or hostile XML, and expect ParseFailed with the tables unchanged or empty. The last test
 * compares this compiler with the streaming JmdictCompilerV2 on shortened real files.
 */
#include "dicts/jm_dict_compiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/corpus_access_point.h"

#include "dicts/jm_dict_compiler_v2.h"
#include "settings/paths.h"
#include "support/compiled_rows.h"
#include "support/data_file.h"
#include "support/hostile_xml.h"
#include "support/jmdict_fixture.h"
#include "tinylog/tinylog.h"

namespace DictManagement {
// Declared by hand, so the name and parameter types must match the definition, or the tests fail
// to link.
CompileStatus updateDictionaryDetailed(BaseDictCompiler&, bool);
}

namespace {

using velra_test::jmdictDocument;
using velra_test::kJmdictEntries;
using velra_test::Rows;
const auto rows = velra_test::queryRows;
const auto count = velra_test::countRows;

// The order matters: index 4 must stay GLOSS, because a test below reads installed[4] as the gloss
// count.
const char* kTables[] = {"KanjiElement", "ReadElement", "SenseElement", "POS", "GLOSS", "MISC"};

// Beside the common fixture: two field elements, an apostrophe and a
// backslash, a sense without texts, and a language from the enclosing sense.
const char* kMoreEntries =
    "<entry><ent_seq>2000002</ent_seq><k_ele><keb>it's \\ here</keb></k_ele>"
    "<sense><field>&ling;</field><field>second</field><gloss>o'clock \\</gloss></sense>"
    "<sense></sense><sense xml:lang=\"ger\"><gloss>Sprache</gloss></sense></entry>\n";

// The inherited server and settings end with this object, so it must outlive the compile that
// downloads from it.
struct Served : velra_test::ServedSources {
  explicit Served(const std::string& xml) { env.setDictionary("JMDICT", {gzip("JMdict.gz", xml)}, true, 0); }
};

TEST(JmdictCompiler, EdgeCasesOfTheWalk) {
  Served served(jmdictDocument(std::string(kJmdictEntries) + kMoreEntries));
  auto compiler = JmdictCompilerPtr("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  const std::string& db = compiler->dbPath;
  // Cells written as NULL differ from empty strings: a gloss without a gender has empty text in
  // g_gend, while an absent xref is NULL. The gloss Sprache takes ger from its sense; o'clock,
  // with no language on either, gets eng.
  const velra_test::QueryCase cases[] = {
      // Two ke_pri share the column, a line feed between them (only the
      // first was kept once). The entry without ent_seq takes the id before it.
      {"SELECT entry_id, keb, ke_inf, ke_pri FROM KanjiElement ORDER BY ID",
       {{"1595910", "明白", "ateji (phonetic) reading", "news1\nichi1"},
        {"1595910", "無番", "NULL", "NULL"},
        {"2000002", "it's \\ here", "NULL", "NULL"}}},
      {"SELECT entry_id, reb, re_nokanji, re_pri FROM ReadElement ORDER BY ID",
       {{"1595910", "めいはく", "NULL", "news1"}, {"1595910", "むばん", "NULL", "NULL"}, {"2000001", "かな", "NULL", "NULL"}}},
      // Later values replace; no ant, ls_type, ls_wasei or sense_no; a sense
      // without texts has no row.
      {"SELECT entry_id, xref, field, lsource, ls_lang, ls_wasei, ls_type, dial, sense_no FROM SenseElement ORDER BY ID",
       {{"1595910", "明らか", "linguistics", "clear", "eng", "NULL", "NULL", "NULL", "NULL"},
        {"1595910", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "Kansai-ben", "NULL"},
        {"2000002", "NULL", "second", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}},
      {"SELECT entry_id, gloss, g_lang, g_gend, g_type, sense_no FROM GLOSS ORDER BY ID",
       {{"1595910", "obvious", "eng", "", "", "NULL"},
        {"1595910", "deutlich", "ger", "m", "", "NULL"},
        {"1595910", "clearly & plainly", "eng", "", "expl", "NULL"},
        {"1595910", "", "eng", "", "", "NULL"},
        {"1595910", "no number", "eng", "", "", "NULL"},
        {"2000001", "kana", "eng", "", "", "NULL"},
        {"2000002", "o'clock \\", "eng", "", "", "NULL"},
        {"2000002", "Sprache", "ger", "", "", "NULL"}}},
      {"SELECT entry_id, pos FROM POS ORDER BY ID",
       {{"1595910", "adjectival nouns or quasi-adjectives (keiyodoshi)"},
        {"1595910", "noun (common) (futsuumeishi)"},
        {"1595910", "noun (common) (futsuumeishi)"},
        {"2000001", "noun (common) (futsuumeishi)transitive verb"}}},
      {"SELECT entry_id, misc, sense_no FROM MISC ORDER BY ID",
       {{"1595910", "word usually written using kana alone", "NULL"},
        {"1595910", "x word usually written using kana alone y", "NULL"},
        {"1595910", "word usually written using kana alone", "NULL"}}},
  };
  velra_test::expectRows(db, cases);
}

// A document without entries used to compile with status 0 and merge empty
// tables over the installed JMdict.
TEST(JmdictCompiler, DocumentWithoutEntriesKeepsTheInstalledDictionary) {
  Served served(jmdictDocument(kJmdictEntries));
  const std::string main = Settings::getMainDatabasePath();
  {
    auto first = JmdictCompilerPtr("");
    ASSERT_EQ(DictManagement::updateDictionaryDetailed(*first, true), Compiled);
  }
  std::vector<std::int64_t> installed;
  for (const char* table : kTables) installed.push_back(count(main, table));
  // Guards the final comparison, which would also hold if the first load had stored nothing.
  EXPECT_GT(installed[4], 0);
  // Overwrites the same served file, so the registered address now yields a document without
  // entries.
  served.gzip("JMdict.gz", jmdictDocument(""));
  auto compiler = JmdictCompilerPtr("");
  EXPECT_EQ(DictManagement::updateDictionaryDetailed(*compiler, true), ParseFailed);
  std::vector<std::int64_t> after;
  for (const char* table : kTables) after.push_back(count(main, table));
  EXPECT_EQ(after, installed);
}

// A test compiler whose GLOSS table refuses one row.
class RefusingCompiler : public JmdictCompiler {
 public:
  using JmdictCompiler::JmdictCompiler;
  bool createTables() override {
    // The base call comes first because the trigger needs the GLOSS table to exist.
    if (!JmdictCompiler::createTables()) return false;
    // SQLite aborts the insert of the gloss kana with the message refused, which is the text the
    // log check looks for.
    corpus->database()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON GLOSS WHEN NEW.gloss = 'kana' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    return true;
  }
};

TEST(JmdictCompiler, RejectedGlossFailsTheLoad) {
  Served served(jmdictDocument(kJmdictEntries));
  tinylog::Capture capture;
  RefusingCompiler compiler(newDictionaryScratchFile());
  EXPECT_EQ(compiler.compile(true), ParseFailed);
  EXPECT_TRUE(capture.contains("Exception: refused at insertMappedValues "));
  // The five glosses of entry 1595910 come before kana, so zero rows means that rows ahead of the
  // refused one do not survive either.
  for (const char* table : kTables) EXPECT_EQ(count(compiler.dbPath, table), 0) << table;
}

// Gives the shared helper two callbacks: one wraps a reference in an otherwise ordinary entry, the
// other compiles the finished document and checks the refusal. The expectations are the same for
// both values of flip.
void expectHostileRefused(bool flip) {
  velra_test::expectHostileDocumentsRefused(
      flip, "JMdict",
      [](const std::string& ref) {
        return "<entry><ent_seq>1</ent_seq><k_ele><keb>a</keb></k_ele><sense><pos>" + ref + "</pos><gloss>" + ref +
               "</gloss></sense></entry>";
      },
      [](const std::string& text) {
        Served served(text);
        tinylog::Capture capture;
        auto compiler = JmdictCompilerPtr("");
        EXPECT_EQ(compiler->compile(true), ParseFailed);
        EXPECT_EQ(count(compiler->dbPath, "POS"), 0);
        EXPECT_TRUE(capture.contains("XML error: Failed to parse XML\n\n"));
      });
}

TEST(JmdictCompiler, HostileDocumentsFailWithoutOpeningAnything) { expectHostileRefused(false); }
TEST(JmdictCompiler, HostileDocumentsIgnoreTheHostsParserDefaults) { expectHostileRefused(true); }

// The header and first entries of the real files (the EDICT-made one and
// the genuine excerpt, whose written forms repeat ke_pri): both JMdict
// compilers give the same texts per entry id.
TEST(JmdictCompilerRealData, SameTextsAsTheStreamingCompiler) {
  struct Case {
    const char* file;
    int entries;
  };
  const Case cases[] = {{"jmdict/JMdict.gz", 20000}, {"jmdict/real/JMdict.2025-11-29.excerpt.xml.gz", 9930}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A missing file leaves the whole test body, not just this round, so without the first file
    // the second is not compared either.
    VELRA_REQUIRE_DATA_FILE(jmdict, c.file);
    velra_test::ServedSources served;
    const std::string slice = served.site.file("JMdict.gz");
    // Copies the start of the file up to the given number of entries and closes the root element
    // again. index returns where a closing entry tag begins and 8 is that tag's length, so end
    // lands just behind it and the next search starts there. The line feeds around the loop are
    // real ones, as Python does not take a for after a semicolon. With too few entries index
    // raises, python3 exits with an error and the assertion below fails.
    const std::string command =
        "python3 -c \"import gzip; t=gzip.open('" + jmdict.string() + "').read(); "
        "end=0\nfor _ in range(" + std::to_string(c.entries) + "): end=t.index(b'</entry>', end)+8\n"
        "gzip.open('" + slice + "','wb').write(t[:end]+b'\\n</JMdict>\\n')\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    served.env.setDictionary("JMDICT", {served.server.url("JMdict.gz")}, true, 0);
    auto whole = JmdictCompilerPtr("");
    ASSERT_EQ(whole->compile(true), Compiled);
    auto streaming = JmdictCompilerV2::Create("");
    ASSERT_EQ(streaming->compile(true), Compiled);
    // Sorted by id and text instead of by row ID, so the two compilers may store the rows of an
    // entry in different orders.
    const char* queries[] = {
        "SELECT entry_id, keb, ke_inf, ke_pri FROM KanjiElement ORDER BY entry_id, keb",
        "SELECT entry_id, reb, re_restr, re_inf, re_pri FROM ReadElement ORDER BY entry_id, reb",
        "SELECT entry_id, pos FROM POS ORDER BY entry_id, pos",
        "SELECT entry_id, misc FROM MISC ORDER BY entry_id, misc",
        "SELECT entry_id, gloss FROM GLOSS ORDER BY entry_id, gloss",
    };
    for (const char* sql : queries) {
      SCOPED_TRACE(sql);
      const Rows expected = rows(streaming->dbPath, sql);
      // Two empty results would be equal as well, so a minimum size is required first.
      EXPECT_GT(expected.size(), 1000u);
      EXPECT_EQ(rows(whole->dbPath, sql), expected);
    }
  }
}

}  // namespace
