// The corpus schema version and its standard secondary indexes: what
// ensureIndexes creates, and what a re-index after dropIndex repeats.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "velra_export.h"

namespace Razudud {

// PRAGMA user_version of the current schema; a version above
// kCuratedCorpusVersionLimit marks a corpus made elsewhere, left untouched.
inline constexpr int kCorpusSchemaVersion = 2;
inline constexpr int kCuratedCorpusVersionLimit = 999;

struct IndexSpec {
  std::string_view name;
  std::string_view table;
  std::string_view columns;  // comma-and-blank separated
};

// Version 2, in the order they are created. idx_kanjivg_stroke_group_strokeId
// is on a table only ready-built corpora carry.
inline constexpr std::array<IndexSpec, 43> kStandardIndexes = {{
    {"idx_gloss_lang_gloss", "GLOSS", "g_lang, gloss"},
    {"idx_gloss_entry", "GLOSS", "entry_id, ID"},
    {"idx_readelement_entryid", "ReadElement", "entry_id"},
    {"idx_readelement_reb", "ReadElement", "reb"},
    {"idx_kanjielement_entryid", "KanjiElement", "entry_id"},
    {"idx_kanjielement_keb", "KanjiElement", "keb"},
    {"idx_sense_entry", "SenseElement", "entry_id"},
    {"idx_sense_field", "SenseElement", "field"},
    {"idx_sense_dial", "SenseElement", "dial"},
    {"idx_pos_entry", "POS", "entry_id"},
    {"idx_pos_pos", "POS", "pos"},
    {"idx_misc_entry", "MISC", "entry_id"},
    {"idx_kanjidict_literal", "KanjiDict", "literal"},
    {"idx_kanjidict_cp_value", "KanjiDict", "cp_value"},
    {"idx_kanjidict_jlpt", "KanjiDict", "jlpt"},
    {"idx_kanjidict_strokes", "KanjiDict", "stroke_count"},
    {"idx_kanjidict_grade", "KanjiDict", "grade"},
    {"idx_kanjidict_freq", "KanjiDict", "freq"},
    {"idx_kanjidictmeaning_kanjiId", "KanjiDictMeaning", "kanjiID"},
    {"idx_kanjidictnanori_kanjiId", "KanjiDictNanori", "kanjiID"},
    {"idx_kanjidicton_kanjiId", "KanjiDictOn", "kanjiID"},
    {"idx_kanjidictkun_kanjiId", "KanjiDictKun", "kanjiID"},
    {"idx_tatoeba_indices_plain", "TatoebaIndices", "plain_form"},
    {"idx_tatoeba_indices_reading", "TatoebaIndices", "reading"},
    {"idx_tatoeba_indices_as_written", "TatoebaIndices", "as_written"},
    {"idx_tatoeba_jpnenglinks_jpnid", "TatoebaJPNENGLinks", "JPNID"},
    {"idx_tatoeba_jpnenglinks_engid", "TatoebaJPNENGLinks", "ENGID"},
    {"idx_tatoeba_jpnruslinks_jpnid", "TatoebaJPNRUSLinks", "JPNID"},
    {"idx_tatoeba_jpnruslinks_rusid", "TatoebaJPNRUSLinks", "RUSID"},
    {"idx_tatoeba_transcriptions_id", "TatoebaTranscriptions", "TatoebaID"},
    {"idx_tatoeba_audio_audioid", "TatoebaAudio", "AudioID"},
    {"idx_tatoeba_jpnexamples_id", "TatoebaJPNExamples", "ID"},
    {"idx_tatoeba_engexamples_id", "TatoebaENGExamples", "ID"},
    {"idx_kanjivg_kvg", "KanjiVG", "KVG"},
    {"idx_kanjivg_group_groupId", "KanjiVG_group", "groupID"},
    {"idx_kanjivg_stroke_strokeId", "KanjiVG_stroke", "strokeID"},
    {"idx_kanjivg_stroke_group_strokeId", "KanjiVG_stroke_group", "strokeID"},
    {"idx_unidic_surface", "UniDic", "surface"},
    {"idx_unidic_lemma", "UniDic", "lemma"},
    {"idx_unidic_surface_form", "UniDic", "surface_form"},
    {"idx_jlpt_id", "JLPT", "ID"},
    {"idx_jlpt_level", "JLPT", "level"},
    {"idx_jlpt_word", "JLPT", "word"},
}};

// Created after the standard ones. The gloss search reads entry_id for every
// matching row; covering it in the index turns a prefix search over a
// thousand glosses from a table read per row into one index range.
inline constexpr std::array<IndexSpec, 1> kSearchIndexes = {{
    {"idx_gloss_lang_gloss_entry", "GLOSS", "g_lang, gloss, entry_id"},
}};

// Dropped when migrating from a version below 1.
inline constexpr std::array<std::string_view, 16> kIndexesBeforeVersion1 = {
    "idx_gloss_lang_gloss",         "idx_readelement_reb",
    "idx_kanjielement_keb",         "idx_sense_field",
    "idx_sense_dial",               "idx_pos_pos",
    "idx_kanjidict_literal",        "idx_kanjidict_cp_value",
    "idx_tatoeba_indices_plain",    "idx_tatoeba_indices_reading",
    "idx_tatoeba_indices_as_written", "idx_tatoeba_indices_sense",
    "idx_unidic_surface",           "idx_unidic_lemma",
    "idx_unidic_surface_form",      "idx_jlpt_word",
};

// Dropped by every migration (versions 1 and below).
inline constexpr std::array<std::string_view, 2> kIndexesBeforeVersion2 = {
    "idx_tatoeba_indices_sense",
    "idx_tatoeba_indices_good_example",
};

// "CREATE INDEX IF NOT EXISTS <name> ON <table>(<columns>);"
VELRA_API std::string createIndexSql(const IndexSpec& index);
// "DROP INDEX IF EXISTS <name>;"
VELRA_API std::string dropIndexSql(std::string_view name);

}  // namespace Razudud
