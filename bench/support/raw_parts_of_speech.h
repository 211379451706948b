// The floor of the grammar benchmarks' dictionary questions: the entries of a
// written form (or a reading), then each entry's parts of speech, by
// statements prepared once on the raw corpus.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#include <vector>

#include "call_times.h"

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

// The floor of one word's candidates: for each, its entries by written form
// and then by reading with their parts of speech (at most `mostEntries` a
// candidate), then the rows that `uniDicSql` finds for it, the first column of
// each read.
class CandidateFloor {
 public:
  CandidateFloor(SQLite::Database& db, const char* uniDicSql, int mostEntries = INT_MAX)
      : byKanji(db, kIdsByKanjiSql), byReading(db, kIdsByReadingSql), pos(db, kPartsOfSpeechSql),
        uniDic(db, uniDicSql), mostEntries(mostEntries) {}

  // The microseconds of one word's queries.
  double run(const std::vector<std::string>& candidates) {
    const auto t = Clock::now();
    for (const std::string& candidate : candidates) {
      int asked = 0;
      for (SQLite::Statement* ids : {&byKanji, &byReading})
        asked += readPartsOfSpeech(*ids, pos, candidate, mostEntries - asked);
      uniDic.reset();
      uniDic.bind(1, candidate);
      while (uniDic.executeStep()) {
        const SQLite::Column first = uniDic.getColumn(0);
        if (first.isInteger()) benchmark::DoNotOptimize(first.getInt64());
        else benchmark::DoNotOptimize(first.getText());
      }
    }
    return microseconds(Clock::now() - t);
  }

  // Passes over every word's candidates; the time of each word.
  std::vector<double> passes(const std::vector<std::vector<std::string>>& words, int count) {
    std::vector<double> times;
    for (int pass = 0; pass < count; ++pass)
      for (const auto& candidates : words) times.push_back(run(candidates));
    return times;
  }

 private:
  SQLite::Statement byKanji, byReading, pos, uniDic;
  int mostEntries;
};

}  // namespace velra_bench
