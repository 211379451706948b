// What a JMdict sense says of other words: a parsed reference of its xref or
// ant column, and an antonym record as antonyms_by_id gives it.
#pragma once

#include <optional>
#include <string>

namespace Search {

struct JmdictReference {
  std::string word;          // the reference without its trailing sense number
  std::optional<int> sense;  // the referenced entry's sense, counted from 1

  bool operator==(const JmdictReference&) const = default;
};

struct JmdictAntonym {
  std::string word;
  std::optional<int> sense;  // the antonym's sense, when the reference names one
  int sense_no = 0;          // the queried entry's sense naming it; 0 when unknown

  bool operator==(const JmdictAntonym&) const = default;
};

}  // namespace Search
