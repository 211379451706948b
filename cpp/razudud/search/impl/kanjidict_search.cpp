/*
 * Answers questions about single kanji from the KanjiDict tables: finding ids by character, code
 * point or property, and reading one id's numbers and texts. Lists and the code point search
 * prepare a fresh statement per call, while the other lookups share the object's statement cache.
 * Kun readings, on readings and meanings also pass through a cache of results. The methods are
 * const, yet they change these caches. The answer 0 stands for "no such kanji" as well as for a
 * failed query, so callers must not use it as an id.
 */
#include "razudud/search/impl/kanjidict_search.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <charconv>
#include <initializer_list>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/lex_error.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

constexpr char kIdListSql[] = "SELECT (ID) FROM KanjiDict ORDER BY stroke_count ASC;";
constexpr char kByStrokesSql[] = "SELECT ID FROM KanjiDict WHERE stroke_count=?;";
constexpr char kByJlptSql[] = "SELECT ID FROM KanjiDict WHERE jlpt=?;";
constexpr char kByGradeSql[] = "SELECT ID FROM KanjiDict WHERE grade=?;";
// Rows whose freq is NULL fail the comparison and are left out. A minimum of 100 and a limit of 2
// give the two rows with the lowest freq from 100 up.
constexpr char kByFreqSql[] = "SELECT ID FROM KanjiDict WHERE freq>=? ORDER BY freq ASC LIMIT ?;";
// Real KANJIDIC2 writes some code points in upper-case hex, so both
// spellings are asked for; unlike COLLATE NOCASE this keeps the index.
constexpr char kByCodePointSql[] = "SELECT ID FROM KanjiDict WHERE cp_value IN (?, ?);";

// Serves both overloads of id_by_literal, which treat several matching rows differently.
constexpr char kByLiteralSql[] = "SELECT ID FROM KanjiDict WHERE literal=?;";
constexpr char kCodePointSql[] = "SELECT cp_value FROM KanjiDict WHERE ID=?;";
constexpr char kStrokesSql[] = "SELECT stroke_count FROM KanjiDict WHERE ID=?;";
constexpr char kJlptSql[] = "SELECT jlpt FROM KanjiDict WHERE ID=?;";
constexpr char kGradeSql[] = "SELECT grade FROM KanjiDict WHERE ID=?;";
constexpr char kFreqSql[] = "SELECT freq FROM KanjiDict WHERE ID=?;";
constexpr char kLiteralSql[] = "SELECT literal FROM KanjiDict WHERE ID=?;";

constexpr char kNanoriSql[] = "SELECT read FROM KanjiDictNanori WHERE KanjiId=?;";
constexpr char kKunSql[] = "SELECT read FROM KanjiDictKun WHERE KanjiId=?;";
constexpr char kOnSql[] = "SELECT read FROM KanjiDictOn WHERE KanjiId=?;";
// The language is fixed in the SQL, so the id is the sole parameter, as textsById expects.
constexpr char kMeaningSql[] =
    "SELECT translation FROM KanjiDictMeaning WHERE KanjiId=? AND m_lang='eng';";

// The first column of every row of a fresh statement, its parameters bound
// in order; throws database errors.
KanjiDictSearch::Ids freshIds(const Razudud::CorpusBase* corpus, const char* sql,
                              std::initializer_list<std::int64_t> parameters) {
  auto db = connectionOf(corpus);
  SQLite::Statement rows(*db, sql);
  int position = 1;
  // The values must be listed in the order of the placeholders; the 64-bit type holds every
  // unsigned 32-bit argument without a change of sign.
  for (std::int64_t value : parameters) rows.bind(position++, value);
  KanjiDictSearch::Ids ids;
  while (rows.executeStep()) ids.push_back(rows.getColumn(0).getUInt());
  return ids;
}

KanjiDictSearch::Ids idsOrEmpty(const Razudud::CorpusBase* corpus, const char* sql,
                                const char* operation,
                                std::initializer_list<std::int64_t> parameters) {
  // Covers opening, preparing and reading alike, so a failure halfway gives an empty list and not
  // the rows read so far.
  try {
    return freshIds(corpus, sql, parameters);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

// Hex digits of either case up to the first other character; 0 when there
// are none or the value needs more than 32 bits.
std::uint32_t parseCodePoint(const std::string& text) {
  std::uint32_t value = 0;
  // "4e9c" and "4E9C" both give 20124. A prefix is not understood: "0x4e9c" stops at the x and
  // gives 0, and "U+4E9C" has no leading digit and gives 0 too.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return result.ec == std::errc() ? value : 0;
}

}  // namespace

std::uint32_t KanjiDictSearch::uniqueId(SQLite::Statement& rows, const std::string& ambiguous) {
  std::uint32_t id = 0;
  int count = 0;
  // Reads to the end even after a first hit, since only the count shows whether the match is
  // unique. This also leaves a cached statement finished, so the callers need no reset guard.
  while (rows.executeStep()) {
    id = rows.getColumn(0).getUInt();
    ++count;
  }
  // The callers catch only SQLite::Exception around this call, so the error goes on to whoever
  // asked.
  if (count > 1) throw LexError(ambiguous);
  return id;
}

std::uint32_t KanjiDictSearch::numberById(const char* sql, const char* operation,
                                          std::uint32_t id) const {
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, sql);
    // Only one row is stepped, so without the reset the cached statement would stay in the middle
    // of its read, holding the read open and refusing the next binding.
    ResetAfterUse reset(row);
    row.bind(1, id);
    // A NULL column also reads as 0, so 0 can mean no row, no value or a stored 0.
    return row.executeStep() ? row.getColumn(0).getUInt() : 0;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return 0;
  }
}

// Steps through all rows and so needs no reset guard, unlike the single-row lookups. Errors are
// left to the caller, which knows the operation's name for the log.
KanjiDictSearch::Texts KanjiDictSearch::textsById(const char* sql, std::uint32_t id) const {
  auto db = connectionOf(corpus);
  SQLite::Statement& rows = statements.acquire(*db, sql);
  rows.bind(1, id);
  Texts texts;
  while (rows.executeStep()) texts.push_back(rows.getColumn(0).getString());
  return texts;
}

KanjiDictSearch::Texts KanjiDictSearch::cachedTexts(TextCache& cache, const char* sql,
                                                    const char* operation,
                                                    std::uint32_t id) const {
  if (auto cached = cache.get(id)) return std::move(*cached);
  try {
    // The store below is reached only if this did not throw. An empty list from a successful query
    // is stored as well, so a kanji without such texts is not asked for again while it stays
    // cached.
    Texts texts = textsById(sql, id);
    cache.put(id, texts);
    return texts;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

KanjiDictSearch::Ids KanjiDictSearch::id_list() const {
  VELRA_TIMED();
  return idsOrEmpty(corpus, kIdListSql, "id_list", {});
}

// Strict compared with the string overload: a character that is not a kanji throws before the
// database is touched, and a literal found in several rows throws too. A kanji missing from the
// table gives 0.
std::uint32_t KanjiDictSearch::id_by_literal(char32_t literal) const {
  VELRA_TIMED();
  if (!KanaProc::isJKanji(literal)) throw LexError("Provided character is not a kanji");
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& rows = statements.acquire(*db, kByLiteralSql);
    rows.bind(1, UnicodeConvert::detail::utf32ToUtf8(std::u32string(1, literal)));
    return uniqueId(rows, "Kanji literal is not unique");
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "id_by_literal");
    return 0;
  }
}

std::uint32_t KanjiDictSearch::id_by_UCS(std::uint32_t codePoint) const {
  VELRA_TIMED();
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, kByCodePointSql);
    // Code point 0x4E9C is asked for as 4e9c and 4E9C. For one without letters, such as 0x5200,
    // both texts are the same, and IN still returns the row once, so uniqueId does not count it
    // twice.
    rows.bind(1, fmt::format("{:x}", codePoint));
    rows.bind(2, fmt::format("{:X}", codePoint));
    return uniqueId(rows, fmt::format("Kanji literal is not unique: {:x}", codePoint));
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "id_by_UCS");
    return 0;
  }
}

// The reverse of id_by_UCS: the stored hex text is turned back into a number. A missing row and a
// text that does not parse both give 0.
std::uint32_t KanjiDictSearch::UCS_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, kCodePointSql);
    ResetAfterUse reset(row);
    row.bind(1, id);
    if (!row.executeStep()) return 0;
    return parseCodePoint(row.getColumn(0).getString());
  } catch (const SQLite::Exception& e) {
    // Goes to the debug log and not to the database error log that most lookups here use.
    VLOG_DEBUG("Failed to find kanji {} with {}\r\n", id, e.what());
    return 0;
  }
}

// Takes any text and does no kanji check; one that matches no literal gives 0. Only the first row
// is read, so several matches raise no error, and as the query has no order, which of them is
// returned is not fixed.
std::uint32_t KanjiDictSearch::id_by_literal(const std::string& literal) const {
  VELRA_TIMED();
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, kByLiteralSql);
    ResetAfterUse reset(row);
    row.bind(1, literal);
    return row.executeStep() ? row.getColumn(0).getUInt() : 0;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "id_by_literal");
    return 0;
  }
}

// This and the other single-number lookups differ only in their SQL and in the name logged on an
// error; numberById does the work.
std::uint32_t KanjiDictSearch::strokes_number(std::uint32_t id) const {
  VELRA_TIMED();
  return numberById(kStrokesSql, "strokes_number", id);
}

KanjiDictSearch::Ids KanjiDictSearch::list_by_stroke_number(std::uint32_t strokes) const {
  VELRA_TIMED();
  return idsOrEmpty(corpus, kByStrokesSql, "list_by_stroke_number", {strokes});
}

std::uint32_t KanjiDictSearch::jlpt(std::uint32_t id) const {
  VELRA_TIMED();
  return numberById(kJlptSql, "jlpt", id);
}

KanjiDictSearch::Ids KanjiDictSearch::list_by_jlpt(std::uint32_t level) const {
  VELRA_TIMED();
  return idsOrEmpty(corpus, kByJlptSql, "list_by_jlpt", {level});
}

std::uint32_t KanjiDictSearch::grade(std::uint32_t id) const {
  VELRA_TIMED();
  return numberById(kGradeSql, "grade", id);
}

KanjiDictSearch::Ids KanjiDictSearch::list_by_grade(std::uint32_t grade) const {
  VELRA_TIMED();
  return idsOrEmpty(corpus, kByGradeSql, "list_by_grade", {grade});
}

std::uint32_t KanjiDictSearch::freq(std::uint32_t id) const {
  VELRA_TIMED();
  return numberById(kFreqSql, "freq", id);
}

// Calls freshIds and not idsOrEmpty because its errors go to the trace log; the answer on an error
// is the same empty list.
KanjiDictSearch::Ids KanjiDictSearch::list_by_freq(std::uint32_t minimum,
                                                   std::uint32_t count) const {
  VELRA_TIMED();
  try {
    // The limit is bound as a 64-bit integer.
    return freshIds(corpus, kByFreqSql, {minimum, static_cast<std::int64_t>(count)});
  } catch (const SQLite::Exception& e) {
    VLOG_TRACE("SQL exception: {} at {} {}:{}\n", e.what(), __PRETTY_FUNCTION__, __FILE__,
               __LINE__);
    return {};
  }
}

std::string KanjiDictSearch::literal(std::uint32_t id) const {
  VELRA_TIMED();
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, kLiteralSql);
    ResetAfterUse reset(row);
    row.bind(1, id);
    // The empty string stands both for an unknown id and for a failed query.
    return row.executeStep() ? row.getColumn(0).getString() : std::string();
  } catch (const SQLite::Exception&) {
    return {};  // this lookup answers empty without a log
  }
}

KanjiDictSearch::Ids KanjiDictSearch::id_list_in_string(const std::string& text) const {
  VELRA_TIMED();
  const std::u32string codePoints = UnicodeConvert::toUTF32(text);
  // An empty result has two causes, an empty text or one that could not be decoded; only the
  // second is logged.
  if (codePoints.empty()) {
    if (!text.empty())
      VLOG_DEBUG("Failed to decode UTF-8 word '{}' while collecting kanji IDs", text);
    return {};
  }
  // Follows the order of the text and keeps repeats: a kanji that occurs twice gives its id twice,
  // and one missing from the table leaves a 0 in its place. A LexError for an ambiguous literal
  // ends the whole call, and the ids gathered so far are lost.
  Ids ids;
  for (char32_t c : codePoints)
    if (KanaProc::isJKanji(c)) ids.push_back(id_by_literal(c));
  return ids;
}

KanjiDictSearch::Texts KanjiDictSearch::kun(std::uint32_t id) const {
  VELRA_TIMED();
  return cachedTexts(kunReadings, kKunSql, "kun", id);
}

KanjiDictSearch::Texts KanjiDictSearch::on(std::uint32_t id) const {
  VELRA_TIMED();
  return cachedTexts(onReadings, kOnSql, "on", id);
}

KanjiDictSearch::Texts KanjiDictSearch::meaning(std::uint32_t id) const {
  VELRA_TIMED();
  return cachedTexts(meanings, kMeaningSql, "meaning", id);
}

// Nanori have no result cache, so each call runs the query again. As textsById throws, the handler
// that cachedTexts provides for the other readings is repeated here.
KanjiDictSearch::Texts KanjiDictSearch::nanori(std::uint32_t id) const {
  VELRA_TIMED();
  try {
    return textsById(kNanoriSql, id);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "nanori");
    return {};
  }
}

}  // namespace Search
