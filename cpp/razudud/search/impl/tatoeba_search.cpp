/*
 * Looks up Tatoeba example sentences, their translations and their recordings. Most public methods
 * hand a query to guarded, which turns a database error into an empty optional and so into an
 * empty result. The queries take the corpus connection, get a statement, bind its parameters and
 * read the rows to the end. Some statements are shared through the statement cache, so one call's
 * rows must be read before the same SQL is acquired again; the others are prepared per call.
 * Example texts and unlimited plain-form results are also kept in caches of their own.
 */
#include "razudud/search/impl/tatoeba_search.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <source_location>

#include "corpus/database_error_log.h"
#include "corpus/english_text_index.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/sql_limit.h"
#include "razudud/search/impl/tatoeba_search_strategies.h"
#include "razudud/search/impl/trigram_match.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

// Statements kept in the statement cache, keyed by these constants' addresses.
constexpr char kReadingLimited[] = "SELECT TatoebaID FROM TatoebaIndices WHERE reading=? LIMIT ?;";
// Only the unlimited form sorts. The limited one leaves it to SQLite which matching rows come
// first, so a limit does not promise the smallest ids.
constexpr char kReadingAll[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE reading=? ORDER BY TatoebaID ASC;";
constexpr char kPlainFormLimited[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE plain_form=? LIMIT ?;";
constexpr char kPlainFormAll[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE plain_form=? ORDER BY TatoebaID ASC;";
// DISTINCT is needed because a sentence has one link row per translation; without it, sentences
// with many translations could appear several times in one sample.
constexpr char kRandomTranslated[] =
    "SELECT DISTINCT JPNID FROM TatoebaJPNENGLinks ORDER BY RANDOM() LIMIT ?;";
// The link table is tested with IN rather than joined, so a sentence with several translations
// still gives one row. The shuffle comes before the limit, which makes the result a random sample.
constexpr char kContaining[] =
    "SELECT ID FROM TatoebaJPNExamples WHERE example LIKE '%' || ? || '%' AND ID IN (SELECT JPNID "
    "FROM TatoebaJPNENGLinks) ORDER BY RANDOM() LIMIT ?;";
constexpr char kTranslatedExactly[] =
    "SELECT ID FROM TatoebaJPNExamples WHERE example = ? AND ID IN (SELECT JPNID FROM "
    "TatoebaJPNENGLinks) ORDER BY ID;";
constexpr char kExampleById[] = "SELECT example FROM TatoebaJPNExamples WHERE id=?;";
constexpr char kTranslationEng[] =
    "SELECT TatoebaENGExamples.example FROM TatoebaENGExamples JOIN TatoebaJPNENGLinks ON "
    "TatoebaENGExamples.ID = TatoebaJPNENGLinks.ENGID WHERE TatoebaJPNENGLinks.JPNID = ?;";
constexpr char kTranslationRus[] =
    "SELECT TatoebaRUSExamples.example FROM TatoebaRUSExamples JOIN TatoebaJPNRUSLinks ON "
    "TatoebaRUSExamples.ID = TatoebaJPNRUSLinks.RUSID WHERE TatoebaJPNRUSLinks.JPNID = ?;";

// Statements prepared per call; a LIMIT is appended when there is one.
constexpr char kVoicedPlainForm[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE plain_form = ? AND TatoebaID IN (SELECT ID FROM "
    "TatoebaAudio) ORDER BY TatoebaID ASC";
constexpr char kVoicedReading[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE reading=? AND TatoebaID IN (SELECT ID FROM "
    "TatoebaAudio) ORDER BY TatoebaID ASC";
// UNION removes duplicates, so a sentence found both by its indexed written form and by the
// substring search is returned once.
constexpr char kInflected[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE as_written = ? UNION SELECT ID FROM "
    "TatoebaJPNExamples WHERE example LIKE ?;";
// The audio condition is repeated in both halves, since each half of a UNION filters only its own
// rows.
constexpr char kVoicedInflected[] =
    "SELECT TatoebaID FROM TatoebaIndices WHERE as_written = ? AND TatoebaID IN (SELECT ID FROM "
    "TatoebaAudio) UNION SELECT ID FROM TatoebaJPNExamples WHERE example LIKE ? AND ID IN (SELECT "
    "ID FROM TatoebaAudio);";
// The link table keeps JPNID as text: the ids are compared, made unique and
// ordered as numbers, so a limit keeps the smallest ids.
constexpr char kEnglishText[] =
    "SELECT DISTINCT CAST(TatoebaJPNENGLinks.JPNID AS INTEGER) AS id FROM TatoebaENGExamples JOIN "
    "TatoebaJPNENGLinks ON TatoebaENGExamples.ID = TatoebaJPNENGLinks.ENGID WHERE "
    "TatoebaENGExamples.example LIKE ? COLLATE NOCASE ORDER BY id ASC";
// The same rows, with the trigram index naming the candidate sentences
// (parameter 1, its MATCH query) and the LIKE (parameter 2) deciding. CROSS
// JOIN keeps that order; the links are found through their ENGID index by
// the id's decimal text, which the index is only built to rely on when every
// ENGID is written so (the plain comparison stays on top).
constexpr char kEnglishTextIndexed[] =
    "SELECT DISTINCT CAST(TatoebaJPNENGLinks.JPNID AS INTEGER) AS id FROM "
    "\"TatoebaENGExamples_fts\" CROSS JOIN TatoebaENGExamples ON TatoebaENGExamples.ID = "
    "\"TatoebaENGExamples_fts\".rowid CROSS JOIN TatoebaJPNENGLinks ON "
    "TatoebaJPNENGLinks.ENGID = CAST(TatoebaENGExamples.ID AS TEXT) AND TatoebaENGExamples.ID = "
    "TatoebaJPNENGLinks.ENGID WHERE \"TatoebaENGExamples_fts\" MATCH ? AND "
    "TatoebaENGExamples.example LIKE ? COLLATE NOCASE ORDER BY id ASC";
// The SQL spells the index table's name out as a literal; this stops the build if the shared
// constant is renamed and the two no longer agree.
static_assert(std::string_view(kEnglishTextIndexed).find(Razudud::kEnglishTextIndex) !=
              std::string_view::npos);
constexpr char kAudioOfExample[] = "SELECT AudioID FROM TatoebaAudio WHERE id=?;";
constexpr char kAuthorOfAudio[] = "SELECT Author FROM TatoebaAudio WHERE AudioID=?;";
constexpr char kLicenseOfAudio[] = "SELECT License FROM TatoebaAudio WHERE AudioID=?;";

constexpr char kAudioLink[] = "https://tatoeba.org/en/audio/download/{}";

// A caller's count reserves no more than this; a longer result grows as its
// rows come, so a huge count cannot allocate ahead of the rows.
constexpr std::uint64_t kMaxReserve = 4096;

using Ids = TatoebaSearch::Ids;
using Texts = TatoebaSearch::Texts;

// Runs the query; a database error is logged, located at the caller, and
// gives nothing.
template <typename Query>
auto guarded(std::string_view operation, Query&& query, std::string_view label = "Exception",
             std::source_location where = std::source_location::current())
    -> std::optional<decltype(query())> {
  // The optional keeps a failed query apart from one that found no rows. Callers rely on this to
  // avoid caching a failure and to fall back to another query. Exceptions of other types pass
  // through.
  try {
    return query();
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError(label, e, operation, where);
    return std::nullopt;
  }
}

// The vector is taken by value so that a caller can pass one with memory already reserved; the
// rows are appended to it.
Ids readIds(SQLite::Statement& statement, Ids ids = {}) {
  while (statement.executeStep()) ids.push_back(statement.getColumn(0).getUInt());
  return ids;
}

Texts readTexts(SQLite::Statement& statement) {
  Texts texts;
  while (statement.executeStep()) texts.push_back(statement.getColumn(0).getString());
  return texts;
}

// The SQL text with " LIMIT ?" when a limit is bound, then the closing ";".
std::string withLimit(const char* sql, bool limited, const char* end = ";") {
  // The base text must come without a semicolon, since the limit goes after its ORDER BY: "...
  // ORDER BY TatoebaID ASC" becomes "... ORDER BY TatoebaID ASC LIMIT ?;".
  return std::string(sql) + (limited ? " LIMIT ?" : "") + end;
}

// A count as the signed 64-bit LIMIT: beyond that range, no limit.
std::int64_t countLimit(std::uint64_t count) { return sqlLimit(count).value_or(count ? -1 : 0); }

Ids reservedIds(std::uint64_t count) {
  Ids ids;
  // The count is capped before it is narrowed to size_t: 10 reserves 10 places, a million reserves
  // 4096.
  ids.reserve(static_cast<std::size_t>(std::min(count, kMaxReserve)));
  return ids;
}

void logExpandedSql(const SQLite::Statement& statement) {
  // The level is checked first because expanding the SQL builds a new string with all the bound
  // values, which is wasted work when debug logging is off.
  if (tinylog::is_enabled(tinylog::debug)) VLOG_DEBUG("SQL: {}\n", statement.getExpandedSQL());
}

}  // namespace

std::string TatoebaSearch::tatoeba_example(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_example");
  // A hit is answered without touching the database.
  if (auto cached = exampleCache.get(id)) return *cached;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kExampleById);
    // The cached statement outlives this call and is stepped only once. Left unreset, it would
    // stay in the middle of its result and keep its read transaction open.
    ResetAfterUse reset(statement);
    statement.bind(1, id);
    // An unknown id is not cached, so a later call asks the database again.
    if (!statement.executeStep()) return "";
    std::string text = statement.getColumn(0).getString();
    exampleCache.put(id, text);
    return text;
  } catch (const SQLite::Exception& e) {
    VLOG_DEBUG("SQL exception: {0}\r\n", e.what());
    return "";
  }
}

Texts TatoebaSearch::translationQuery(const char* sql, unsigned int id) const {
  auto db = connectionOf(corpus);
  SQLite::Statement& statement = statements.acquire(*db, sql);
  statement.bind(1, id);
  // Reading until no row is left finishes the shared statement, so no separate reset is needed
  // here as it is in tatoeba_example.
  return readTexts(statement);
}

Texts TatoebaSearch::tatoeba_translation_eng(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_translation_eng");
  return guarded("tatoeba_translation_eng", [&] { return translationQuery(kTranslationEng, id); })
      .value_or(Texts{});
}

Texts TatoebaSearch::tatoeba_translation_rus(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_translation_rus");
  return guarded("tatoeba_translation_rus", [&] { return translationQuery(kTranslationRus, id); })
      .value_or(Texts{});
}

Ids TatoebaSearch::plainFormQuery(const std::string& plainForm, std::uint64_t limit) const {
  const auto bound = sqlLimit(limit);
  auto db = connectionOf(corpus);
  // The same bound value picks the SQL and decides on the second binding. The two must agree: the
  // unlimited text has no second parameter, and binding one would raise an error.
  SQLite::Statement& statement = statements.acquire(*db, bound ? kPlainFormLimited : kPlainFormAll);
  statement.bind(1, plainForm);
  if (bound) statement.bind(2, *bound);
  return readIds(statement);
}

Ids TatoebaSearch::examples_for_plain_form(const std::string& plainForm, std::uint64_t limit) const {
  VELRA_TIMED_AS("examples_for_plain_form");
  const auto query = [&] { return plainFormQuery(plainForm, limit); };
  // A limited query neither reads nor fills the cache, whose key is the plain form alone; a list
  // cut to 5 ids stored there would later be served as the complete one.
  if (sqlLimit(limit)) return guarded("examples_for_plain_form", query).value_or(Ids{});
  if (auto cached = plainFormCache.get(plainForm)) return *cached;
  auto ids = guarded("examples_for_plain_form", query);
  // A failed query returns here before the cache is filled, so an error is not remembered as "no
  // examples". A successful empty list is cached.
  if (!ids) return {};
  plainFormCache.put(plainForm, *ids);
  return std::move(*ids);
}

Ids TatoebaSearch::voicedIndexQuery(const char* sql, const std::string& word,
                                    std::uint64_t limit) const {
  const auto bound = sqlLimit(limit);
  auto db = connectionOf(corpus);
  // The SQL text is put together for this call and has no lasting address, so it cannot be a key
  // of the statement cache.
  SQLite::Statement statement(*db, withLimit(sql, bound.has_value()));
  statement.bind(1, word);
  if (bound) statement.bind(2, *bound);
  return readIds(statement);
}

Ids TatoebaSearch::voiced_examples_for_plain_form(const std::string& plainForm,
                                                  std::uint64_t limit) const {
  VELRA_TIMED_AS("voiced_examples_for_plain_form");
  VLOG_DEBUG("Searching for the plain form '{}' with audio\n", plainForm);
  return guarded("voiced_examples_for_plain_form",
                 [&] { return voicedIndexQuery(kVoicedPlainForm, plainForm, limit); })
      .value_or(Ids{});
}

Ids TatoebaSearch::example_ids_by_reading(const std::string& reading, std::uint64_t limit) const {
  VELRA_TIMED_AS("example_ids_by_reading");
  return guarded("example_ids_by_reading", [&] {
           const auto bound = sqlLimit(limit);
           auto db = connectionOf(corpus);
           // As in plainFormQuery, the chosen text and the number of bindings depend on the same
           // bound value.
           SQLite::Statement& statement =
               statements.acquire(*db, bound ? kReadingLimited : kReadingAll);
           statement.bind(1, reading);
           if (bound) statement.bind(2, *bound);
           return readIds(statement);
         })
      .value_or(Ids{});
}

Ids TatoebaSearch::example_ids_by_reading_with_audio(const std::string& reading,
                                                     std::uint64_t limit) const {
  VELRA_TIMED_AS("example_ids_by_reading_with_audio");
  return guarded("example_ids_by_reading_with_audio",
                 [&] { return voicedIndexQuery(kVoicedReading, reading, limit); })
      .value_or(Ids{});
}

Ids TatoebaSearch::inflectedFormQuery(const char* sql, const std::string& writtenForm) const {
  auto db = connectionOf(corpus);
  SQLite::Statement statement(*db, sql);
  statement.bind(1, writtenForm);
  // The first parameter must equal the indexed form, while this one finds the form anywhere in a
  // sentence: "abc" is bound as "abc" and then as "%abc%".
  statement.bind(2, "%" + writtenForm + "%");
  return readIds(statement);
}

Ids TatoebaSearch::example_ids_by_inflected_form(const std::string& writtenForm) const {
  VELRA_TIMED_AS("example_ids_by_inflected_form");
  return guarded("example_ids_by_inflected_form",
                 [&] { return inflectedFormQuery(kInflected, writtenForm); })
      .value_or(Ids{});
}

Ids TatoebaSearch::example_ids_by_inflected_form_with_audio(const std::string& writtenForm) const {
  VELRA_TIMED_AS("example_ids_by_inflected_form_with_audio");
  return guarded("example_ids_by_inflected_form_with_audio",
                 [&] { return inflectedFormQuery(kVoicedInflected, writtenForm); })
      .value_or(Ids{});
}

bool TatoebaSearch::hasEnglishTextIndex() const {
  try {
    return Razudud::hasEnglishTextIndex(*connectionOf(corpus));
  } catch (const SQLite::Exception&) {
    // A false answer here only sends the caller to the slower scan, so nothing is lost by not
    // logging.
    return false;  // the plain query reports the error
  }
}

Ids TatoebaSearch::englishTextQuery(const std::string& text, const std::string* match,
                                    std::uint64_t limit) const {
  const auto bound = sqlLimit(limit);
  auto db = connectionOf(corpus);
  SQLite::Statement statement(
      *db, withLimit(match ? kEnglishTextIndexed : kEnglishText, bound.has_value(), ""));
  // Positions shift with the chosen SQL: with a match query they are match 1, pattern 2 and limit
  // 3; without one, pattern 1 and limit 2.
  int parameter = 1;
  if (match) statement.bind(parameter++, *match);
  statement.bind(parameter++, "%" + text + "%");
  if (bound) statement.bind(parameter, *bound);
  // Logged after the last binding, so that the expanded text shows the real values.
  logExpandedSql(statement);
  return readIds(statement);
}

// SQLite refuses a LIKE pattern longer than its limit, so such a text can
// match nothing; it is answered before any phrase is built from it.
bool TatoebaSearch::beyondLikePattern(const std::string& text) const {
  std::size_t limit = 0;
  try {
    // A new limit of -1 makes sqlite3_limit report the current value without changing it.
    limit = static_cast<std::size_t>(
        sqlite3_limit(connectionOf(corpus)->getHandle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
  } catch (const SQLite::Exception&) {
    return false;  // the query reports the error
  }
  // Lengths are in bytes, and the 2 stands for the added wildcards. With a limit of 50000, a text
  // of 49998 bytes still passes and one of 49999 does not.
  if (text.size() + 2 <= limit) return false;  // the pattern is "%" + text + "%"
  VLOG_DEBUG("English text of {} bytes is longer than a LIKE pattern may be; no examples\n",
             text.size());
  return true;
}

// The trigram index serves texts with a run of three characters between
// wildcards; without the index, or when it fails, the plain scan answers.
Ids TatoebaSearch::examples_by_english_text(const std::string& text, std::uint64_t limit) const {
  VELRA_TIMED_AS("examples_by_english_text");
  VLOG_DEBUG("Searching for examples by English text: '{}'\n", text);
  // An empty text would give the pattern "%%", which matches every sentence.
  if (text.empty()) return {};
  if (beyondLikePattern(text)) return {};
  std::optional<Ids> ids;
  // The match query is built first, so the database is asked about the index only when the text
  // can use it.
  if (const auto match = trigramMatch(text); match && hasEnglishTextIndex()) {
    ids = guarded("examples_by_english_text",
                  [&] { return englishTextQuery(text, &*match, limit); });
  }
  // Reached without a value either when the index was not used or when its query failed. An
  // indexed query that succeeded with no rows holds an empty list and is not repeated.
  if (!ids) {
    ids = guarded("examples_by_english_text", [&] { return englishTextQuery(text, nullptr, limit); });
  }
  if (!ids) return {};
  VLOG_DEBUG("Found {} examples for English text '{}'\n", ids->size(), text);
  return std::move(*ids);
}

Ids TatoebaSearch::randomTranslatedQuery(const char* sql, const std::string* text,
                                         std::uint64_t count) const {
  auto db = connectionOf(corpus);
  SQLite::Statement& statement = statements.acquire(*db, sql);
  int parameter = 1;
  if (text) statement.bind(parameter++, *text);
  // Unlike the limits above, a count of 0 means no rows here. countLimit gives 0 for 0, and -1,
  // which SQLite reads as unlimited, for a count beyond the signed range.
  statement.bind(parameter, countLimit(count));
  return readIds(statement, reservedIds(count));
}

Ids TatoebaSearch::random_translated_examples(std::uint64_t count) const {
  VELRA_TIMED_AS("random_translated_examples");
  return guarded("random_translated_examples",
                 [&] { return randomTranslatedQuery(kRandomTranslated, nullptr, count); })
      .value_or(Ids{});
}

Ids TatoebaSearch::examples_containing(const std::string& text, std::uint64_t count) const {
  VELRA_TIMED_AS("examples_containing");
  // As a pattern, an empty text would match every translated sentence and return a random sample
  // unrelated to the request.
  if (text.empty()) return {};
  return guarded("examples_containing",
                 [&] { return randomTranslatedQuery(kContaining, &text, count); })
      .value_or(Ids{});
}

Ids TatoebaSearch::translated_examples_exactly(const std::string& text) const {
  VELRA_TIMED_AS("translated_examples_exactly");
  if (text.empty()) return {};
  // The ids read before an error are kept.
  Ids ids;
  // The rows go straight into the outer vector instead of through readIds, whose local list would
  // be lost when an exception leaves it.
  guarded("translated_examples_exactly", [&] {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kTranslatedExactly);
    statement.bind(1, text);
    while (statement.executeStep()) ids.push_back(statement.getColumn(0).getUInt());
    // guarded wraps the result in an optional, which cannot hold void, so the query has to return
    // something; the value is not used.
    return true;
  });
  return ids;
}

unsigned int TatoebaSearch::audio_for_example(unsigned int id) const {
  VELRA_TIMED_AS("audio_for_example");
  return guarded("audio_for_example", [&] {
           auto db = connectionOf(corpus);
           SQLite::Statement statement(*db, kAudioOfExample);
           statement.bind(1, id);
           // Only the first row is read, so a sentence with several recordings yields one of them;
           // 0 means that none was found.
           return statement.executeStep() ? statement.getColumn(0).getUInt() : 0u;
         })
      .value_or(0u);
}

namespace {

// The text column of the first recording row with that recording id.
std::string recordingText(Razudud::CorpusBase* corpus, const char* sql, unsigned int audioId) {
  auto db = connectionOf(corpus);
  SQLite::Statement statement(*db, sql);
  statement.bind(1, audioId);
  // An unknown recording id gives an empty text, the same answer the callers give after a database
  // error.
  return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
}

}  // namespace

std::string TatoebaSearch::author_for_audio_example(unsigned int audioId) const {
  VELRA_TIMED_AS("author_for_audio_example");
  return guarded("author_for_audio_example",
                 [&] { return recordingText(corpus, kAuthorOfAudio, audioId); }, "SQL Exception")
      .value_or(std::string());
}

std::string TatoebaSearch::license_for_audio_example(unsigned int audioId) const {
  VELRA_TIMED_AS("license_for_audio_example");
  return guarded("license_for_audio_example",
                 [&] { return recordingText(corpus, kLicenseOfAudio, audioId); }, "SQL Exception")
      .value_or(std::string());
}

std::string TatoebaSearch::url_for_audio_example(unsigned int number) const {
  VELRA_TIMED_AS("url_for_audio_example");
  // The link is built from the number alone, without asking the database whether such a recording
  // exists.
  std::string link = fmt::format(kAudioLink, number);
  VLOG_DEBUG("Downloading link for the audio for the sentence {}: {}\n", number, link);
  return link;
}

Ids TatoebaSearch::search(std::unique_ptr<SearchRequest>& request) const {
  VELRA_TIMED_AS("search");
  // The request is only borrowed through the reference and stays with the caller; a null one finds
  // nothing.
  if (!request) return {};
  using namespace TatoebaSearchStrategies;
  // The strategies are created anew for each search and share this object's corpus pointer. They
  // are gone when the call returns, so they add no lifetime requirement of their own.
  TatoebaSearchStrategies::CompositeStrategy composite(
      {std::make_shared<ReadingStrategy>(corpus), std::make_shared<KanjiStrategy>(corpus),
       std::make_shared<TranslationStrategy>(corpus), std::make_shared<InflectionStrategy>(corpus)});
  return composite.search(*request);
}

}  // namespace Search
