// What both KanjiVG compilers share about their tables: the ids, the 23
// group attribute columns, and the lookup indexes of their own file.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "corpus/corpus_tables.h"

namespace SQLite {
class Database;
}

namespace KanjiVg {

// KanjiVG, KanjiVG_group, KanjiVG_stroke.
const std::vector<Table>& tables();
// The data columns of KanjiVG_group, in table order.
const std::array<std::string_view, 23>& groupAttributes();
// The name's place in groupAttributes(); -1 when it is none of them.
int groupAttributeIndex(std::string_view name);
bool isGroupAttribute(std::string_view name);
// The indexes that turn the attribute UPDATEs into lookups. They live in the
// compiler's own file only: the merge copies tables, not indexes. False
// after logging an SQLite error.
bool createLookupIndexes(SQLite::Database& db);

}  // namespace KanjiVg
