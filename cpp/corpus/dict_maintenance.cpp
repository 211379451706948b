// Maintenance of the main corpus between updates: the re-index after merges,
// the removal of every dictionary, and the UniDic accent question.
#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "corpus/sort_on_files.h"
#include "corpus/step_notes.h"
#include "dicts/dict_mgmt.h"
#include "dicts/unidic_compiler.h"
#include "metrics/metrics.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"
#include "tokenizer/tokenizer_factory.h"
#include "update/scratch.h"

namespace DictManagement {

namespace {

// What the re-index creates for each registry table, in order.
const std::map<Table, std::vector<const char*>>& indexCatalogue() {
  // Built once, on the first call. IF NOT EXISTS compares names alone, so a changed column list
  // under an old name takes effect only when the old index is gone. The index on GLOSS(g_lang,
  // gloss) serves lookups by language, or by language and gloss together; SQLite does not normally
  // seek in it by gloss alone. A table id without an entry gets no index from the re-index.
  static const std::map<Table, std::vector<const char*>> catalogue = {
      {Table::KanjiElement,
       {"CREATE INDEX IF NOT EXISTS idx_kanjielement_entryid ON KanjiElement(entry_id);",
        "CREATE INDEX IF NOT EXISTS idx_kanjielement_keb ON KanjiElement(keb);"}},
      {Table::ReadElement,
       {"CREATE INDEX IF NOT EXISTS idx_readelement_entryid ON ReadElement(entry_id);",
        "CREATE INDEX IF NOT EXISTS idx_readelement_reb ON ReadElement(reb);"}},
      {Table::SenseElement,
       {"CREATE INDEX IF NOT EXISTS idx_sense_entry ON SenseElement(entry_id);",
        "CREATE INDEX IF NOT EXISTS idx_sense_field ON SenseElement(field);",
        "CREATE INDEX IF NOT EXISTS idx_sense_dial ON SenseElement(dial);"}},
      {Table::POS,
       {"CREATE INDEX IF NOT EXISTS idx_pos_entry ON POS(entry_id);",
        "CREATE INDEX IF NOT EXISTS idx_pos_pos ON POS(pos);"}},
      {Table::GLOSS,
       {"CREATE INDEX IF NOT EXISTS idx_gloss_lang_gloss ON GLOSS(g_lang, gloss);",
        "CREATE INDEX IF NOT EXISTS idx_gloss_entry ON GLOSS(entry_id);"}},
      {Table::MISC, {"CREATE INDEX IF NOT EXISTS idx_misc_entry ON MISC(entry_id);"}},
      {Table::KanjiDict,
       {"CREATE INDEX IF NOT EXISTS idx_kanjidict_literal ON KanjiDict(literal);",
        "CREATE INDEX IF NOT EXISTS idx_kanjidict_cp_value ON KanjiDict(cp_value);",
        "CREATE INDEX IF NOT EXISTS idx_kanjidict_jlpt ON KanjiDict(jlpt);",
        "CREATE INDEX IF NOT EXISTS idx_kanjidict_strokes ON KanjiDict(stroke_count);",
        "CREATE INDEX IF NOT EXISTS idx_kanjidict_grade ON KanjiDict(grade);",
        "CREATE INDEX IF NOT EXISTS idx_kanjidict_freq ON KanjiDict(freq);"}},
      {Table::KanjiDictMeaning,
       {"CREATE INDEX IF NOT EXISTS idx_kanjidictmeaning_kanjiId ON KanjiDictMeaning(kanjiID);"}},
      {Table::KanjiDictNanori,
       {"CREATE INDEX IF NOT EXISTS idx_kanjidictnanori_kanjiId ON KanjiDictNanori(kanjiID);"}},
      {Table::KanjiDictOn, {"CREATE INDEX IF NOT EXISTS idx_kanjidicton_kanjiId ON KanjiDictOn(kanjiID);"}},
      {Table::KanjiDictKun, {"CREATE INDEX IF NOT EXISTS idx_kanjidictkun_kanjiId ON KanjiDictKun(kanjiID);"}},
      {Table::KanjiVG, {"CREATE INDEX IF NOT EXISTS idx_kanjivg_id ON KanjiVG(ID);"}},
      {Table::KanjiVG_group, {"CREATE INDEX IF NOT EXISTS idx_kanjivg_group_groupId ON KanjiVG_group(groupID);"}},
      {Table::KanjiVG_stroke,
       {"CREATE INDEX IF NOT EXISTS idx_kanjivg_stroke_strokeId ON KanjiVG_stroke(strokeID);"}},
      {Table::TatoebaJPNExamples,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_jpnexamples_id ON TatoebaJPNExamples(ID);"}},
      {Table::TatoebaENGExamples,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_engexamples_id ON TatoebaENGExamples(ID);"}},
      {Table::TatoebaTranscriptions,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_transcriptions_id ON TatoebaTranscriptions(TatoebaID);"}},
      {Table::TatoebaJPNRUSLinks,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_jpnruslinks_jpnid ON TatoebaJPNRUSLinks(JPNID);",
        "CREATE INDEX IF NOT EXISTS idx_tatoeba_jpnruslinks_rusid ON TatoebaJPNRUSLinks(RUSID);"}},
      {Table::TatoebaJPNENGLinks,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_jpnenglinks_jpnid ON TatoebaJPNENGLinks(JPNID);",
        "CREATE INDEX IF NOT EXISTS idx_tatoeba_jpnenglinks_engid ON TatoebaJPNENGLinks(ENGID);"}},
      {Table::TatoebaIndices,
       {"CREATE INDEX IF NOT EXISTS idx_tatoeba_indices_plain ON TatoebaIndices(plain_form);",
        "CREATE INDEX IF NOT EXISTS idx_tatoeba_indices_reading ON TatoebaIndices(reading);",
        "CREATE INDEX IF NOT EXISTS idx_tatoeba_indices_as_written ON TatoebaIndices(as_written);"}},
      {Table::TatoebaAudio, {"CREATE INDEX IF NOT EXISTS idx_tatoeba_audio_audioid ON TatoebaAudio(AudioID);"}},
      {Table::WordNetSynonyms,
       {"CREATE INDEX IF NOT EXISTS idx_wordnet_wordlemma ON WordNetSynonyms(wordLemma);",
        "CREATE INDEX IF NOT EXISTS idx_wordnet_synonymlemma ON WordNetSynonyms(synonymLemma);",
        "CREATE INDEX IF NOT EXISTS idx_wordnet_wordid ON WordNetSynonyms(wordID);",
        "CREATE INDEX IF NOT EXISTS idx_wordnet_synonymid ON WordNetSynonyms(synonymID);"}},
      {Table::UniDic,
       {"CREATE INDEX IF NOT EXISTS idx_unidic_surface ON UniDic(surface);",
        "CREATE INDEX IF NOT EXISTS idx_unidic_lemma ON UniDic(lemma);",
        "CREATE INDEX IF NOT EXISTS idx_unidic_surface_form ON UniDic(surface_form);"}},
      {Table::JLPT,
       {"CREATE INDEX IF NOT EXISTS idx_jlpt_level ON JLPT(level);",
        "CREATE INDEX IF NOT EXISTS idx_jlpt_word ON JLPT(word);"}},
  };
  return catalogue;
}

// Goes from the name to the table id by a scan of tableNameById, then from the id to its
// statements. The match is exact. Null means the table is not registered or has no indexes listed;
// otherwise the pointer refers to the static catalogue and stays valid.
const std::vector<const char*>* catalogueFor(const std::string& tableName) {
  for (const auto& [id, name] : tableNameById) {
    if (name != tableName) continue;
    const auto it = indexCatalogue().find(id);
    return it == indexCatalogue().end() ? nullptr : &it->second;
  }
  return nullptr;
}

// One page in this many free makes the re-index compact the file.
constexpr std::int64_t kFreeShareWorthVacuuming = 64;

// Collects the names before returning, so no read of sqlite_master is still open when the caller
// creates indexes. The list includes sqlite_sequence, the table SQLite keeps for AUTOINCREMENT and
// does not let anyone drop, so both callers pass over it.
std::vector<std::string> tableNames(SQLite::Database& db) {
  std::vector<std::string> names;
  SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type='table'");
  while (query.executeStep()) names.push_back(query.getColumn(0).getString());
  return names;
}

// A rewrite of the whole file gives back only its free pages, and the new
// indexes reuse those of the dropped ones: after a first build there are
// next to none, and rewriting hundreds of megabytes would gain nothing.
bool worthVacuuming(SQLite::Database& db) {
  const std::int64_t pages = db.execAndGet("PRAGMA page_count;").getInt64();
  const std::int64_t free = db.execAndGet("PRAGMA freelist_count;").getInt64();
  // With 64000 pages, 1000 free ones give 64000 and the file is compacted, while 999 give 63936
  // and it is not. The test for free > 0 keeps a database of zero pages from qualifying.
  return free > 0 && free * kFreeShareWorthVacuuming >= pages;
}


}  // namespace

// Drops the indexes, builds the catalogue's anew, compacts the file if that pays, then checkpoints
// the log. An SQLite error ends the work at that point and is noted as the step's reason; indexes
// built before it stay.
bool reindexDatabases() {
  VELRA_TIMED_AS("DictManagement::reindexDatabases");
  VLOG_DEBUG("Starting dictionary reindex\n");
  const auto start = std::chrono::steady_clock::now();
  try {
    auto corpus = std::make_shared<Razudud::CorpusAccessPoint>("");
    const auto db = corpus->database();
    // Thrown as an SQLite exception so that the handler below treats a failed open like any other
    // database error.
    if (!db) throw SQLite::Exception("the main corpus could not be opened");
    // Comes before the builds because an index still in place would turn its CREATE INDEX IF NOT
    // EXISTS into a no-op.
    corpus->dropIndex();
    // Lives until the end of the try block, so it spans the index builds, the VACUUM and the
    // checkpoint.
    const Razudud::SortOnFiles sorting(*db);
    for (const auto& name : tableNames(*db)) {
      if (name == "sqlite_sequence") continue;
      if (const auto* statements = catalogueFor(name))
        for (const char* statement : *statements) SQLite::Statement(*db, statement).exec();
    }
    // Asked after the builds, when the new indexes have already taken pages from the free list.
    // SQLite refuses VACUUM inside a transaction, so none may be opened around this code.
    if (worthVacuuming(*db)) db->exec("VACUUM;");
    // Moves what the builds wrote from the write-ahead log into the main file. The default mode
    // does not wait for readers, so frames still in use may stay in the log.
    db->exec("PRAGMA wal_checkpoint;");
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Database reindex failed with: {} {}:{}\n", e.what(), "reindexDatabases", __LINE__);
    noteStepFailure(std::string("cannot index the corpus: ") + e.what());
    return false;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  VLOG_DEBUG("In total the reindex took {0}s\n", seconds.count());
  return true;
}

// Success is judged by the tables that remain, not by the calls. One leftover table besides
// sqlite_sequence makes the result false, even if the others are gone.
bool removeDictionaries() {
  VELRA_TIMED_AS("DictManagement::removeDictionaries");
  try {
    auto corpus = std::make_shared<Razudud::CorpusAccessPoint>("");
    const auto db = corpus->database();
    if (!db) throw SQLite::Exception("the main corpus could not be opened");
    corpus->dropAll();
    // Dropping tables only moves their pages to the free list; the vacuum is what makes the file
    // smaller.
    corpus->vacuum();
    // dropAll and vacuum swallow their errors: ask the file what is left.
    for (const auto& name : tableNames(*db))
      if (name != "sqlite_sequence") throw SQLite::Exception("table " + name + " is still there");
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to drop all tables with {0}\n", e.what());
    return false;
  }
  return true;
}

// True when UniDic has rows but none with an accent. An absent or empty UniDic answers false,
// since the whole dictionary is missing then and not just its accents. A database error also
// answers false.
bool accentDataMissing() {
  VELRA_TIMED_AS("DictManagement::accentDataMissing");
  if (isUniDicEmpty()) return false;
  try {
    SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READONLY);
    // The column is looked up first because naming an absent one in the next query would raise an
    // error, and the handler would turn that into false.
    if (db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('UniDic') WHERE name='accent_type';").getInt() == 0)
      return true;
    // EXISTS stops at the first row with an accent, so the scan reaches the end of the table only
    // when there is none. The query then gives 0 and the answer is true.
    return db.execAndGet("SELECT EXISTS(SELECT 1 FROM UniDic WHERE accent_type IS NOT NULL AND accent_type != '');")
               .getInt() == 0;
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("Failed to check the accent columns: {}\n", e.what());
    return false;
  }
}

// Asks for the MeCab directory only when the corpus holds UniDic rows. True means the rows are
// there but the tokenizer reports no dictionary directory.
bool meCabDictionaryFetchable() {
  VELRA_TIMED_AS("DictManagement::meCabDictionaryFetchable");
  return !isUniDicEmpty() && Tokenizer::mecabDictionaryDir().empty();
}

// Only Compiled counts as success; a status such as UpToDate gives false here. The job is declared
// before the compiler, so it outlives the compiler on every return.
bool fetchMeCabDictionary() {
  VELRA_TIMED_AS("DictManagement::fetchMeCabDictionary");
  Scratch::Job job("mecab");
  auto compiler = UniDictCompilerPtr("");
  if (!compiler) {
    VLOG_DEBUG("Failed to construct the UniDic compiler for the MeCab fetch\n");
    return false;
  }
  return compiler->retainMeCabDictionaryOnly() == CompileStatus::Compiled;
}

// Nothing calls it; kept for checking a dictionary file by hand.
std::uint32_t dictionaryFileCrc32(const std::string& path) {
  // Built once, on the first call: entry i is byte i taken through eight steps of the reflected
  // CRC-32 polynomial. Byte 128 shifts down to 1 in seven steps, and the eighth makes it
  // 0xEDB88320.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::ifstream in(path, std::ios::binary);
  // An unreadable path gives 0, the same as an empty file, so 0 alone does not tell the two apart.
  if (!in) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  bool any = false;
  char buffer[65536];
  // The last short block makes read fail, yet gcount still holds its length. A file of 100000
  // bytes gives 65536, then 34464 by way of gcount, then 0, which ends the loop. Testing read
  // alone would lose the tail.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    any = any || got > 0;
    for (std::size_t i = 0; i < got; ++i)
      crc = table[(crc ^ static_cast<unsigned char>(buffer[i])) & 0xFF] ^ (crc >> 8);
  }
  return any ? ~crc : 0;
}

}  // namespace DictManagement
