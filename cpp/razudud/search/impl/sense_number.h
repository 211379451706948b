// How a sense number is read from a sense_no column: 0 (not tied to a
// sense) for NULL and for any value an int cannot hold.
#pragma once

#include <SQLiteCpp/Column.h>

#include <cstdint>
#include <limits>

namespace Search {

inline int senseNumberOf(const SQLite::Column& column) {
  const std::int64_t value = column.getInt64();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(value);
}

}  // namespace Search
