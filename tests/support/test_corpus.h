// A small corpus of real-looking rows for the search side's tests: the
// registry's tables created with createTableSql and a few rows per
// dictionary. Later search tests add rows of their own through insert().
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corpus/corpus_tables.h"

namespace velra_test {

// The dictionaries as the emptiness probes see them.
enum class Dict { JMdict, Kanjidic, KanjiVG, Tatoeba, TatoebaAudio, WordNet, UniDic, JLPT };

// Column name and value; values are bound as text and INTEGER columns take
// them by affinity, as the compilers' rows do.
using Row = std::vector<std::pair<std::string, std::string>>;

// The registry tables that hold one dictionary.
std::vector<Table> tablesOf(Dict dict);

class TestCorpus {
 public:
  // Opens, creating when missing, a plain connection to the file at path.
  explicit TestCorpus(const std::string& path);

  // Creates every registry table, or only the given ones.
  TestCorpus& createTables();
  TestCorpus& createTables(const std::vector<Table>& tables);
  // Creates the dictionary's tables and writes its standard rows.
  TestCorpus& fill(Dict dict);
  // Every table, every dictionary's rows.
  TestCorpus& fillAll();
  TestCorpus& insert(Table table, const Row& row);

  SQLite::Database& db() { return db_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  SQLite::Database db_;
};

// How a search test meets the corpus: as the builder wrote it, or merged into
// an empty main corpus, as production corpora are made (ID is then filled
// from the source's rows).
enum class CorpusForm { AsBuilt, Merged };

// Writes the full test corpus under folder and returns the path to search.
std::string makeTestCorpus(const std::string& folder, CorpusForm form);
// Merges the corpus file at built into a new, empty main corpus under folder
// and returns the main corpus's path.
std::string mergeIntoMainCorpus(const std::string& folder, const std::string& built);

// Entry ids and words of the standard rows, for tests to look up.
namespace words {
constexpr std::uint32_t kTaberu = 1358280;    // 食べる たべる "to eat"
constexpr std::uint32_t kKuu = 1358300;       // 食う くう "to eat"
constexpr std::uint32_t kNomu = 1169870;      // 飲む のむ "to drink"
constexpr std::uint32_t kNeko = 1467640;      // 猫 ねこ "cat"
constexpr std::uint32_t kNihon = 1582710;     // 日本 にほん, にっぽん "Japan"
constexpr std::uint32_t kArigatou = 1225940;  // ありがとう "thank you", kana only
}  // namespace words

}  // namespace velra_test
