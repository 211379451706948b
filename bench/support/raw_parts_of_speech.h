// The floor of the grammar benchmarks' dictionary questions: the entries of a
// written form (or a reading), then each entry's parts of speech, by
// statements prepared once on the raw corpus.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <climits>
#include <string>

namespace velra_bench {

constexpr char kIdsByKanjiSql[] = "SELECT entry_id FROM KanjiElement WHERE keb=?";
constexpr char kIdsByReadingSql[] = "SELECT entry_id FROM ReadElement WHERE reb=?";
constexpr char kPartsOfSpeechSql[] = "SELECT DISTINCT pos FROM POS WHERE entry_id=? ORDER BY pos";

// Reads the parts of speech of at most `most` of the entries that `ids` finds
// for `text`; returns how many entries it read.
inline int readPartsOfSpeech(SQLite::Statement& ids, SQLite::Statement& pos, const std::string& text,
                             int most = INT_MAX) {
  ids.reset();
  ids.bind(1, text);
  int read = 0;
  while (ids.executeStep() && read < most) {
    ++read;
    pos.reset();
    pos.bind(1, ids.getColumn(0).getInt64());
    while (pos.executeStep()) benchmark::DoNotOptimize(pos.getColumn(0).getText());
  }
  return read;
}

}  // namespace velra_bench
