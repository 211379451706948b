/*
 * Finds example-sentence ids by matching the request's text with SQL LIKE. Each search method only
 * picks one of the constant Query records and hands it to runQuery, which logs, prepares, binds
 * and steps the statement. A record's flags therefore have to agree with the placeholders in its
 * own SQL. A database error is logged and gives an empty list, which the caller cannot tell from a
 * search without matches.
 */
#include "razudud/search/impl/tatoeba_search_strategies.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "tinylog/tinylog.h"

namespace TatoebaSearchStrategies {

namespace {

// With byGoodExample set the SQL needs three placeholders, otherwise one. Both log texts go
// through fmt::runtime, so a wrong {} shows up only when the line is formatted, not at compile
// time.
struct Query {
  const char* opening;   // logged with the text first
  const char* sql;
  const char* question;  // logged with the text once prepared; null for none
  bool substring;        // the text becomes "%text%"
  bool byGoodExample;    // binds the good_example pair after the text
};

constexpr Query kReading = {
    "ReadingStrategy: {}\n",
    "SELECT TatoebaID FROM TatoebaIndices WHERE reading LIKE ? AND good_example in (?, ?) "
    "ORDER BY TatoebaID ASC;",
    "Is there an indice with a reading like '{}'?\n", false, true};

constexpr Query kPlainForm = {
    "KanjiStrategy: {}\n",
    "SELECT TatoebaID FROM TatoebaIndices WHERE plain_form LIKE ? AND good_example in (?, ?) "
    "ORDER BY TatoebaID ASC;",
    "Is there an indice with a writing like '{}'?\n", false, true};

// The added percent signs let the text match anywhere inside as_written. An id comes back once per
// matching index row, so it can repeat.
constexpr Query kInflection = {
    "InflectionStrategy: {}\n",
    "SELECT TatoebaID FROM TatoebaIndices WHERE as_written LIKE ? AND good_example in (?, ?) "
    "ORDER BY TatoebaID ASC;",
    nullptr, true, true};

// Has no good_example condition, so goodExamplesOnly does not affect it, and no ORDER BY, so the
// order of the ids is up to SQLite.
constexpr Query kTranslation = {
    "TranslationStrategy: {}\n",
    "SELECT TatoebaJPNExamples.ID FROM TatoebaJPNExamples JOIN TatoebaJPNENGLinks ON "
    "TatoebaJPNExamples.ID = TatoebaJPNENGLinks.JPNID JOIN TatoebaENGExamples ON "
    "TatoebaJPNENGLinks.ENGID = TatoebaENGExamples.ID WHERE TatoebaENGExamples.example LIKE ?;",
    "Is there an example sentence with a translation containing '{}'?\n", true, false};

void bind(SQLite::Statement& statement, const Query& query, const Search::SearchRequest& request) {
  const std::string& text = request.stringToSearch;
  statement.bind(1, query.substring ? "%" + text + "%" : text);
  if (!query.byGoodExample) return;
  // good_example in (0, 1) takes every row; in (1, 1) only good examples.
  statement.bind(2, request.goodExamplesOnly ? 1 : 0);
  statement.bind(3, 1);
}

std::vector<std::uint32_t> runQuery(Razudud::CorpusBase* corpus, const Query& query,
                                    const Search::SearchRequest& request) {
  VLOG_DEBUG(fmt::runtime(query.opening), request.stringToSearch);
  try {
    auto db = Search::connectionOf(corpus);
    SQLite::Statement statement(*db, query.sql);
    if (query.question) VLOG_DEBUG(fmt::runtime(query.question), request.stringToSearch);
    bind(statement, query, request);
    // Has to follow bind, or the logged SQL would lack the values; the level check saves expanding
    // it when debug logging is off.
    if (tinylog::is_enabled(tinylog::debug)) VLOG_DEBUG("SQL: {}\n", statement.getExpandedSQL());
    std::vector<std::uint32_t> ids;
    while (statement.executeStep()) ids.push_back(statement.getColumn(0).getUInt());
    return ids;
  } catch (const SQLite::Exception& e) {
    // Ids read before the failure are lost with the try block, so a result is complete or empty.
    Razudud::logDatabaseError("Exception", e, "search");
    return {};
  }
}

}  // namespace

std::vector<std::uint32_t> ReadingStrategy::search(const Search::SearchRequest& request) {
  VELRA_TIMED_AS("search");
  return runQuery(corpus, kReading, request);
}

std::vector<std::uint32_t> KanjiStrategy::search(const Search::SearchRequest& request) {
  VELRA_TIMED_AS("search");
  return runQuery(corpus, kPlainForm, request);
}

std::vector<std::uint32_t> TranslationStrategy::search(const Search::SearchRequest& request) {
  VELRA_TIMED_AS("search");
  return runQuery(corpus, kTranslation, request);
}

std::vector<std::uint32_t> InflectionStrategy::search(const Search::SearchRequest& request) {
  VELRA_TIMED_AS("search");
  return runQuery(corpus, kInflection, request);
}

}  // namespace TatoebaSearchStrategies
