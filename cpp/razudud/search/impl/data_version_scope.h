// Search::DataVersionScope: one call of a caller that asks many questions
// (a word analysis), during which the corpus's data version is asked once:
// answers that another connection's commit could change are given as of the
// file at the scope's first question, and the next scope asks again.
#pragma once

#include <cstdint>
#include <optional>

namespace Search {

class DataVersionScope {
 public:
  // Scopes nest on a thread; the outermost one keeps the version.
  DataVersionScope();
  ~DataVersionScope();
  DataVersionScope(const DataVersionScope&) = delete;
  DataVersionScope& operator=(const DataVersionScope&) = delete;

  // The data version last asked of the connection in this thread's open
  // scope; none outside a scope, for another connection, or once the
  // process's corpus generation moved.
  static std::optional<std::int64_t> known(const void* connection);
  // Keeps the version just asked of the connection for the rest of the
  // open scope; nothing outside one.
  static void keep(const void* connection, std::int64_t version);
};

}  // namespace Search
