/*
 * Reads synonym pairs and the list of words that have them. Both public methods go through one
 * helper, which prepares a statement for the call, steps through it and logs a database error
 * instead of throwing it.
 */
#include "razudud/search/impl/synonyms_search.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"

namespace Search {

namespace {

constexpr char kSynonymsSql[] = "SELECT synonymLemma FROM WordNetSynonyms WHERE wordLemma = ?";
constexpr char kAllWordsSql[] = "SELECT DISTINCT wordLemma FROM WordNetSynonyms";

// Unlike the other searches, what was read before an error is kept.
std::vector<std::string> lemmas(const Razudud::CorpusBase* corpus, const char* sql,
                                const char* operation, const std::string* word) {
  // Declared outside the try block, so the lemmas gathered so far survive the exception and are
  // returned.
  std::vector<std::string> found;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, sql);
    // The all-words query has no parameter and passes null; binding to it would raise an error.
    if (word) rows.bind(1, *word);
    while (rows.executeStep()) found.push_back(rows.getColumn(0).getString());
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, operation);
  }
  return found;
}

}  // namespace

std::vector<std::string> SynonymsSearch::synonyms_by_word(const std::string& word) const {
  VELRA_TIMED_AS("synonyms_by_word");
  return lemmas(corpus, kSynonymsSql, "synonyms_by_word", &word);
}

std::vector<std::string> SynonymsSearch::all_words() const {
  VELRA_TIMED_AS("all_words");
  return lemmas(corpus, kAllWordsSql, "all_words", nullptr);
}

}  // namespace Search
