// Relations and priority of Search::JmdictSearch: cross-references,
// antonyms, homophones, priority tags and the priority score of an entry.
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "corpus/database_error_log.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/cross_references.h"
#include "razudud/search/impl/jmdict_search.h"
#include "razudud/search/impl/priority_score.h"
#include "razudud/search/impl/row_readers.h"
#include "razudud/search/impl/sense_number.h"

namespace Search {

namespace {

constexpr char kCrossRefsSql[] =
    "SELECT xref FROM SenseElement WHERE entry_id=? AND xref IS NOT NULL AND xref<>'';";
constexpr char kAntonymsNumberedSql[] =
    "SELECT ant, COALESCE(sense_no, 0) AS sense_no FROM SenseElement WHERE entry_id=? AND ant IS "
    "NOT NULL AND ant<>'';";
// For a corpus without sense numbers: the SQL must not name the missing column, or preparing it
// would fail. It gives 0 under the same column name, so the reading loop serves both queries.
constexpr char kAntonymsUnnumberedSql[] =
    "SELECT ant, 0 AS sense_no FROM SenseElement WHERE entry_id=? AND ant IS NOT NULL AND "
    "ant<>'';";
// The join keeps only entries that also have a writing, so kana-only entries are left out.
// DISTINCT is needed because an entry with two writings would otherwise come twice.
constexpr char kHomophonesSql[] =
    "SELECT DISTINCT r.entry_id FROM ReadElement r JOIN KanjiElement k ON k.entry_id = "
    "r.entry_id WHERE r.reb = ?;";
// UNION ALL keeps repeats, so tags shared by several rows come once for each row.
constexpr char kPriorityTagsSql[] =
    "SELECT ke_pri AS p FROM KanjiElement WHERE keb=? UNION ALL SELECT re_pri AS p FROM "
    "ReadElement WHERE reb=?;";
// In this query and the next, the form must come first and its tags second, because scoreForms
// reads the columns by position.
constexpr char kWritingPrioritiesSql[] = "SELECT keb, ke_pri FROM KanjiElement WHERE entry_id=?;";
constexpr char kReadingPrioritiesSql[] = "SELECT reb, re_pri FROM ReadElement WHERE entry_id=?;";

// The best score of all forms, and of the forms equal to surface.
struct Scores {
  unsigned int all = 0;
  unsigned int match = 0;
};

// Raises the scores it is given and never resets them, so calls for writings and readings can add
// to one result.
void scoreForms(SQLite::Statement& forms, const std::string& surface, Scores& scores) {
  while (forms.executeStep()) {
    const unsigned int score = priorityScore(forms.getColumn(1).getString());
    scores.all = std::max(scores.all, score);
    // An empty surface means that no form is asked for, so match stays as it was.
    if (!surface.empty() && forms.getColumn(0).getString() == surface)
      scores.match = std::max(scores.match, score);
  }
}

}  // namespace

JmdictSearch::Ids JmdictSearch::cross_refs_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("cross_refs_by_id");
  std::vector<std::string> texts;
  // The texts are read in full and the statement is gone before the lookups below start their own
  // queries.
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, kCrossRefsSql);
    rows.bind(1, entryId);
    texts = readTexts(rows);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "cross_refs_by_id");
    return {};
  }
  Ids related;
  for (const auto& text : texts) {
    for (const auto& reference : parseCrossReferences(text)) {
      Ids ids = id_by_kanji(reference.word);
      // Readings are tried only when no writing matches, so a word found as a writing never brings
      // in entries that merely share its sound.
      if (ids.empty()) ids = id_by_reading(reference.word);
      // Leaves out the entry itself and keeps each id where it first appeared: for entry 7,
      // lookups giving 3, 7 and then 3, 9 yield 3, 9.
      for (unsigned int id : ids)
        if (id != entryId && std::find(related.begin(), related.end(), id) == related.end())
          related.push_back(id);
    }
  }
  return related;
}

std::vector<JmdictAntonym> JmdictSearch::antonyms_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("antonyms_by_id");
  const char* sql = corpusHasSenseNumbers() ? kAntonymsNumberedSql : kAntonymsUnnumberedSql;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement rows(*db, sql);
    rows.bind(1, entryId);
    std::vector<JmdictAntonym> antonyms;
    while (rows.executeStep()) {
      // This number comes from the row, while reference.sense is parsed from the antonym text. One
      // row can hold several references, and they all get the same row number.
      const int senseNo = senseNumberOf(rows.getColumn("sense_no"));
      for (auto& reference : parseCrossReferences(rows.getColumn("ant").getString()))
        antonyms.push_back({std::move(reference.word), reference.sense, senseNo});
    }
    return antonyms;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "antonyms_by_id");
    return {};
  }
}

// Takes a reading, not an entry, so the entry a caller started from is among the ids too if it has
// a writing.
JmdictSearch::Ids JmdictSearch::homophones_by_reading(const std::string& reading) {
  VELRA_TIMED_AS("homophones_by_reading");
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& rows = statements.acquire(*db, kHomophonesSql);
    rows.bind(1, reading);
    return readIds(rows);
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "homophones_by_reading");
    return {};
  }
}

JmdictSearch::Texts JmdictSearch::priority_tags(const std::string& word) const {
  VELRA_TIMED_AS("priority_tags");
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& rows = statements.acquire(*db, kPriorityTagsSql);
    ResetAfterUse reset(rows);
    rows.bind(1, word);
    // Each half of the union has its own placeholder, and both need the word.
    rows.bind(2, word);
    Texts tags;
    while (rows.executeStep()) {
      std::string tag = rows.getColumn(0).getString();
      // Forms without a priority are dropped here, so an empty result can also mean a known word
      // without tags.
      if (!tag.empty()) tags.push_back(std::move(tag));
    }
    return tags;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "priority_tags");
    return {};
  }
}

unsigned int JmdictSearch::priority_score_by_id(unsigned int entryId, const std::string& surface) {
  VELRA_TIMED_AS("priority_score_by_id");
  try {
    auto db = connectionOf(corpus);
    // Shared by both passes below, so the best score is taken over writings and readings together.
    Scores scores;
    for (const char* sql : {kWritingPrioritiesSql, kReadingPrioritiesSql}) {
      SQLite::Statement& forms = statements.acquire(*db, sql);
      forms.bind(1, entryId);
      scoreForms(forms, surface, scores);
    }
    // A matching form counts on top of the best one. With forms scoring 5 and 3, a surface equal
    // to the second gives 5 + 3 = 8, one equal to the first gives 10, and no match gives 5.
    return scores.all + scores.match;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "priority_score_by_id");
    return 0;
  }
}

}  // namespace Search
