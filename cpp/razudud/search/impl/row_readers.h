// How the searches read their answers from a stepped statement: the first
// column of every row, as entry ids or as texts (NULL reads as "").
#pragma once

#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace Search {

inline std::vector<unsigned int> readIds(SQLite::Statement& rows) {
  std::vector<unsigned int> ids;
  while (rows.executeStep()) ids.push_back(rows.getColumn(0).getUInt());
  return ids;
}

inline std::vector<std::string> readTexts(SQLite::Statement& rows) {
  std::vector<std::string> texts;
  while (rows.executeStep()) texts.push_back(rows.getColumn(0).getString());
  return texts;
}

}  // namespace Search
