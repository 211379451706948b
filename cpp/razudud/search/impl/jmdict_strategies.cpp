/*
 * Runs a request's text against one column of the corpus and collects entry ids. The three
 * strategies differ only in the Query they hand to runQuery, which picks the exact, plain LIKE or
 * range-limited statement, and collect then binds and runs it. The ids come back as the rows give
 * them, repeats included; uniting them is left to the composite. A database error ends in an empty
 * list, so callers cannot tell it from no match.
 */
#include "razudud/search/impl/jmdict_strategies.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/like_prefix.h"
#include "tinylog/tinylog.h"

namespace JMdictSearchStrategies {

namespace {

// One strategy's statements: exact, with wildcards, and with wildcards
// limited to one range of the column's index (run once per range of the
// pattern's prefix: the same rows, found without a scan).
struct Query {
  // The placeholders of all three must keep the order in which collect binds: text, language if
  // byLanguage is set, then the low and high ends of the range.
  const char* equal;
  const char* like;
  // The range is half-open: low is the prefix itself and high the first text beyond all that start
  // with it. LIKE stays in the condition because the range checks only the prefix.
  const char* likeWithPrefix;
  const char* announcement;  // logged with the text once the statement is prepared
  bool byLanguage;           // binds the request's language after the text
};

constexpr Query kReading = {
    "SELECT entry_id FROM ReadElement WHERE reb = ? ORDER BY reb ASC;",
    "SELECT entry_id FROM ReadElement WHERE reb LIKE ? ORDER BY reb ASC;",
    "SELECT entry_id FROM ReadElement WHERE reb LIKE ? AND reb >= ? AND reb < ? ORDER BY reb ASC;",
    "Is there a reading? '{}'\n", false};

constexpr Query kWriting = {
    "SELECT entry_id FROM KanjiElement WHERE keb = ? ORDER BY keb ASC;",
    "SELECT entry_id FROM KanjiElement WHERE keb LIKE ? ORDER BY keb ASC;",
    "SELECT entry_id FROM KanjiElement WHERE keb LIKE ? AND keb >= ? AND keb < ? ORDER BY keb ASC;",
    "Is there a writing? '{}'\n", false};

constexpr Query kGlossary = {
    "SELECT entry_id FROM GLOSS WHERE gloss = ? AND g_lang=?",
    "SELECT entry_id FROM GLOSS WHERE gloss LIKE ? AND g_lang=?",
    "SELECT entry_id FROM GLOSS WHERE gloss LIKE ? AND g_lang=? AND gloss >= ? AND gloss < ?",
    "Is there a glossary? '{}'\n", true};

// The queries declare no ESCAPE character, so a % or _ in the text is always a wildcard and cannot
// be searched for literally.
bool hasWildcard(const std::string& text) { return text.find_first_of("%_") != std::string::npos; }

// Binds the text (and the language), then each prefix range in turn when
// there are any, appending the entry ids of every row.
void collect(SQLite::Statement& statement, const Query& query, const Search::SearchRequest& request,
             const std::vector<Search::PrefixRange>& ranges, std::vector<std::uint32_t>& ids) {
  // LIKE ignores the case of ASCII letters but a range does not, so a prefix k needs two runs,
  // from k up to l and from K up to L. The ranges do not overlap, so no row is found twice.
  const std::size_t runs = ranges.empty() ? 1 : ranges.size();
  for (std::size_t run = 0; run < runs; ++run) {
    // SQLite refuses new bindings on a statement that has been stepped, so each run after the
    // first needs this reset.
    statement.reset();
    int parameter = 1;
    statement.bind(parameter++, request.stringToSearch);
    if (query.byLanguage) statement.bind(parameter++, request.language);
    if (!ranges.empty()) {
      statement.bind(parameter++, ranges[run].low);
      statement.bind(parameter++, ranges[run].high);
    }
    // The check spares building the expanded SQL when debug logging is off.
    if (tinylog::is_enabled(tinylog::debug)) VLOG_DEBUG("SQL: {}\n", statement.getExpandedSQL());
    while (statement.executeStep()) ids.push_back(statement.getColumn(0).getUInt());
  }
}

std::vector<std::uint32_t> runQuery(Razudud::CorpusBase* corpus, const Query& query,
                                    const Search::SearchRequest& request) {
  const std::string& text = request.stringToSearch;
  try {
    const bool like = hasWildcard(text);
    const auto ranges = like ? Search::likePrefixRanges(text) : std::vector<Search::PrefixRange>();
    // A pattern that begins with a wildcard, such as %fish, has no fixed prefix and so no ranges,
    // and falls back to the plain LIKE.
    const char* sql = !like ? query.equal : ranges.empty() ? query.like : query.likeWithPrefix;
    // Declared before the statement so that it is destroyed after it.
    auto db = Search::connectionOf(corpus);
    SQLite::Statement statement(*db, sql);
    VLOG_DEBUG(fmt::runtime(query.announcement), text);
    // Lives inside the try block, so an error in a later range also drops the ids of the earlier
    // ones.
    std::vector<std::uint32_t> ids;
    collect(statement, query, request, ranges, ids);
    return ids;
  } catch (const SQLite::Exception& e) {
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
  VLOG_DEBUG("KanjiStrategy: {}\n", request.stringToSearch);
  return runQuery(corpus, kWriting, request);
}

std::vector<std::uint32_t> GlossaryStrategy::search(const Search::SearchRequest& request) {
  VELRA_TIMED_AS("search");
  VLOG_DEBUG("GlossaryStrategy: {}\n", request.stringToSearch);
  return runQuery(corpus, kGlossary, request);
}

}  // namespace JMdictSearchStrategies
