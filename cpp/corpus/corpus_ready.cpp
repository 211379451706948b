/*
 * Builds what search needs in the main corpus, then reads the schema back to judge the outcome.
 * ensureIndexes logs its failures instead of returning them, so the answer rests on what
 * sqlite_master and user_version hold afterwards. Table and index names are each read once into a
 * set, from which the counts and the log line are made.
 */
#include "corpus/corpus_ready.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <set>
#include <string>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_indexes.h"
#include "corpus/english_text_index.h"
#include "corpus/step_notes.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace DictManagement {

namespace {

std::set<std::string> namesOf(SQLite::Database& db, const char* type) {
  std::set<std::string> names;
  SQLite::Statement list(db, "SELECT name FROM sqlite_master WHERE type = ?;");
  list.bind(1, type);
  while (list.executeStep()) names.insert(list.getColumn(0).getString());
  return names;
}

// Looks for the index first. Without it, both the sentence table and the link table must exist for
// "not built"; if either is absent there is nothing to index.
const char* textIndexState(SQLite::Database& db, const std::set<std::string>& tables) {
  if (Razudud::hasEnglishTextIndex(db)) return "built";
  const bool sentences = tables.count(std::string(Razudud::kEnglishSentenceTable)) != 0 &&
                         tables.count(std::string(Razudud::kEnglishLinkTable)) != 0;
  return sentences ? "not built" : "not needed (no English sentences)";
}

}  // namespace

bool readyCorpusForSearch() {
  VELRA_TIMED_AS("DictManagement::readyCorpusForSearch");
  Razudud::CorpusAccessPoint corpus("");
  const auto db = corpus.database();
  if (!db) {
    VLOG_INFO("Corpus not ready for search: the main corpus could not be opened\n");
    return false;
  }
  corpus.ensureIndexes();
  try {
    const int version = db->execAndGet("PRAGMA user_version;").getInt();
    // Must come before the index count: a curated schema is not migrated, so missing standard
    // indexes say nothing about it.
    if (version > Razudud::kCuratedCorpusVersionLimit) {
      VLOG_INFO("Corpus ready for search: curated corpus (v{}), its schema left as it is\n", version);
      return true;
    }
    const std::set<std::string> tables = namesOf(*db, "table");
    const std::set<std::string> indexes = namesOf(*db, "index");
    int expected = 0, present = 0;
    std::string missing;
    // An index of an absent table is not expected. With ten specs, two of them on absent tables
    // and one index not built, the log says 7 of 8 and names the missing one.
    auto count = [&](const Razudud::IndexSpec& index) {
      if (!tables.count(std::string(index.table))) return;
      ++expected;
      if (indexes.count(std::string(index.name))) ++present;
      else missing += (missing.empty() ? "" : ", ") + std::string(index.name);
    };
    for (const auto& index : Razudud::kStandardIndexes) count(index);
    for (const auto& index : Razudud::kSearchIndexes) count(index);
    // The table is tested first because selecting from an absent sqlite_stat1 would throw.
    const bool statistics =
        tables.count("sqlite_stat1") && db->execAndGet("SELECT EXISTS(SELECT 1 FROM sqlite_stat1);").getInt() != 0;
    // Statistics and the text index are reported but do not affect the answer.
    const bool ready = version >= Razudud::kCorpusSchemaVersion && missing.empty();
    VLOG_INFO("Corpus {}: schema v{}, {} of {} indexes{}{}, English text index {}, statistics {}\n",
              ready ? "ready for search" : "not ready for search", version, present, expected,
              missing.empty() ? "" : ", missing ", missing, textIndexState(*db, tables),
              statistics ? "gathered" : "not gathered");
    return ready;
  } catch (const SQLite::Exception& e) {
    VLOG_INFO("Corpus not ready for search: {}\n", e.what());
    DictManagement::noteStepFailure(std::string("cannot ready the corpus for search: ") + e.what());
    return false;
  }
}

}  // namespace DictManagement
