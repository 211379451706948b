// The corpus schema: every table's id, name and ordered columns, and the
// CREATE TABLE builder. The registry is the corpus file format; it is built
// while the library loads and is read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "velra_export.h"

enum class Table : std::uint32_t {
  KanjiElement = 1,
  ReadElement = 2,
  SenseElement = 3,
  POS = 4,
  GLOSS = 5,
  MISC = 6,
  KanjiDict = 7,
  KanjiDictMeaning = 8,
  KanjiDictNanori = 9,
  KanjiDictOn = 10,
  KanjiDictKun = 11,
  GlobalEvents = 12,
  KanjiVG = 13,
  KanjiVG_group = 14,
  KanjiVG_stroke = 15,
  TatoebaJPNExamples = 16,
  TatoebaRUSExamples = 17,
  TatoebaENGExamples = 18,
  TatoebaTranscriptions = 19,
  TatoebaJPNRUSLinks = 20,
  TatoebaJPNENGLinks = 21,
  TatoebaIndices = 22,
  TatoebaAudio = 23,
  WordNetSynonyms = 24,
  UniDic = 25,
  JLPT = 26,
};

// One enumeration per table, its columns in order; 0 is always ID, the key.
enum class KanjiElementColumn : std::uint32_t { ID, entry_id, keb, ke_inf, ke_pri };
enum class ReadElementColumn : std::uint32_t { ID, entry_id, reb, re_nokanji, re_restr, re_inf, re_pri };
enum class SenseElementColumn : std::uint32_t {
  ID, entry_id, stagk, stagr, xref, ant, field, s_inf, lsource, ls_lang, ls_wasei, ls_type, dial, sense_no
};
enum class POSColumn : std::uint32_t { ID, entry_id, pos };
enum class GLOSSColumn : std::uint32_t { ID, entry_id, gloss, g_lang, g_gend, g_type, sense_no };
enum class MISCColumn : std::uint32_t { ID, entry_id, misc, sense_no };
enum class KanjiDictColumn : std::uint32_t {
  ID, literal, rad_value, cp_value, jlpt, freq, stroke_count, grade
};
enum class KanjiDictMeaningColumn : std::uint32_t { ID, translation, m_lang, kanjiID };
enum class KanjiDictNanoriColumn : std::uint32_t { ID, read, kanjiID };
enum class KanjiDictOnColumn : std::uint32_t { ID, read, kanjiID };
enum class KanjiDictKunColumn : std::uint32_t { ID, read, kanjiID };
enum class GlobalEventsColumn : std::uint32_t {
  ID, eventType, eventSource, eventStartTime, eventDesc, eventResult, eventProgress
};
enum class KanjiVGColumn : std::uint32_t { ID, KVG, SVG };
enum class KanjiVGGroupColumn : std::uint32_t {
  ID, groupID, groupNUM, bottom, element, jis, kamae, left, nelson, number, nyo, nyoc, original,
  part, partial, phon, position, radical, radicalForm, right, tare, tarec, top, tradForm, tradit,
  variant
};
enum class KanjiVGStrokeColumn : std::uint32_t { ID, strokeID, type, d };
enum class TatoebaJPNExamplesColumn : std::uint32_t { ID, example };
enum class TatoebaRUSExamplesColumn : std::uint32_t { ID, example };
enum class TatoebaENGExamplesColumn : std::uint32_t { ID, example };
enum class TatoebaTranscriptionsColumn : std::uint32_t { ID, TatoebaID, transcription };
enum class TatoebaJPNRUSLinksColumn : std::uint32_t { ID, JPNID, RUSID };
enum class TatoebaJPNENGLinksColumn : std::uint32_t { ID, JPNID, ENGID };
enum class TatoebaIndicesColumn : std::uint32_t {
  ID, plain_form, reading, sense, as_written, good_example, TatoebaID
};
enum class TatoebaAudioColumn : std::uint32_t { ID, AudioID, Author, License, AuthorLink };
enum class WordNetSynonymsColumn : std::uint32_t { ID, wordID, wordLemma, synonymID, synonymLemma };
enum class UniDicColumn : std::uint32_t {
  ID, surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, conjugation_type,
  conjugation_form, lemma_reading, lemma, surface_form, pronunciation_form, surface_base,
  pronunciation_base, language_type, accent_type, accent_con_type, accent_mod_type
};
enum class JLPTColumn : std::uint32_t { ID, level, word };

// Any table's column. Columns of one table share one alternative, so they
// sort in column order.
using Column = std::variant<
    UniDicColumn, KanjiElementColumn, KanjiDictColumn, KanjiDictMeaningColumn,
    KanjiDictNanoriColumn, KanjiDictOnColumn, SenseElementColumn, KanjiDictKunColumn,
    GlobalEventsColumn, KanjiVGColumn, KanjiVGGroupColumn, KanjiVGStrokeColumn,
    TatoebaJPNExamplesColumn, TatoebaRUSExamplesColumn, TatoebaENGExamplesColumn,
    TatoebaTranscriptionsColumn, TatoebaJPNRUSLinksColumn, TatoebaJPNENGLinksColumn,
    TatoebaIndicesColumn, JLPTColumn, WordNetSynonymsColumn, ReadElementColumn, POSColumn,
    GLOSSColumn, MISCColumn, TatoebaAudioColumn>;

// The 26 table names by id.
VELRA_API extern const std::map<Table, std::string> tableNameById;
// Each table's columns, keyed by that table's own alternative of Column.
VELRA_API extern const std::map<Table, std::map<Column, std::string>> tableColumnNames;

VELRA_API bool isPrimaryKeyColumn(const Column& column);
VELRA_API std::string columnSqlType(const Column& column);

// "CREATE TABLE [IF NOT EXISTS] <name> (ID INTEGER PRIMARY KEY AUTOINCREMENT, ...);".
// Throws std::out_of_range for an id outside 1 to 26.
VELRA_API std::string createTableSql(Table table, bool ifNotExists);

// The registry id of a table name (case-sensitive); none for other names.
VELRA_API std::optional<Table> tableIdByName(std::string_view name);
