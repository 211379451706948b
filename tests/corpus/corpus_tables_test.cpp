/*
 * Checks the table registry against a written-out copy of the corpus schema, from ids and names
 * through column types to complete CREATE TABLE statements. Most tests compare the registry's maps
 * and generated text directly; one executes the statements in a real SQLite file to show that they
 * are accepted. The literal schema is kept independent of the registry, so a change to a table has
 * to be made in both places before the tests pass again.
 */
#include "corpus/corpus_tables.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

#include "support/temp_dir.h"

namespace {

// One expected statement; id is the numeric value of the Table enumerator and is cast back to
// Table when the test runs.
struct SchemaCase {
  std::uint32_t id;
  const char* sql;
};

// The corpus file format, statement by statement.
const SchemaCase kSchema[] = {
    {1, "CREATE TABLE KanjiElement (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, keb TEXT, ke_inf TEXT, ke_pri TEXT);"},
    {2, "CREATE TABLE ReadElement (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, reb TEXT, re_nokanji TEXT, re_restr TEXT, re_inf TEXT, re_pri TEXT);"},
    {3, "CREATE TABLE SenseElement (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, stagk TEXT, stagr TEXT, xref TEXT, ant TEXT, field TEXT, s_inf TEXT, lsource TEXT, ls_lang TEXT, ls_wasei TEXT, ls_type TEXT, dial TEXT, sense_no INTEGER);"},
    {4, "CREATE TABLE POS (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, pos TEXT);"},
    {5, "CREATE TABLE GLOSS (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, gloss TEXT, g_lang TEXT, g_gend TEXT, g_type TEXT, sense_no INTEGER);"},
    {6, "CREATE TABLE MISC (ID INTEGER PRIMARY KEY AUTOINCREMENT, entry_id TEXT, misc TEXT, sense_no INTEGER);"},
    {7, "CREATE TABLE KanjiDict (ID INTEGER PRIMARY KEY AUTOINCREMENT, literal TEXT, rad_value TEXT, cp_value TEXT, jlpt INTEGER, freq INTEGER, stroke_count INTEGER, grade INTEGER);"},
    {8, "CREATE TABLE KanjiDictMeaning (ID INTEGER PRIMARY KEY AUTOINCREMENT, translation TEXT, m_lang TEXT, kanjiID TEXT);"},
    {9, "CREATE TABLE KanjiDictNanori (ID INTEGER PRIMARY KEY AUTOINCREMENT, read TEXT, kanjiID TEXT);"},
    {10, "CREATE TABLE KanjiDictOn (ID INTEGER PRIMARY KEY AUTOINCREMENT, read TEXT, kanjiID TEXT);"},
    {11, "CREATE TABLE KanjiDictKun (ID INTEGER PRIMARY KEY AUTOINCREMENT, read TEXT, kanjiID TEXT);"},
    {12, "CREATE TABLE GlobalEvents (ID INTEGER PRIMARY KEY AUTOINCREMENT, eventType TEXT, eventSource TEXT, eventStartTime TEXT, eventDesc TEXT, eventResult TEXT, eventProgress TEXT);"},
    {13, "CREATE TABLE KanjiVG (ID INTEGER PRIMARY KEY AUTOINCREMENT, KVG TEXT, SVG TEXT);"},
    {14, "CREATE TABLE KanjiVG_group (ID INTEGER PRIMARY KEY AUTOINCREMENT, groupID TEXT, groupNUM TEXT, bottom TEXT, element TEXT, jis TEXT, kamae TEXT, left TEXT, nelson TEXT, number TEXT, nyo TEXT, nyoc TEXT, original TEXT, part TEXT, partial TEXT, phon TEXT, position TEXT, radical TEXT, radicalForm TEXT, right TEXT, tare TEXT, tarec TEXT, top TEXT, tradForm TEXT, tradit TEXT, variant TEXT);"},
    {15, "CREATE TABLE KanjiVG_stroke (ID INTEGER PRIMARY KEY AUTOINCREMENT, strokeID TEXT, type TEXT, d TEXT);"},
    {16, "CREATE TABLE TatoebaJPNExamples (ID INTEGER PRIMARY KEY AUTOINCREMENT, example TEXT);"},
    {17, "CREATE TABLE TatoebaRUSExamples (ID INTEGER PRIMARY KEY AUTOINCREMENT, example TEXT);"},
    {18, "CREATE TABLE TatoebaENGExamples (ID INTEGER PRIMARY KEY AUTOINCREMENT, example TEXT);"},
    {19, "CREATE TABLE TatoebaTranscriptions (ID INTEGER PRIMARY KEY AUTOINCREMENT, TatoebaID TEXT, transcription TEXT);"},
    {20, "CREATE TABLE TatoebaJPNRUSLinks (ID INTEGER PRIMARY KEY AUTOINCREMENT, JPNID TEXT, RUSID TEXT);"},
    {21, "CREATE TABLE TatoebaJPNENGLinks (ID INTEGER PRIMARY KEY AUTOINCREMENT, JPNID TEXT, ENGID TEXT);"},
    {22, "CREATE TABLE TatoebaIndices (ID INTEGER PRIMARY KEY AUTOINCREMENT, plain_form TEXT, reading TEXT, sense TEXT, as_written TEXT, good_example INTEGER, TatoebaID INTEGER);"},
    {23, "CREATE TABLE TatoebaAudio (ID INTEGER PRIMARY KEY AUTOINCREMENT, AudioID TEXT, Author TEXT, License TEXT, AuthorLink TEXT);"},
    {24, "CREATE TABLE WordNetSynonyms (ID INTEGER PRIMARY KEY AUTOINCREMENT, wordID TEXT, wordLemma TEXT, synonymID TEXT, synonymLemma TEXT);"},
    {25, "CREATE TABLE UniDic (ID INTEGER PRIMARY KEY AUTOINCREMENT, surface TEXT, left_id TEXT, right_id TEXT, cost TEXT, POS1 TEXT, POS2 TEXT, POS3 TEXT, POS4 TEXT, conjugation_type TEXT, conjugation_form TEXT, lemma_reading TEXT, lemma TEXT, surface_form TEXT, pronunciation_form TEXT, surface_base TEXT, pronunciation_base TEXT, language_type TEXT, accent_type TEXT, accent_con_type TEXT, accent_mod_type TEXT);"},
    {26, "CREATE TABLE JLPT (ID INTEGER PRIMARY KEY AUTOINCREMENT, level INTEGER, word TEXT);"},
};

TEST(CorpusTables, EveryTableBuildsItsStatement) {
  // The loop below visits only the ids listed in kSchema, so the sizes are checked first to catch
  // a table added to the registry alone. A new table needs a kSchema row, both counts here, the
  // count in the SQLite test and the upper bound in the out-of-range test.
  ASSERT_EQ(tableNameById.size(), 26u);
  ASSERT_EQ(tableColumnNames.size(), 26u);
  for (const auto& c : kSchema) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(createTableSql(static_cast<Table>(c.id), false), c.sql);
  }
}

// Column is a variant with one enum per alternative, so a column carries both its enum type and
// its value. The test holds each table to a single alternative whose values run 0, 1, 2 and so on
// in iteration order, which is the order the columns take in the file format.
TEST(CorpusTables, ColumnsOfATableShareItsAlternativeInOrder) {
  for (const auto& [table, cols] : tableColumnNames) {
    SCOPED_TRACE(tableNameById.at(table));
    std::uint32_t expected = 0;
    // Taken from the first column as the reference for the rest; it shows that the columns agree
    // with each other, not which table the alternative belongs to.
    const std::size_t alternative = cols.begin()->first.index();
    for (const auto& [column, name] : cols) {
      EXPECT_EQ(column.index(), alternative);
      // The generic lambda accepts whichever enum the variant holds. For JLPT the values are ID 0,
      // level 1 and word 2; a gap or a swapped pair makes expected disagree from that column on.
      EXPECT_EQ(std::visit([](auto v) { return static_cast<std::uint32_t>(v); }, column), expected++);
      EXPECT_EQ(isPrimaryKeyColumn(column), name == "ID");
    }
  }
}

// TatoebaID is the reason a lookup by name would not do: it is TEXT in TatoebaTranscriptions but
// INTEGER in TatoebaIndices. cost and cp_value sound numeric and are still TEXT, so a type can't
// be inferred from the wording either.
TEST(CorpusTables, ColumnTypesFollowTheColumnNotItsName) {
  struct Case {
    Column column;
    const char* type;
  };
  const Case cases[] = {
      {TatoebaTranscriptionsColumn::TatoebaID, "TEXT"},
      {TatoebaIndicesColumn::TatoebaID, "INTEGER"},
      {KanjiDictColumn::cp_value, "TEXT"},
      {KanjiDictColumn::grade, "INTEGER"},
      {GLOSSColumn::sense_no, "INTEGER"},
      {UniDicColumn::cost, "TEXT"},
      {JLPTColumn::level, "INTEGER"},
      {JLPTColumn::word, "TEXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(columnSqlType(c.column), c.type);
}

TEST(CorpusTables, IfNotExistsChangesOnlyTheOpening) {
  std::string plain = createTableSql(Table::GlobalEvents, false);
  std::string guarded = createTableSql(Table::GlobalEvents, true);
  EXPECT_EQ(guarded,
            "CREATE TABLE IF NOT EXISTS GlobalEvents (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "eventType TEXT, eventSource TEXT, eventStartTime TEXT, eventDesc TEXT, "
            "eventResult TEXT, eventProgress TEXT);");
  // "CREATE TABLE " is 13 characters long, so the guard goes in at offset 13, just before the
  // table name. insert changes plain in place, so it no longer holds the unguarded statement after
  // this line.
  EXPECT_EQ(guarded, plain.insert(std::string("CREATE TABLE ").size(), "IF NOT EXISTS "));
}

// Valid ids run from 1 to 26, and 0 and 27 are the nearest values on either side. One call is
// guarded and the other is not, so neither form may return a statement for an unknown table.
TEST(CorpusTables, IdsOutsideTheRegistryThrow) {
  EXPECT_THROW(createTableSql(static_cast<Table>(0), false), std::out_of_range);
  EXPECT_THROW(createTableSql(static_cast<Table>(27), true), std::out_of_range);
}

TEST(CorpusTables, StatementsRunInSqliteAndOnlyTheGuardedOneTwice) {
  velra_test::TempDir dir;
  // Declared after dir, so the database is closed before the temporary directory is destroyed.
  SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  for (const auto& [table, name] : tableNameById) db.exec(createTableSql(table, false));
  // JLPT already exists from the loop above. The plain statement therefore fails, while the
  // guarded one succeeds without doing anything, and the table count below stays the same.
  EXPECT_THROW(db.exec(createTableSql(Table::JLPT, false)), SQLite::Exception);
  EXPECT_NO_THROW(db.exec(createTableSql(Table::JLPT, true)));
  // SQLite creates sqlite_sequence by itself once a table uses AUTOINCREMENT. Leaving it out keeps
  // the count to the 26 registry tables.
  SQLite::Statement count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name != 'sqlite_sequence'");
  ASSERT_TRUE(count.executeStep());
  EXPECT_EQ(count.getColumn(0).getInt(), 26);
}

// Each registered name must map back to its own id, which also rules out two tables sharing a
// name. SQLite ignores case in table names, but this lookup does not: "GLOSS" is found and "gloss"
// is not.
TEST(CorpusTables, NamesLeadBackToIdsCaseSensitively) {
  for (const auto& [table, name] : tableNameById) EXPECT_EQ(tableIdByName(name), table);
  EXPECT_FALSE(tableIdByName("gloss"));
  // The index tests create this table by hand, and a standard index refers to it, yet it has no id
  // in the registry.
  EXPECT_FALSE(tableIdByName("KanjiVG_stroke_group"));
  EXPECT_FALSE(tableIdByName(""));
}

}  // namespace
