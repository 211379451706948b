// The exact-match lookups and listings of Search::JmdictSearch: entry ids by
// text, the texts of one entry, and the value lists of the corpus.
#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/jmdict_search.h"
#include "razudud/search/impl/row_readers.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

// Writings without ke_inf come first, then those with a ke_pri, then the lower entry_id; null
// counts as empty. Entry 30 with a priority sorts as (0, 0, 30), before entry 10 without one as
// (0, 1, 10), and both come before entry 5 with a ke_inf, whose first key is 1.
constexpr char kIdByKanjiSql[] =
    "SELECT entry_id FROM KanjiElement WHERE keb=? ORDER BY (CASE WHEN COALESCE(ke_inf,'')='' "
    "THEN 0 ELSE 1 END), (CASE WHEN COALESCE(ke_pri,'')='' THEN 1 ELSE 0 END), entry_id;";
// The same three sort keys on the reading columns, so writings and readings are ranked alike.
constexpr char kIdByReadingSql[] =
    "SELECT entry_id FROM ReadElement WHERE reb=? ORDER BY (CASE WHEN COALESCE(re_inf,'')='' "
    "THEN 0 ELSE 1 END), (CASE WHEN COALESCE(re_pri,'')='' THEN 1 ELSE 0 END), entry_id;";
// The one id query here with a second placeholder, the language, which cachedIds binds only when
// its english flag is set.
constexpr char kIdByGlossarySql[] = "SELECT entry_id FROM GLOSS WHERE gloss=? AND g_lang=?;";
constexpr char kIdByPosSql[] = "SELECT entry_id FROM POS WHERE pos=?;";
constexpr char kIdByFieldSql[] = "SELECT entry_id FROM SenseElement WHERE field=?;";
constexpr char kIdByDialectSql[] = "SELECT entry_id FROM SenseElement WHERE dial=?;";
constexpr char kIdByMiscSql[] = "SELECT entry_id FROM MISC WHERE misc=?;";

constexpr char kKanjiByIdSql[] = "SELECT keb FROM KanjiElement WHERE entry_id=?;";
constexpr char kReadByIdSql[] = "SELECT reb FROM ReadElement WHERE entry_id=?;";
constexpr char kPosByIdSql[] = "SELECT DISTINCT pos FROM POS WHERE entry_id=? ORDER BY pos ASC;";
// Unlike the query for pos, this one has no DISTINCT, so a value stored in two rows of the entry
// comes twice.
constexpr char kMiscByIdSql[] = "SELECT misc FROM MISC WHERE entry_id=? ORDER BY misc ASC;";
constexpr char kSenseInfoByIdSql[] =
    "SELECT s_inf FROM SenseElement WHERE entry_id=? ORDER BY s_inf ASC;";

// The empty text between double quotes is the system's SQL as stored corpora
// expect it; SQLite reads it as a text literal.
constexpr char kMiscListSql[] =
    "SELECT DISTINCT misc FROM MISC WHERE misc != \"\" ORDER BY misc ASC;";
constexpr char kDialectListSql[] =
    "SELECT DISTINCT dial FROM SenseElement WHERE dial != \"\" ORDER BY dial ASC;";
constexpr char kFieldsListSql[] =
    "SELECT DISTINCT field FROM SenseElement WHERE field != \"\" ORDER BY field ASC;";
constexpr char kPosListSql[] = "SELECT DISTINCT pos FROM POS WHERE pos != \"\" ORDER BY pos ASC;";
// UNION also removes duplicates across its two halves, so a form that is both a writing and a
// reading comes once.
constexpr char kAllSurfaceFormsSql[] =
    "SELECT DISTINCT keb FROM KanjiElement UNION SELECT DISTINCT reb FROM ReadElement;";

// One query on a fresh statement, its one parameter (if any) bound first.
template <typename Result, typename... Argument>
Result freshQuery(const Razudud::CorpusBase* corpus, const char* sql, const char* operation,
                  Result (*read)(SQLite::Statement&), const Argument&... argument) {
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, sql);
    // Only parameter 1 is ever bound, so the SQL may hold one placeholder or none. For the list
    // queries, which pass no argument, this line is compiled out.
    if constexpr (sizeof...(argument) > 0) rows.bind(1, argument...);
    return read(rows);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

}  // namespace

// Tries the cache first, then the absence check, then the database. The cache key is the text
// alone, so each cache must serve a single SQL text; sharing one between writings and readings
// would mix up their ids.
JmdictSearch::Ids JmdictSearch::cachedIds(LruCache<std::string, Ids>& cache, const char* sql,
                                          const char* operation, const std::string& text,
                                          bool english, AbsentTexts* absent) {
  if (auto cached = cache.get(text)) return std::move(*cached);
  try {
    auto db = connectionOf(corpus);
    // Most texts a stemmer or tokenizer tries are no word at all.
    if (absent && absent->surelyAbsent(*db, text)) return {};
    SQLite::Statement& rows = statements.acquire(*db, sql);
    rows.bind(1, text);
    // Must agree with the SQL: binding a second parameter to a query with one placeholder throws,
    // and the lookup would then come back empty.
    if (english) rows.bind(2, "eng");
    Ids ids = readIds(rows);
    // Only a query that ran and found nothing counts as a miss. Repeats answered by the cache
    // return earlier and aren't counted.
    if (absent && ids.empty()) absent->countMiss(*db);
    // Empty results are stored too, so a repeated miss costs no query. A failure jumps past this
    // line, so the next call tries the database again.
    cache.put(text, ids);
    return ids;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

// Works like cachedIds but without an absence check. The key is the entry id alone, so each SQL
// text needs a cache of its own.
JmdictSearch::Texts JmdictSearch::cachedTexts(LruCache<unsigned int, Texts>& cache,
                                              const char* sql, const char* operation,
                                              unsigned int entryId) {
  if (auto cached = cache.get(entryId)) return std::move(*cached);
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& rows = statements.acquire(*db, sql);
    rows.bind(1, entryId);
    Texts texts = readTexts(rows);
    // An entry without rows is remembered as an empty list, while a failed query is not stored.
    cache.put(entryId, texts);
    return texts;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

// The cache, the SQL and the absence check passed here all concern writings and must be changed
// together.
JmdictSearch::Ids JmdictSearch::id_by_kanji(const std::string& text) {
  VELRA_TIMED_AS("id_by_kanji");
  VLOG_DEBUG("Kanji search: {}\n", text);
  return cachedIds(idsByWriting, kIdByKanjiSql, "id_by_kanji", text, false, &absentWritings);
}

JmdictSearch::Ids JmdictSearch::id_by_reading(const std::string& text) {
  VELRA_TIMED_AS("id_by_reading");
  return cachedIds(idsByReading, kIdByReadingSql, "id_by_reading", text, false, &absentReadings);
}

// The flag is true because this SQL has the language placeholder. With no absence check, every
// text missing from the cache is queried.
JmdictSearch::Ids JmdictSearch::id_by_glossary(const std::string& text) {
  VELRA_TIMED_AS("id_by_glossary");
  return cachedIds(idsByGloss, kIdByGlossarySql, "id_by_glossary", text, true, nullptr);
}

// This and the other const lookups and lists go through freshQuery, so they use no result cache
// and run their SQL on every call.
JmdictSearch::Ids JmdictSearch::id_by_pos(const std::string& text) const {
  VELRA_TIMED_AS("id_by_pos");
  return freshQuery(corpus, kIdByPosSql, "id_by_pos", readIds, text);
}

JmdictSearch::Ids JmdictSearch::id_by_field(const std::string& text) const {
  VELRA_TIMED_AS("id_by_field");
  return freshQuery(corpus, kIdByFieldSql, "id_by_field", readIds, text);
}

JmdictSearch::Ids JmdictSearch::id_by_dialect(const std::string& text) const {
  VELRA_TIMED_AS("id_by_dialect");
  return freshQuery(corpus, kIdByDialectSql, "id_by_dialect", readIds, text);
}

JmdictSearch::Ids JmdictSearch::id_by_misc(const std::string& text) const {
  VELRA_TIMED_AS("id_by_misc");
  return freshQuery(corpus, kIdByMiscSql, "id_by_misc", readIds, text);
}

JmdictSearch::Texts JmdictSearch::kanji_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("kanji_by_id");
  return cachedTexts(writingsById, kKanjiByIdSql, "kanji_by_id", entryId);
}

JmdictSearch::Texts JmdictSearch::read_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("read_by_id");
  return cachedTexts(readingsById, kReadByIdSql, "read_by_id", entryId);
}

JmdictSearch::Texts JmdictSearch::pos_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("pos_by_id");
  return cachedTexts(posById, kPosByIdSql, "pos_by_id", entryId);
}

JmdictSearch::Texts JmdictSearch::misc_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("misc_by_id");
  return freshQuery(corpus, kMiscByIdSql, "misc_by_id", readTexts, entryId);
}

JmdictSearch::Texts JmdictSearch::sense_info_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("sense_info_by_id");
  return freshQuery(corpus, kSenseInfoByIdSql, "sense_info_by_id", readTexts, entryId);
}

JmdictSearch::Texts JmdictSearch::misc_list() const {
  VELRA_TIMED_AS("misc_list");
  return freshQuery(corpus, kMiscListSql, "misc_list", readTexts);
}

JmdictSearch::Texts JmdictSearch::dialect_list() const {
  VELRA_TIMED_AS("dialect_list");
  return freshQuery(corpus, kDialectListSql, "dialect_list", readTexts);
}

JmdictSearch::Texts JmdictSearch::fields_list() const {
  VELRA_TIMED_AS("fields_list");
  return freshQuery(corpus, kFieldsListSql, "fields_list", readTexts);
}

JmdictSearch::Texts JmdictSearch::pos_list() const {
  VELRA_TIMED_AS("pos_list");
  return freshQuery(corpus, kPosListSql, "pos_list", readTexts);
}

JmdictSearch::Texts JmdictSearch::all_surface_forms() const {
  VELRA_TIMED_AS("all_surface_forms");
  // Used instead of readTexts to leave out empty forms, which the SQL doesn't filter.
  auto readForms = [](SQLite::Statement& rows) {
    Texts forms;
    while (rows.executeStep()) {
      std::string form = rows.getColumn(0).getString();
      if (!form.empty()) forms.push_back(std::move(form));
    }
    return forms;
  };
  // The plus turns the lambda into the plain function pointer that freshQuery takes. This works
  // only while the lambda captures nothing.
  return freshQuery<Texts>(corpus, kAllSurfaceFormsSql, "all_surface_forms", +readForms);
}

}  // namespace Search
