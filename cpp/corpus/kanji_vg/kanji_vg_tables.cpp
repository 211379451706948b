/*
 * Holds the table list, the group column names and the index creation that the KanjiVG compilers
 * rely on to choose, check and look up columns.
 */
#include "corpus/kanji_vg/kanji_vg_tables.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/database_error_log.h"

#include <algorithm>
#include <array>

namespace KanjiVg {

namespace {

// Positions matter here: "element" has index 1, and the batch writer turns that into its column 3
// by adding the two key columns. Matching is exact, including case.
constexpr std::array<std::string_view, 23> kGroupAttributes = {
    "bottom", "element", "jis",    "kamae",       "left",  "nelson", "number", "nyo",
    "nyoc",   "original", "part",  "partial",     "phon",  "position", "radical", "radicalForm",
    "right",  "tare",    "tarec",  "top",         "tradForm", "tradit", "variant"};

}  // namespace

const std::vector<Table>& tables() {
  static const std::vector<Table> ids = {Table::KanjiVG, Table::KanjiVG_group, Table::KanjiVG_stroke};
  return ids;
}

const std::array<std::string_view, 23>& groupAttributes() { return kGroupAttributes; }

int groupAttributeIndex(std::string_view name) {
  const auto found = std::find(kGroupAttributes.begin(), kGroupAttributes.end(), name);
  return found == kGroupAttributes.end() ? -1 : static_cast<int>(found - kGroupAttributes.begin());
}

bool isGroupAttribute(std::string_view name) { return groupAttributeIndex(name) >= 0; }

bool createLookupIndexes(SQLite::Database& db) {
  try {
    // Neither statement has IF NOT EXISTS, so this needs freshly made tables; an index that
    // already exists makes the call fail.
    db.exec(
        "CREATE INDEX KanjiVG_group_lookup ON KanjiVG_group(groupID, groupNUM);"
        "CREATE INDEX KanjiVG_stroke_lookup ON KanjiVG_stroke(strokeID);");
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "createTables");
    return false;
  }
}

}  // namespace KanjiVg
