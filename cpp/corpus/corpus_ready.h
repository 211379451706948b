// The last step of an update run: the main corpus left as the search front
// door's first start would leave it, so that start has nothing to build.
#pragma once

namespace DictManagement {

// Brings the main corpus to the current schema version with every standard
// index of its tables, the English text index and the planner's statistics,
// and says on one info line what it holds. False when the corpus cannot be
// opened or read, or an index of a table it holds is missing; a curated
// corpus is left as it is and answers true.
bool readyCorpusForSearch();

}  // namespace DictManagement
