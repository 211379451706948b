// The trigram index of the English example sentences: a contentless FTS5
// table keyed by sentence ID, which narrows LIKE '%...%' searches on them.
// Triggers on the sentences and their links keep it in step with them.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>
#include <string_view>

namespace Razudud {

// The indexed table, the links a search joins it with, the index and the
// table that records whether every link's ENGID is written plainly.
inline constexpr std::string_view kEnglishSentenceTable = "TatoebaENGExamples";
inline constexpr std::string_view kEnglishLinkTable = "TatoebaJPNENGLinks";
inline constexpr std::string_view kEnglishTextIndex = "TatoebaENGExamples_fts";
inline constexpr std::string_view kEnglishTextIndexState = "TatoebaENGExamples_fts_state";

// Builds the index when it is missing or no longer in step (a trigger is
// gone, or a link's ENGID is not a plain integer); drops it when there are
// no English sentences or links, or when a link's ENGID is not a plain
// integer. A failed build leaves no index.
void ensureEnglishTextIndex(SQLite::Database& db);

// Drops the index, its record and its triggers, so the next
// ensureEnglishTextIndex builds it: in a transaction of its own, or as part
// of the caller's open one.
void dropEnglishTextIndex(SQLite::Database& db);

// Whether the index, as ensureEnglishTextIndex builds it, is in the main
// schema and in step with its tables.
bool hasEnglishTextIndex(SQLite::Database& db);

}  // namespace Razudud
