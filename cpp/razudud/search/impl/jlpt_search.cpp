/*
 * Looks up JLPT words by level, id or text. The two list queries share idsOf, which prepares a
 * statement for each call, while get_word_by_id and level_by_word reuse cached statements. A
 * database error is logged and answered with the same empty or zero value as a miss, so callers
 * can't tell them apart.
 */
#include "razudud/search/impl/jlpt_search.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

constexpr char kAllWordsSql[] = "SELECT ID FROM JLPT;";
constexpr char kWordsOfLevelSql[] = "SELECT ID FROM JLPT WHERE level=?;";
// A word passes when its exact text is a plain_form whose TatoebaID also appears in TatoebaAudio.
// The nested IN tests only filter, so a word with many such sentences still gives its row once.
constexpr char kVoicedWordsSql[] =
    "SELECT ID FROM JLPT WHERE level=? and word in (select plain_form from TatoebaIndices where "
    "TatoebaID in (SELECT ID from TatoebaAudio))";
constexpr char kWordByIdSql[] = "SELECT word FROM JLPT WHERE ID=?;";
// No order is set, so for a word stored at several levels the row SQLite meets first decides.
constexpr char kLevelByWordSql[] = "SELECT level FROM JLPT WHERE word=?;";
constexpr char kIdByWordSql[] = "SELECT ID FROM JLPT WHERE word=?;";

// The ids of every row, on a fresh statement; a level is bound when given.
std::vector<std::uint32_t> idsOf(const Razudud::CorpusBase* corpus, const char* sql,
                                 std::optional<std::uint32_t> level, const char* operation) {
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, sql);
    // The query for all words has no placeholder, and binding to it would throw, so the level must
    // be given exactly when the SQL has one.
    if (level) rows.bind(1, *level);
    std::vector<std::uint32_t> ids;
    while (rows.executeStep()) ids.push_back(rows.getColumn("ID").getUInt());
    return ids;
  } catch (const SQLite::Exception& e) {
    // The list lives inside the try block, so a failure midway returns nothing rather than a
    // partial list.
    Razudud::logDatabaseError("Exception", e, operation);
    return {};
  }
}

}  // namespace

std::vector<std::uint32_t> JlptSearch::get_words(std::uint32_t level) const {
  VELRA_TIMED_AS("get_words");
  // Any level but 0 is bound as it stands, without a range check.
  if (level != 0) return idsOf(corpus, kWordsOfLevelSql, level, "get_words");
  VLOG_DEBUG("Level is 0, returning the whole list\n");
  return idsOf(corpus, kAllWordsSql, std::nullopt, "get_words");
}

std::vector<std::uint32_t> JlptSearch::get_voiced_words(std::uint32_t level) const {
  VELRA_TIMED_AS("get_voiced_words");
  // No row has level 0, so level 0 finds nothing here.
  return idsOf(corpus, kVoicedWordsSql, level, "get_voiced_words");
}

std::string JlptSearch::get_word_by_id(std::uint32_t id) const {
  VELRA_TIMED_AS("get_word_by_id");
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, kWordByIdSql);
    ResetAfterUse reset(row);
    row.bind(1, id);
    // The text is copied into the result before the guard resets the statement, which would end
    // the life of SQLite's own buffer.
    return row.executeStep() ? row.getColumn("word").getString() : std::string();
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "get_word_by_id");
    return {};
  }
}

int JlptSearch::level_by_word(const std::string& word) const {
  VELRA_TIMED_AS("level_by_word");
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& row = statements.acquire(*db, kLevelByWordSql);
    ResetAfterUse reset(row);
    row.bind(1, word);
    return row.executeStep() ? row.getColumn(0).getInt() : 0;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "level_by_word");
    return 0;
  }
}

std::uint32_t JlptSearch::get_id_by_word(const std::string& word) const {
  VELRA_TIMED_AS("get_id_by_word");
  try {
    auto db = connectionOf(corpus);
    // A statement local to the call is finalized on return, so no reset guard is needed.
    SQLite::Statement row(*db, kIdByWordSql);
    row.bind(1, word);
    return row.executeStep() ? row.getColumn("ID").getUInt() : 0;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "get_id_by_word");
    return 0;
  }
}

}  // namespace Search
