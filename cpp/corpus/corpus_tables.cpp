/*
 * Holds the corpus schema as data and derives the CREATE TABLE statements from it. Two registries,
 * one of table names and one of column names, are both keyed by Table, and createTableSql joins
 * them with the type rules for keys and integers. Column keys are enumeration values of the table
 * they belong to, so equal numbers in different tables stay distinct. A new table needs an entry
 * in both registries, and its names must follow the order of its enumeration.
 */
#include "corpus/corpus_tables.h"

#include <cstdint>
#include <initializer_list>
#include <set>

namespace {

// Keys a table's column names with its own enumeration, in order from ID.
template <typename E>
std::map<Column, std::string> columns(std::initializer_list<const char*> names) {
  // For JLPT the list ID, level, word gives the keys 0, 1 and 2. Nothing here checks the list
  // against the enumeration: a name left out in the middle shifts each later name to the wrong
  // key, and one left out at the end leaves its key without an entry.
  std::map<Column, std::string> out;
  std::uint32_t value = 0;
  for (const char* name : names) out.emplace(Column{static_cast<E>(value++)}, name);
  return out;
}

// The columns declared INTEGER; every other non-key column is TEXT.
const std::set<Column>& integerColumns() {
  // Built on the first call, so columnSqlType also works for objects that call it while the
  // library loads. The entries belong to one table each, not to a name: TatoebaID is INTEGER in
  // TatoebaIndices but TEXT in TatoebaTranscriptions, which is not listed.
  static const std::set<Column> kColumns = {
      KanjiDictColumn::jlpt,          KanjiDictColumn::freq,
      KanjiDictColumn::stroke_count,  KanjiDictColumn::grade,
      SenseElementColumn::sense_no,   GLOSSColumn::sense_no,
      MISCColumn::sense_no,           TatoebaIndicesColumn::good_example,
      TatoebaIndicesColumn::TatoebaID, JLPTColumn::level,
  };
  return kColumns;
}

}  // namespace

// Built ahead of the library's other load-time objects, which may read the
// registry while they are built.
#define VELRA_REGISTRY_INIT __attribute__((init_priority(200)))

// These are the names as they stand in the database file. Changing one makes the code look for a
// table that existing corpora do not have.
const std::map<Table, std::string> tableNameById VELRA_REGISTRY_INIT = {
    {Table::KanjiElement, "KanjiElement"},
    {Table::ReadElement, "ReadElement"},
    {Table::SenseElement, "SenseElement"},
    {Table::POS, "POS"},
    {Table::GLOSS, "GLOSS"},
    {Table::MISC, "MISC"},
    {Table::KanjiDict, "KanjiDict"},
    {Table::KanjiDictMeaning, "KanjiDictMeaning"},
    {Table::KanjiDictNanori, "KanjiDictNanori"},
    {Table::KanjiDictOn, "KanjiDictOn"},
    {Table::KanjiDictKun, "KanjiDictKun"},
    {Table::GlobalEvents, "GlobalEvents"},
    {Table::KanjiVG, "KanjiVG"},
    {Table::KanjiVG_group, "KanjiVG_group"},
    {Table::KanjiVG_stroke, "KanjiVG_stroke"},
    {Table::TatoebaJPNExamples, "TatoebaJPNExamples"},
    {Table::TatoebaRUSExamples, "TatoebaRUSExamples"},
    {Table::TatoebaENGExamples, "TatoebaENGExamples"},
    {Table::TatoebaTranscriptions, "TatoebaTranscriptions"},
    {Table::TatoebaJPNRUSLinks, "TatoebaJPNRUSLinks"},
    {Table::TatoebaJPNENGLinks, "TatoebaJPNENGLinks"},
    {Table::TatoebaIndices, "TatoebaIndices"},
    {Table::TatoebaAudio, "TatoebaAudio"},
    {Table::WordNetSynonyms, "WordNetSynonyms"},
    {Table::UniDic, "UniDic"},
    {Table::JLPT, "JLPT"},
};

// The position in a list is the column's number: in KanjiDict, freq is the sixth name and so has
// the value 5. Add a column at the same place in the enumeration and in the list. The inner map
// sorts by that number, so iterating over it gives the columns in the order written here.
const std::map<Table, std::map<Column, std::string>> tableColumnNames VELRA_REGISTRY_INIT = {
    {Table::KanjiElement, columns<KanjiElementColumn>({"ID", "entry_id", "keb", "ke_inf", "ke_pri"})},
    {Table::ReadElement,
     columns<ReadElementColumn>({"ID", "entry_id", "reb", "re_nokanji", "re_restr", "re_inf", "re_pri"})},
    {Table::SenseElement,
     columns<SenseElementColumn>({"ID", "entry_id", "stagk", "stagr", "xref", "ant", "field", "s_inf",
                                  "lsource", "ls_lang", "ls_wasei", "ls_type", "dial", "sense_no"})},
    {Table::POS, columns<POSColumn>({"ID", "entry_id", "pos"})},
    {Table::GLOSS,
     columns<GLOSSColumn>({"ID", "entry_id", "gloss", "g_lang", "g_gend", "g_type", "sense_no"})},
    {Table::MISC, columns<MISCColumn>({"ID", "entry_id", "misc", "sense_no"})},
    {Table::KanjiDict,
     columns<KanjiDictColumn>({"ID", "literal", "rad_value", "cp_value", "jlpt", "freq", "stroke_count",
                               "grade"})},
    {Table::KanjiDictMeaning,
     columns<KanjiDictMeaningColumn>({"ID", "translation", "m_lang", "kanjiID"})},
    {Table::KanjiDictNanori, columns<KanjiDictNanoriColumn>({"ID", "read", "kanjiID"})},
    {Table::KanjiDictOn, columns<KanjiDictOnColumn>({"ID", "read", "kanjiID"})},
    {Table::KanjiDictKun, columns<KanjiDictKunColumn>({"ID", "read", "kanjiID"})},
    {Table::GlobalEvents,
     columns<GlobalEventsColumn>({"ID", "eventType", "eventSource", "eventStartTime", "eventDesc",
                                  "eventResult", "eventProgress"})},
    {Table::KanjiVG, columns<KanjiVGColumn>({"ID", "KVG", "SVG"})},
    {Table::KanjiVG_group,
     columns<KanjiVGGroupColumn>({"ID", "groupID", "groupNUM", "bottom", "element", "jis", "kamae",
                                  "left", "nelson", "number", "nyo", "nyoc", "original", "part",
                                  "partial", "phon", "position", "radical", "radicalForm", "right",
                                  "tare", "tarec", "top", "tradForm", "tradit", "variant"})},
    {Table::KanjiVG_stroke, columns<KanjiVGStrokeColumn>({"ID", "strokeID", "type", "d"})},
    {Table::TatoebaJPNExamples, columns<TatoebaJPNExamplesColumn>({"ID", "example"})},
    {Table::TatoebaRUSExamples, columns<TatoebaRUSExamplesColumn>({"ID", "example"})},
    {Table::TatoebaENGExamples, columns<TatoebaENGExamplesColumn>({"ID", "example"})},
    {Table::TatoebaTranscriptions,
     columns<TatoebaTranscriptionsColumn>({"ID", "TatoebaID", "transcription"})},
    {Table::TatoebaJPNRUSLinks, columns<TatoebaJPNRUSLinksColumn>({"ID", "JPNID", "RUSID"})},
    {Table::TatoebaJPNENGLinks, columns<TatoebaJPNENGLinksColumn>({"ID", "JPNID", "ENGID"})},
    {Table::TatoebaIndices,
     columns<TatoebaIndicesColumn>({"ID", "plain_form", "reading", "sense", "as_written",
                                    "good_example", "TatoebaID"})},
    {Table::TatoebaAudio,
     columns<TatoebaAudioColumn>({"ID", "AudioID", "Author", "License", "AuthorLink"})},
    {Table::WordNetSynonyms,
     columns<WordNetSynonymsColumn>({"ID", "wordID", "wordLemma", "synonymID", "synonymLemma"})},
    {Table::UniDic,
     columns<UniDicColumn>({"ID", "surface", "left_id", "right_id", "cost", "POS1", "POS2", "POS3",
                            "POS4", "conjugation_type", "conjugation_form", "lemma_reading", "lemma",
                            "surface_form", "pronunciation_form", "surface_base",
                            "pronunciation_base", "language_type", "accent_type",
                            "accent_con_type", "accent_mod_type"})},
    {Table::JLPT, columns<JLPTColumn>({"ID", "level", "word"})},
};

// Works for every table because each list starts with ID, which columns() gives the value 0. The
// visit is needed because the value's enumeration type differs from table to table.
bool isPrimaryKeyColumn(const Column& column) {
  return std::visit([](auto value) { return static_cast<std::uint32_t>(value) == 0; }, column);
}

// Knows nothing of keys: an ID column is not in the set and would get TEXT, so createTableSql
// tests for the key first. A new numeric column stays TEXT until it is added to integerColumns().
std::string columnSqlType(const Column& column) {
  return integerColumns().count(column) ? "INTEGER" : "TEXT";
}

// JLPT gives "CREATE TABLE JLPT (ID INTEGER PRIMARY KEY AUTOINCREMENT, level INTEGER, word
// TEXT);". With ifNotExists an existing table keeps its old columns, as the statement then does
// nothing; without it, SQLite reports an error. Names go in unquoted, so a new one must be an
// identifier SQLite accepts bare.
std::string createTableSql(Table table, bool ifNotExists) {
  std::string sql = ifNotExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ";
  sql += tableNameById.at(table);
  sql += " (";
  bool first = true;
  // at() throws std::out_of_range for a table without an entry, here and for the name above.
  for (const auto& [column, name] : tableColumnNames.at(table)) {
    if (!first) sql += ", ";
    first = false;
    sql += name;
    sql += isPrimaryKeyColumn(column) ? " INTEGER PRIMARY KEY AUTOINCREMENT"
                                      : " " + columnSqlType(column);
  }
  sql += ");";
  return sql;
}

// Compares exactly, unlike SQLite, which ignores the case of table names: "jlpt" finds nothing
// here. The scan over the values is linear, as the map is keyed the other way round.
std::optional<Table> tableIdByName(std::string_view name) {
  for (const auto& [id, tableName] : tableNameById) {
    if (tableName == name) return id;
  }
  return std::nullopt;
}
