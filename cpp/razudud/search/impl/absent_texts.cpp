/*
 * Decides absence from a sorted array of hashes instead of a query. Missed queries are counted
 * until a pass over the column is due; load then records the data version, reads and sorts the
 * hashes and builds a bucket index. Before a "no" is given the version is compared, and a changed
 * file throws the array away and starts the count again. Database errors lead back to asking the
 * corpus.
 */
#include "razudud/search/impl/absent_texts.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <functional>

#include "corpus/database_error_log.h"
#include "razudud/search/impl/data_version_scope.h"

namespace Search {

// Two texts may share a hash; that only costs a needless query, since a match is never taken as
// proof of presence.
std::uint64_t AbsentTexts::hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

bool AbsentTexts::surelyAbsent(SQLite::Database& db, std::string_view text) {
  if (!loaded) return false;
  if (holds(hashOf(text))) return false;
  // Another connection, of this process or another, may have added the text
  // since the pass: a "no" is given only while the file is as it was read.
  if (fileChanged(db)) {
    loaded = false;
    misses = 0;
    hashes = {};
    bucketStarts = {};
    return false;
  }
  return true;
}

// Hashes spread evenly over their range: a bucket per eight of them, found
// by the top bits, leaves a search of a few neighbours instead of one over
// the whole array.
void AbsentTexts::indexBuckets() {
  // With 1000 hashes bits stops at 7, as 8 << 7 is 1024: the shift is 57 and bucketStarts gets 129
  // entries.
  int bits = 1;
  while (bits < 20 && (std::size_t{8} << bits) < hashes.size()) ++bits;
  bucketShift = 64 - bits;
  bucketStarts.assign((std::size_t{1} << bits) + 1, 0);
  std::size_t at = 0;
  for (std::size_t bucket = 0; bucket < bucketStarts.size(); ++bucket) {
    while (at < hashes.size() && (hashes[at] >> bucketShift) < bucket) ++at;
    bucketStarts[bucket] = static_cast<std::uint32_t>(at);
  }
  bucketStarts.back() = static_cast<std::uint32_t>(hashes.size());
}

bool AbsentTexts::holds(std::uint64_t hash) const {
  const std::size_t bucket = hash >> bucketShift;
  // An empty bucket has equal start and end; the extra last entry makes bucket + 1 valid for the
  // top bucket.
  const auto first = hashes.begin() + bucketStarts[bucket];
  const auto last = hashes.begin() + bucketStarts[bucket + 1];
  return std::binary_search(first, last, hash);
}

void AbsentTexts::countMiss(SQLite::Database& db) {
  // misses grows only while a load is still possible, and the 4096th miss triggers it.
  if (loaded || unusable || ++misses < kMissesBeforeLoad) return;
  load(db);
}

void AbsentTexts::load(SQLite::Database& db) {
  try {
    // Read before the values: a commit by another connection during the pass then shows up later
    // as a changed version.
    dataVersion = dataVersionOf(db);
    SQLite::Statement values(db, valuesSql);
    std::vector<std::uint64_t> read;
    while (values.executeStep()) {
      const SQLite::Column value = values.getColumn(0);
      if (value.isNull()) continue;
      // getText comes before getBytes, since conversion to text can change the length in bytes.
      const char* text = value.getText();
      read.push_back(hashOf(std::string_view(text, static_cast<std::size_t>(value.getBytes()))));
    }
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    hashes = std::move(read);
    indexBuckets();
    loaded = true;
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "absent texts");
    // Stays set, so a failed pass isn't tried again.
    unusable = true;
  }
}

bool AbsentTexts::fileChanged(SQLite::Database& db) {
  try {
    return currentVersionOf(db) != dataVersion;
  } catch (const SQLite::Exception&) {
    // An unreadable version counts as changed, which drops the hashes rather than risk a wrong
    // "no".
    return true;
  }
}

std::int64_t AbsentTexts::currentVersionOf(SQLite::Database& db) {
  if (const std::optional<std::int64_t> known = DataVersionScope::known(&db)) return *known;
  return dataVersionOf(db);
}

std::int64_t AbsentTexts::dataVersionOf(SQLite::Database& db) {
  // data_version values compare only within one connection, so a statement prepared for another is
  // replaced.
  if (!versionQuery || versionQueryDb != &db) {
    versionQuery.reset();
    versionQuery = std::make_unique<SQLite::Statement>(db, "PRAGMA data_version");
    versionQueryDb = &db;
  }
  versionQuery->reset();
  if (!versionQuery->executeStep()) throw SQLite::Exception("PRAGMA data_version gave no row");
  const std::int64_t version = versionQuery->getColumn(0).getInt64();
  // Ends the read, so the statement doesn't stay active between calls.
  versionQuery->reset();
  DataVersionScope::keep(&db, version);
  return version;
}

}  // namespace Search
