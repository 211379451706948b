// The sense filter of Search::JmdictSearch: which senses the learner's
// hidden groups cover, and the gloss lists that leave them out.
#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/jmdict_search.h"
#include "razudud/search/impl/row_readers.h"
#include "razudud/search/impl/sense_number.h"
#include "razudud/sense_tags.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

// Counts the columns named sense_no in two tables, so the sum is 0, 1 or 2. A table that does not
// exist adds 0 rather than an error.
constexpr char kProbeSql[] =
    "SELECT (SELECT COUNT(*) FROM pragma_table_info(?) WHERE name=?) + (SELECT COUNT(*) FROM "
    "pragma_table_info(?) WHERE name=?);";
// COALESCE turns a missing number into 0, which the readers below take as "belongs to no sense".
constexpr char kHiddenMiscSql[] =
    "SELECT misc, COALESCE(sense_no, 0) AS sense_no FROM MISC WHERE entry_id=?;";
// Only the presence of a dialect counts, not which one: the dialect group hides them all alike.
constexpr char kDialectSensesSql[] =
    "SELECT COALESCE(sense_no, 0) AS sense_no FROM SenseElement WHERE entry_id=? AND dial IS NOT "
    "NULL AND dial<>'';";
// Rows with a NULL or 0 number drop out here, so unnumbered glosses have no say in
// allSensesHidden.
constexpr char kGlossSensesSql[] =
    "SELECT DISTINCT sense_no FROM GLOSS WHERE entry_id=? AND g_lang=? AND sense_no>0;";
constexpr char kGlossesNumberedSql[] =
    "SELECT gloss, COALESCE(sense_no, 0) AS sense_no FROM GLOSS WHERE entry_id=? AND g_lang=? "
    "ORDER BY ID ASC;";
// Has the same two columns as the numbered query, with a constant 0, so shownGlosses can read
// either result and hides nothing from this one.
constexpr char kGlossesUnnumberedSql[] =
    "SELECT gloss, 0 AS sense_no FROM GLOSS WHERE entry_id=? AND g_lang=? ORDER BY ID ASC;";
constexpr char kGlossesOfSenseSql[] =
    "SELECT gloss FROM GLOSS WHERE entry_id=? AND g_lang=? AND sense_no=? ORDER BY ID ASC;";

constexpr char kEnglish[] = "eng";

// Each text once, the first row deciding; those of hidden senses left out
// unless every text is hidden.
JmdictSearch::Texts shownGlosses(SQLite::Statement& rows, const std::unordered_set<int>& hidden) {
  // With sense 1 hidden and the rows (fish, 1), (fish, 2), (angler, 2), the second fish is skipped
  // as seen, so all becomes fish, angler and shown becomes angler alone.
  JmdictSearch::Texts all;
  JmdictSearch::Texts shown;
  std::unordered_set<std::string> seen;
  while (rows.executeStep()) {
    std::string gloss = rows.getColumn(0).getString();
    if (!seen.insert(gloss).second) continue;
    const int sense = senseNumberOf(rows.getColumn(1));
    // The copy into shown has to come before the move into all, which empties gloss.
    if (sense == 0 || hidden.count(sense) == 0) shown.push_back(gloss);
    all.push_back(std::move(gloss));
  }
  // Without any row both lists are empty, and so is the answer.
  return shown.empty() ? all : shown;
}

}  // namespace

std::optional<bool> JmdictSearch::probeSenseNumbers() {
  // The answer is kept for the life of the object, so a corpus that gains the columns later is
  // noticed only by a new JmdictSearch.
  if (senseNumbersChecked) return hasSenseNumbers;
  senseNumbersChecked = true;
  hasSenseNumbers = false;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement probe(*db, kProbeSql);
    probe.bind(1, "GLOSS");
    probe.bind(2, "sense_no");
    probe.bind(3, "MISC");
    probe.bind(4, "sense_no");
    // Only 2 will do: with the column in just one of the tables the sum is 1, and filtering stays
    // off.
    hasSenseNumbers = probe.executeStep() && probe.getColumn(0).getInt64() == 2;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "corpusHasSenseNumbers");
    // An error says nothing about the corpus: ask again next time.
    senseNumbersChecked = false;
    return std::nullopt;
  }
  // Reached once per settled answer, since later calls return at the top, so the notice is not
  // repeated for every entry.
  if (!hasSenseNumbers)
    VLOG_INFO(
        "JMdict: corpus has no sense numbers; sense filtering is off until the dictionaries are "
        "rebuilt\n");
  return hasSenseNumbers;
}

// Folds "unknown because of an error" into false. Callers that must tell the two apart, as
// gloss_by_id does before caching, use probeSenseNumbers itself.
bool JmdictSearch::corpusHasSenseNumbers() { return probeSenseNumbers().value_or(false); }

std::unordered_set<int> JmdictSearch::queryHiddenSenses(unsigned int entryId) {
  const Razudud::SenseTags::Mask& mask = Razudud::SenseTags::processMask();
  std::unordered_set<int> hidden;
  // With nothing to hide, the database is not asked at all.
  if (mask.empty()) return hidden;
  auto db = connectionOf(corpus);
  SQLite::Statement& tags = statements.acquire(*db, kHiddenMiscSql);
  tags.bind(1, entryId);
  while (tags.executeStep()) {
    const int sense = senseNumberOf(tags.getColumn(1));
    // Sense 0 must never enter the set, as it stands for rows without a number and not for a real
    // sense.
    if (sense != 0 && mask.hidesMiscTag(tags.getColumn(0).getString())) hidden.insert(sense);
  }
  // The dialect query is separate because dialects are stored with the senses and not among the
  // misc tags; it runs only when that group is hidden.
  if (!mask.has(Razudud::SenseTags::Group::Dialect)) return hidden;
  SQLite::Statement& dialects = statements.acquire(*db, kDialectSensesSql);
  dialects.bind(1, entryId);
  while (dialects.executeStep()) {
    const int sense = senseNumberOf(dialects.getColumn(0));
    if (sense != 0) hidden.insert(sense);
  }
  return hidden;
}

// An error looks the same as "nothing hidden" here, which is why gloss_by_id calls
// queryHiddenSenses directly.
std::unordered_set<int> JmdictSearch::hiddenSenses(unsigned int entryId) {
  if (!corpusHasSenseNumbers()) return {};
  try {
    return queryHiddenSenses(entryId);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "hiddenSenses");
    return {};
  }
}

bool JmdictSearch::allSensesHidden(unsigned int entryId) {
  if (!corpusHasSenseNumbers()) return false;
  const auto hidden = hiddenSenses(entryId);
  if (hidden.empty()) return false;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& senses = statements.acquire(*db, kGlossSensesSql);
    ResetAfterUse reset(senses);  // the first shown sense ends the read early
    senses.bind(1, entryId);
    senses.bind(2, kEnglish);
    // Guards the entry without a numbered English gloss, for which the loop never runs and the
    // answer must be false. With senses 1 and 2 hidden, rows 1, 2 give true, while rows 1, 3 give
    // false at 3.
    bool any = false;
    while (senses.executeStep()) {
      if (hidden.count(senseNumberOf(senses.getColumn(0))) == 0) return false;
      any = true;
    }
    return any;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "allSensesHidden");
    return false;
  }
}

JmdictSearch::Texts JmdictSearch::gloss_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("gloss_by_id");
  if (auto cached = glossesById.get(entryId)) return std::move(*cached);
  // A list built while a database error hid the filter is given out but not
  // kept, so the next call filters again.
  const std::optional<bool> numbered = probeSenseNumbers();
  // A settled "no sense numbers" also counts as filtered: such a list is final and may be cached.
  bool filtered = numbered.has_value();
  std::unordered_set<int> hidden;
  if (numbered.value_or(false)) {
    try {
      hidden = queryHiddenSenses(entryId);
    } catch (const SQLite::Exception& e) {
      Razudud::logDatabaseError("Exception", e, "hiddenSenses");
      filtered = false;
    }
  }
  try {
    auto db = connectionOf(corpus);
    // The numbered query names sense_no and would fail to prepare on a corpus without it, so an
    // unknown or negative probe takes the other one.
    SQLite::Statement& rows = statements.acquire(
        *db, numbered.value_or(false) ? kGlossesNumberedSql : kGlossesUnnumberedSql);
    rows.bind(1, entryId);
    rows.bind(2, kEnglish);
    Texts glosses = shownGlosses(rows, hidden);
    if (filtered) glossesById.put(entryId, glosses);
    return glosses;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "gloss_by_id");
    return {};
  }
}

JmdictSearch::Texts JmdictSearch::gloss_by_sense(unsigned int entryId, int senseNo) {
  // 0 marks rows without a number, so it is refused and not looked up as a sense.
  if (senseNo <= 0) return {};
  if (!corpusHasSenseNumbers()) return {};
  try {
    auto db = connectionOf(corpus);
    // The hidden groups are not applied here: a caller naming a hidden sense still gets its
    // glosses, repeated texts included.
    SQLite::Statement& rows = statements.acquire(*db, kGlossesOfSenseSql);
    rows.bind(1, entryId);
    rows.bind(2, kEnglish);
    rows.bind(3, senseNo);
    return readTexts(rows);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "gloss_by_sense");
    return {};
  }
}

}  // namespace Search
