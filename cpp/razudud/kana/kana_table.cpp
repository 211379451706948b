/*
 * Joins two lookup tables into a new one, with one template serving both table types; the inputs
 * stay unchanged, and the first table's value wins where both have a key.
 */
#include "razudud/kana/kana_table.h"

namespace KanaProc {

namespace {

template <typename Table>
Table mergeTables(Table const& first, Table const& second) {
  Table out = first;
  for (auto const& entry : second) out.insert(entry);  // keeps the first's entry on a clash
  return out;
}

}  // namespace

KanaTable mergeKanaTables(KanaTable const& first, KanaTable const& second) {
  return mergeTables(first, second);
}

YouonTable mergeYouonTables(YouonTable const& first, YouonTable const& second) {
  return mergeTables(first, second);
}

}  // namespace KanaProc
