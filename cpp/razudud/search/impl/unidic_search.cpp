/*
 * Answers questions about words from the UniDic table: row ids, single columns, whole rows, costs,
 * accent types and the prefixes of a text. Every query first asks available(), which remembers
 * whether the table exists, then takes the corpus connection, acquires a prepared statement from
 * the shared cache, binds it and steps through it. The two single-row lookups by text also keep
 * their answers in caches of their own, and two absent-text filters can spare a query. This state
 * changes without a lock here, so calls on one object must not overlap.
 */
#include "razudud/search/impl/unidic_search.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

// A missing table is looked for again once this much time has passed.
constexpr std::int64_t kProbeIntervalNs = 30'000'000'000;
// Sizes the tables of prepared texts and also caps the count in prefixMorphemes. Both have to use
// this one value, because the count indexes the table directly.
constexpr std::size_t kMaxPrefixCodePoints = 20;

// Asking sqlite_master works whether or not the table exists, while a SELECT from a missing UniDic
// would already fail when it is prepared.
constexpr char kProbeSql[] = "SELECT 1 FROM sqlite_master WHERE type='table' AND name='UniDic';";
constexpr char kEntryById[] =
    "SELECT surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE ID = ?;";
constexpr char kLookupSql[] = "SELECT ID FROM UniDic WHERE surface = ? OR lemma = ? ORDER BY ID ASC;";
constexpr char kIdBySurfaceSql[] = "SELECT ID FROM UniDic WHERE surface = ? ORDER BY ID ASC;";
constexpr char kIdByLemmaSql[] = "SELECT ID FROM UniDic WHERE lemma = ? ORDER BY ID ASC;";

constexpr char kSurfaceByIdSql[] = "SELECT surface FROM UniDic WHERE ID = ?;";
constexpr char kLemmaByIdSql[] = "SELECT lemma FROM UniDic WHERE ID = ?;";
constexpr char kLemmaReadingByIdSql[] = "SELECT lemma_reading FROM UniDic WHERE ID = ?;";
constexpr char kPos1ByIdSql[] = "SELECT POS1 FROM UniDic WHERE ID = ?;";
constexpr char kPos2ByIdSql[] = "SELECT POS2 FROM UniDic WHERE ID = ?;";
constexpr char kConjugationTypeByIdSql[] = "SELECT conjugation_type FROM UniDic WHERE ID = ?;";
constexpr char kConjugationFormByIdSql[] = "SELECT conjugation_form FROM UniDic WHERE ID = ?;";

// The comparison (surface = ?) is 1 or 0, so a surface match sorts before a row that matches by
// lemma only. If row 5 matches by lemma and row 9 by surface, row 9 is returned; the id decides
// only among equals.
constexpr char kFirstRow[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE surface = ? OR lemma = ? ORDER BY (surface = ?) DESC, ID "
    "ASC LIMIT 1;";
// The cast makes costs compare as numbers even if they are stored as text, where '10' would sort
// before '9'. The id breaks ties, so the answer is the same on each run.
constexpr char kCheapestBySurface[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE surface = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC "
    "LIMIT 1;";
constexpr char kCheapestByLemma[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE lemma = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC "
    "LIMIT 1;";
// An aggregate without GROUP BY yields one row even when nothing matches, with NULL in it, so the
// reader has to test for NULL and not just for a row.
constexpr char kSurfaceCost[] =
    "SELECT MIN(CAST(cost AS INTEGER)) AS mcost FROM UniDic WHERE surface = ?;";
// Left without an ending because accentQuery may have to insert the reading condition before the
// ORDER BY.
constexpr char kAccentBySurface[] =
    "SELECT accent_type FROM UniDic WHERE surface = ? AND accent_type IS NOT NULL AND accent_type "
    "!= '' AND accent_type != '*'";
constexpr char kAccentReading[] = " AND lemma_reading = ?";
constexpr char kAccentOrder[] = " ORDER BY CAST(cost AS INTEGER) ASC, ID ASC LIMIT 1;";
// Relies on a rule of SQLite: with a single MIN() in the query, the plain columns come from the
// row that holds the minimum. A second aggregate or another function in its place could pair a
// surface's cost with the lemma or part of speech of a different row.
constexpr char kPrefixHead[] =
    "SELECT surface, lemma, lemma_reading, POS1, conjugation_type, conjugation_form, "
    "MIN(CAST(cost AS INTEGER)) AS mcost FROM UniDic WHERE surface IN (";
constexpr char kPrefixTail[] = ") GROUP BY surface;";
// Verbs and adjectives among the prefixes, every row of the longest one: one
// index search per prefix, shortest first as an IN list would give them,
// without the temporary table SQLite builds for such a list on every run.
constexpr char kPrefixRowsArm[] =
    "SELECT surface, lemma, lemma_reading, POS1, conjugation_type, conjugation_form, "
    "CAST(cost AS INTEGER), surface_base FROM UniDic WHERE surface = ?";
constexpr char kPrefixRowsVerbs[] = " AND POS1 IN ('動詞', '形容詞')";

using PrefixQueries = std::array<std::string, kMaxPrefixCodePoints + 1>;

// Gives one text per prefix count, indexed by the count itself, so entry 0 stays empty. For count
// 3 the middle part becomes "?,?,?" between head and tail.
PrefixQueries prefixQueries(const char* head, const char* tail) {
  PrefixQueries sql;
  for (std::size_t count = 1; count <= kMaxPrefixCodePoints; ++count) {
    sql[count] = head;
    sql[count] += '?';
    for (std::size_t i = 1; i < count; ++i) sql[count] += ",?";
    sql[count] += tail;
  }
  return sql;
}

// The queries of common_prefix_morphemes and prefix_rows for n prefixes, one
// text per n with a stable address, so that each count keeps its prepared
// statement.
const char* prefixQuery(std::size_t n) {
  static const PrefixQueries queries = prefixQueries(kPrefixHead, kPrefixTail);
  // n has to lie between 1 and kMaxPrefixCodePoints; the array access is unchecked, and entry 0
  // holds no SQL. prefixMorphemes keeps to this range.
  return queries[n].c_str();
}

// Joins one SELECT per prefix. For count 2 the text is the arm with ?1 and the verb condition,
// UNION ALL, then the arm with ?2 and no condition. Parameter i thus stands for the prefix of i
// code points, and the last arm is the longest prefix, which returns rows of any part of speech.
PrefixQueries prefixRowsQueries() {
  PrefixQueries sql;
  for (std::size_t count = 1; count <= kMaxPrefixCodePoints; ++count) {
    for (std::size_t i = 1; i <= count; ++i) {
      if (i > 1) sql[count] += " UNION ALL ";
      sql[count] += kPrefixRowsArm;
      // Completes the bare ? that ends the arm into a numbered parameter such as ?3.
      sql[count] += std::to_string(i);
      if (i < count) sql[count] += kPrefixRowsVerbs;
    }
    sql[count] += ';';
  }
  return sql;
}

const char* prefixRowsQuery(std::size_t n) {
  static const PrefixQueries queries = prefixRowsQueries();
  return queries[n].c_str();
}

// The byte after the code point that starts at `at` of well-formed UTF-8.
std::size_t nextCodePoint(const std::string& text, std::size_t at) {
  // Steps over the lead byte unconditionally, so the position always advances; the loop then skips
  // continuation bytes, which have the form 10xxxxxx. For a three-byte character at 0 the result
  // is 3.
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// The query of accent_type_by_surface, without and with the reading, one
// text each with a stable address, so that each keeps its prepared statement.
const char* accentQuery(bool byReading) {
  static const std::string bySurface = std::string(kAccentBySurface) + kAccentOrder;
  static const std::string byReadingToo = std::string(kAccentBySurface) + kAccentReading + kAccentOrder;
  return byReading ? byReadingToo.c_str() : bySurface.c_str();
}

std::string labelOf(const char* operation) { return std::string("UniDicSearch::") + operation; }

// Columns first..first+8 of the row: surface to conjugation_form.
void readTexts(const SQLite::Statement& row, int first, UniDicEntry& entry) {
  // The order has to match the select lists of kEntryById, kFirstRow and the two cheapest-row
  // queries, because columns are read by position and a swap would go unnoticed.
  std::string* fields[] = {&entry.surface, &entry.lemma,    &entry.lemma_reading,
                           &entry.POS1,    &entry.POS2,     &entry.POS3,
                           &entry.POS4,    &entry.conjugation_type, &entry.conjugation_form};
  for (std::string* field : fields) *field = row.getColumn(first++).getString();
}

}  // namespace

// `lookingUp` is formatted with the word alone, `found` with the number of rows and then the word,
// so their placeholders have to follow that order.
struct UniDicSearch::IdQuery {
  const char* operation;
  const char* sql;
  int bindings;  // the word is bound to parameters 1..bindings
  const char* lookingUp;
  const char* found;
};

struct UniDicSearch::ColumnQuery {
  const char* operation;
  const char* sql;
};

// The steady clock is not moved by changes to the system time, so such a change can neither
// stretch nor skip the wait between probes.
std::int64_t UniDicSearch::steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Inside the parentheses `clock` means the parameter, which hides the member of the same name, so
// the argument is moved into the member.
UniDicSearch::UniDicSearch(Razudud::CorpusBase* corpus, Clock clock)
    : corpus(corpus), clock(std::move(clock)) {}

// Present is final, while Absent holds only until the interval has passed. After a failed look at
// second 0, a call at second 29 returns false without a query, and one at second 30 looks again.
// Unknown skips the wait, so the first call always probes.
bool UniDicSearch::available() {
  VELRA_TIMED_AS("available");
  const std::int64_t now = clock();
  if (availability == UniDicAvailability::Present) return true;
  if (availability == UniDicAvailability::Absent && now - last_probe < kProbeIntervalNs)
    return false;
  const UniDicAvailability before = availability;
  // Set before the probe runs, so a probe that throws also starts a new waiting interval instead
  // of being repeated on the next call.
  last_probe = now;
  bool found = false;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement probe(*db, kProbeSql);
    found = probe.executeStep();
  } catch (const std::exception& e) {
    // An error leaves `found` false and is therefore treated like a missing table: lookups stay
    // off until a later probe succeeds.
    Razudud::logDatabaseError(labelOf("available"), e, "available");
  }
  if (found) {
    availability = UniDicAvailability::Present;
    // Logged only on the change from Absent; a table found at the first look is the normal case
    // and stays silent.
    if (before == UniDicAvailability::Absent) VLOG_INFO("UniDic is now installed; its lookups are on\n");
    return true;
  }
  availability = UniDicAvailability::Absent;
  // True for the first look only, since later ones start from Absent; without it the message would
  // return with every probe.
  if (before != UniDicAvailability::Absent)
    VLOG_INFO("UniDic is not installed in this corpus; its lookups are skipped until it is imported\n");
  return false;
}

// Shared by the three id lookups, which differ only in their IdQuery. An empty word, a missing
// table and a database error all give an empty list.
std::vector<std::uint32_t> UniDicSearch::ids(const IdQuery& query, const std::string& word) {
  if (!available() || word.empty()) return {};
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, query.sql);
    // The statement stays in the cache after this call, so the guard covers every way out of the
    // scope, including an exception. It is declared after `db` and so is destroyed while the
    // connection handle still exists.
    ResetAfterUse reset(statement);
    for (int parameter = 1; parameter <= query.bindings; ++parameter) statement.bind(parameter, word);
    VLOG_DEBUG(fmt::runtime(query.lookingUp), word);
    std::vector<std::uint32_t> found;
    while (statement.executeStep()) found.push_back(statement.getColumn(0).getUInt());
    VLOG_DEBUG(fmt::runtime(query.found), found.size(), word);
    return found;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError(labelOf(query.operation), e, query.operation);
    return {};
  }
}

std::vector<std::uint32_t> UniDicSearch::lookup(const std::string& word) {
  VELRA_TIMED_AS("lookup");
  // The word goes to both placeholders of kLookupSql, hence 2 bindings. A row whose surface and
  // lemma both equal the word still appears once, because OR tests each row a single time.
  static constexpr IdQuery kQuery = {"lookup", kLookupSql, 2,
                                     "UniDicSearch::lookup - Looking up word '{}'",
                                     "UniDicSearch::lookup - Found {} entries for '{}'"};
  return ids(kQuery, word);
}

std::vector<std::uint32_t> UniDicSearch::id_by_surface(const std::string& surface) {
  VELRA_TIMED_AS("id_by_surface");
  static constexpr IdQuery kQuery = {"id_by_surface", kIdBySurfaceSql, 1,
                                     "UniDicSearch::id_by_surface - Looking up surface '{}'",
                                     "UniDicSearch::id_by_surface - Found {} entries for '{}'"};
  return ids(kQuery, surface);
}

std::vector<std::uint32_t> UniDicSearch::id_by_lemma(const std::string& lemma) {
  VELRA_TIMED_AS("id_by_lemma");
  static constexpr IdQuery kQuery = {"id_by_lemma", kIdByLemmaSql, 1,
                                     "UniDicSearch::id_by_lemma - Looking up lemma '{}'",
                                     "UniDicSearch::id_by_lemma - Found {} entries for '{}'"};
  return ids(kQuery, lemma);
}

// An unknown id, an empty cell, a missing table and a failed query all come back as an empty
// string; callers that must tell a missing row apart can use get_entry, which at least returns
// nullopt for it.
std::string UniDicSearch::column(const ColumnQuery& query, std::uint32_t id) {
  if (!available()) return {};
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, query.sql);
    ResetAfterUse reset(statement);
    statement.bind(1, id);
    return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError(labelOf(query.operation), e, query.operation);
    return {};
  }
}

std::string UniDicSearch::surface_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("surface_by_id");
  // The ColumnQuery is a temporary that lives until column() returns, but the SQL it points to is
  // a constant with a stable address, which the statement cache needs.
  return column({"surface_by_id", kSurfaceByIdSql}, id);
}

std::string UniDicSearch::lemma_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("lemma_by_id");
  return column({"lemma_by_id", kLemmaByIdSql}, id);
}

std::string UniDicSearch::lemma_reading_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("lemma_reading_by_id");
  return column({"lemma_reading_by_id", kLemmaReadingByIdSql}, id);
}

std::string UniDicSearch::pos1_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("pos1_by_id");
  return column({"pos1_by_id", kPos1ByIdSql}, id);
}

std::string UniDicSearch::pos2_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("pos2_by_id");
  return column({"pos2_by_id", kPos2ByIdSql}, id);
}

std::string UniDicSearch::conjugation_type_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("conjugation_type_by_id");
  return column({"conjugation_type_by_id", kConjugationTypeByIdSql}, id);
}

std::string UniDicSearch::conjugation_form_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("conjugation_form_by_id");
  return column({"conjugation_form_by_id", kConjugationFormByIdSql}, id);
}

std::optional<UniDicEntry> UniDicSearch::get_entry(std::uint32_t id) {
  VELRA_TIMED_AS("get_entry");
  if (!available()) return std::nullopt;
  try {
    UniDicEntry entry;
    // Taken from the argument because kEntryById does not select ID; for the same reason the texts
    // start at column 0 here and at column 1 in oneRow.
    entry.ID = id;
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kEntryById);
    ResetAfterUse reset(statement);
    statement.bind(1, id);
    if (!statement.executeStep()) {
      VLOG_DEBUG("UniDicSearch::get_entry - Entry {} not found", id);
      return std::nullopt;
    }
    readTexts(statement, 0, entry);
    VLOG_DEBUG("UniDicSearch::get_entry - Found entry {} - surface='{}', lemma='{}', POS1='{}'", id,
               entry.surface, entry.lemma, entry.POS1);
    return entry;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError(labelOf("get_entry"), e, "get_entry");
    return std::nullopt;
  }
}

namespace {

// The one row of a statement that selects ID and the nine texts; throws the
// database's error.
std::optional<UniDicEntry> oneRow(SQLite::Statement& statement, const std::string& word) {
  ResetAfterUse reset(statement);
  // Binds the same word to every parameter, which is three times for kFirstRow and once for the
  // cheapest-row queries. A statement with a parameter of another meaning cannot go through this
  // function.
  for (int parameter = 1; parameter <= statement.getBindParameterCount(); ++parameter)
    statement.bind(parameter, word);
  if (!statement.executeStep()) return std::nullopt;
  UniDicEntry entry;
  entry.ID = statement.getColumn(0).getUInt();
  readTexts(statement, 1, entry);
  return entry;
}

}  // namespace

// Throws the database's error, so that a failed query stays out of the cache.
std::optional<UniDicEntry> UniDicSearch::firstRow(const std::string& word) {
  auto db = connectionOf(corpus);
  std::optional<UniDicEntry> entry = oneRow(statements.acquire(*db, kFirstRow), word);
  if (!entry) {
    VLOG_DEBUG("UniDicSearch::lookup_first - No entries found for '{}'", word);
    return std::nullopt;
  }
  VLOG_DEBUG("UniDicSearch::lookup_first - Found entry (ID={}) surface='{}', lemma='{}', POS1='{}'",
             entry->ID, entry->surface, entry->lemma, entry->POS1);
  return entry;
}

// Tries the surface first and returns at once on a hit, so a lemma row never wins over a surface
// row, however cheap it is. Errors are left to cachedRow, which then stores nothing.
std::optional<UniDicEntry> UniDicSearch::cheapestRow(const std::string& word) {
  auto db = connectionOf(corpus);
  // The row of the surface, else of the lemma; a column that surely lacks
  // the text is not asked.
  const std::pair<const char*, AbsentTexts*> queries[] = {{kCheapestBySurface, &absentSurfaces},
                                                          {kCheapestByLemma, &absentLemmas}};
  for (const auto& [sql, absent] : queries) {
    if (absent->surelyAbsent(*db, word)) continue;
    if (std::optional<UniDicEntry> entry = oneRow(statements.acquire(*db, sql), word)) return entry;
    // Reached only when the query ran and found no row; a column skipped by the filter or a query
    // that threw is not counted as a miss.
    absent->countMiss(*db);
  }
  return std::nullopt;
}

std::optional<UniDicEntry> UniDicSearch::cachedRow(
    const char* operation, LruCache<std::string, std::optional<UniDicEntry>>& cache,
    std::optional<UniDicEntry> (UniDicSearch::*row)(const std::string&), const std::string& word) {
  // There are two levels here: the outer value tells whether the word is cached, the inner
  // optional whether a row was found. A cached nullopt is thus a full answer and spares the query.
  if (auto cached = cache.get(word)) return *cached;
  // An empty word gets no query and never enters the cache.
  if (word.empty()) return std::nullopt;
  std::optional<UniDicEntry> answer;
  try {
    answer = (this->*row)(word);
  } catch (const SQLite::Exception& e) {
    // A passing failure must not make the word "not found" while cached.
    Razudud::logDatabaseError(labelOf(operation), e, operation);
    return std::nullopt;
  }
  // Reached only after a query that succeeded, so a stored nullopt means that no row was found,
  // not that the lookup failed.
  cache.put(word, answer);
  return answer;
}

std::optional<UniDicEntry> UniDicSearch::lookup_first(const std::string& word) {
  VELRA_TIMED_AS("lookup_first");
  // Checked before the cache, so nothing is stored while the table is missing; words asked for in
  // that time are not remembered as not found once UniDic is imported.
  if (!available()) return std::nullopt;
  VLOG_DEBUG("UniDicSearch::lookup_first - Looking up '{}'", word);
  return cachedRow("lookup_first", lookup_cache, &UniDicSearch::firstRow, word);
}

std::optional<UniDicEntry> UniDicSearch::lookup_cheapest(const std::string& word) {
  VELRA_TIMED_AS("lookup_cheapest");
  if (!available()) return std::nullopt;
  // Uses a cache of its own because the two lookups can differ for one word: lookup_first goes by
  // lowest id, this one by lowest cost.
  return cachedRow("lookup_cheapest", cheapest_cache, &UniDicSearch::cheapestRow, word);
}

std::optional<int> UniDicSearch::surface_cost(const std::string& surface) {
  VELRA_TIMED_AS("surface_cost");
  if (!available() || surface.empty()) return std::nullopt;
  try {
    auto db = connectionOf(corpus);
    if (absentSurfaces.surelyAbsent(*db, surface)) return std::nullopt;
    SQLite::Statement& statement = statements.acquire(*db, kSurfaceCost);
    ResetAfterUse reset(statement);
    statement.bind(1, surface);
    // kSurfaceCost returns a row even for an unknown surface, so the NULL test is what detects it.
    // Without it, the NULL would be read as cost 0, a plausible value.
    if (!statement.executeStep() || statement.getColumn(0).isNull()) {
      absentSurfaces.countMiss(*db);
      return std::nullopt;
    }
    return statement.getColumn(0).getInt();
  } catch (const std::exception& e) {
    Razudud::logDatabaseError(labelOf("surface_cost"), e, "surface_cost");
    return std::nullopt;
  }
}

std::string UniDicSearch::accent_type_by_surface(const std::string& surface,
                                                 const std::string& lemma_reading) {
  VELRA_TIMED_AS("accent_type_by_surface");
  if (!available() || surface.empty()) return {};
  // An empty reading selects the SQL without the reading condition, so rows of any reading compete
  // on cost.
  const bool byReading = !lemma_reading.empty();
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, accentQuery(byReading));
    ResetAfterUse reset(statement);
    statement.bind(1, surface);
    // The column is compared with the katakana form, so a reading given as たべる is looked up as
    // タベル.
    if (byReading) statement.bind(2, KanaProc::hiraganaToKatakana(lemma_reading));
    return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
  } catch (const SQLite::Exception&) {
    return {};
  }
}

std::vector<PrefixMorpheme> UniDicSearch::common_prefix_morphemes(const std::string& text) {
  VELRA_TIMED_AS("common_prefix_morphemes");
  // Both prefix searches share prefixMorphemes and differ in the function that supplies the SQL.
  // This one returns seven columns, that of prefix_rows eight, with surface_base last.
  return prefixMorphemes("common_prefix_morphemes", prefixQuery, text);
}

std::vector<PrefixMorpheme> UniDicSearch::prefix_rows(const std::string& text) {
  VELRA_TIMED_AS("prefix_rows");
  return prefixMorphemes("prefix_rows", prefixRowsQuery, text);
}

std::vector<PrefixMorpheme> UniDicSearch::prefixMorphemes(const char* operation, const char* (*query)(std::size_t),
                                                          const std::string& text) {
  if (!available() || text.empty()) return {};
  const std::u32string codePoints = UnicodeConvert::detail::utf8ToUtf32(text);
  // The text itself is not empty here, so this means that decoding gave nothing. Going on would
  // make n zero and pick the empty entry of the query table.
  if (codePoints.empty()) return {};
  // A text of 25 code points is searched with its first 20 prefixes only, so the longest prefix is
  // then the one of 20 code points, not the whole text.
  const std::size_t n = std::min(codePoints.size(), kMaxPrefixCodePoints);
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, query(n));
    ResetAfterUse reset(statement);
    // The text decoded, so it is well-formed: each prefix is its own bytes up
    // to the next lead byte, with no encoding back.
    std::size_t end = 0;
    // For 食べる, with three bytes per character, `end` becomes 3, 6 and 9, and parameters 1 to 3 get
    // 食, 食べ and 食べる. Parameter i has to be the prefix of i code points, because prefixRowsQueries
    // treats the last one as the longest.
    for (std::size_t i = 1; i <= n; ++i) {
      end = nextCodePoint(text, end);
      // substr returns a temporary, which is fine because this bind copies the text; bindNoCopy
      // would leave SQLite with a dangling pointer.
      statement.bind(static_cast<int>(i), text.substr(0, end));
    }
    std::vector<PrefixMorpheme> morphemes;
    while (statement.executeStep()) {
      PrefixMorpheme m;
      // Follows the first six columns of both select lists, which have to stay in the same order;
      // the cost comes next at index 6.
      std::string* fields[] = {&m.surface, &m.lemma, &m.lemma_reading,
                               &m.POS1, &m.conjugation_type, &m.conjugation_form};
      int index = 0;
      for (std::string* field : fields) *field = statement.getColumn(index++).getString();
      m.mcost = statement.getColumn(index++).getInt();
      // `index` is 7 here. The grouped query has seven columns, so the count test fails and
      // surface_base keeps its default; the other has eight. The count has to be tested first,
      // since reading a column out of range throws.
      if (statement.getColumnCount() > index && !statement.getColumn(index).isNull())
        m.surface_base = statement.getColumn(index).getString();
      morphemes.push_back(std::move(m));
    }
    return morphemes;
  } catch (const SQLite::Exception& e) {
    // Morphemes gathered before the error are dropped, so a caller never works with part of the
    // prefixes.
    Razudud::logDatabaseError(labelOf(operation), e, operation);
    return {};
  }
}

}  // namespace Search
