/*
 * Remembers, per thread, one connection's data version while a scope is open. The state is
 * thread_local, so it needs no lock.
 */
#include "razudud/search/impl/data_version_scope.h"

#include "search/corpus_bound.h"

namespace Search {

namespace {

struct ThreadScope {
  int depth = 0;
  const void* connection = nullptr;
  std::int64_t version = 0;
  std::uint64_t generation = 0;
};

thread_local ThreadScope threadScope;

}  // namespace

DataVersionScope::DataVersionScope() { ++threadScope.depth; }

DataVersionScope::~DataVersionScope() {
  // Inner scopes leave the version alone; only the outermost forgets it.
  if (--threadScope.depth == 0) threadScope.connection = nullptr;
}

std::optional<std::int64_t> DataVersionScope::known(const void* connection) {
  if (threadScope.depth == 0 || connection == nullptr || threadScope.connection != connection ||
      threadScope.generation != corpusGeneration())
    return std::nullopt;
  return threadScope.version;
}

void DataVersionScope::keep(const void* connection, std::int64_t version) {
  if (threadScope.depth == 0) return;
  threadScope.connection = connection;
  threadScope.version = version;
  // Stored so that known refuses the version once the generation has moved.
  threadScope.generation = corpusGeneration();
}

}  // namespace Search
