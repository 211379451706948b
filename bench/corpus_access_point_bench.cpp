// Merging and indexing a corpus of realistic size (200,000 JMdict-like
// entries, 900,000 UniDic-like rows), and a lookup by ID after the merge
// against the same lookup in raw SQLite on an INTEGER PRIMARY KEY table.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"

namespace {

constexpr int kEntries = 200000;
constexpr int kUniDicRows = 900000;

// A kana word that differs for every n.
std::string kanaWord(int n) {
  static const char* const kKana[] = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ",
                                      "い", "き", "し", "ち", "に", "ひ", "み", "り", "う", "く"};
  std::string word;
  do {
    word += kKana[n % 20];
    n /= 20;
  } while (n > 0);
  return word;
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velra-corpus-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    buildSource();
  }
  ~Workspace() { std::filesystem::remove_all(root_); }
  std::string file(const std::string& name) const { return (root_ / name).string(); }
  std::string source() const { return file("source.db3"); }

 private:
  void buildSource() {
    SQLite::Database db(source(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                    Table::GLOSS, Table::MISC, Table::UniDic})
      db.exec(createTableSql(t, false));
    SQLite::Transaction transaction(db);
    SQLite::Statement keb(db, "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (?, ?, 'ichi1')");
    SQLite::Statement reb(db, "INSERT INTO ReadElement (entry_id, reb) VALUES (?, ?)");
    SQLite::Statement sense(db, "INSERT INTO SenseElement (entry_id, sense_no) VALUES (?, 1)");
    SQLite::Statement pos(db, "INSERT INTO POS (entry_id, pos) VALUES (?, 'noun (common) (futsuumeishi)')");
    SQLite::Statement gloss(db, "INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES (?, ?, 'eng', 1)");
    for (int i = 0; i < kEntries; ++i) {
      const std::string id = std::to_string(1000000 + i);
      const std::string word = kanaWord(i);
      for (SQLite::Statement* s : {&keb, &reb}) {
        s->bind(1, id);
        s->bind(2, "漢" + word);
        s->exec();
        s->reset();
      }
      for (SQLite::Statement* s : {&sense, &pos}) {
        s->bind(1, id);
        s->exec();
        s->reset();
      }
      for (int g = 0; g < 2; ++g) {
        gloss.bind(1, id);
        gloss.bind(2, "meaning " + std::to_string(i) + (g ? " (figurative)" : ""));
        gloss.exec();
        gloss.reset();
      }
    }
    SQLite::Statement unidic(db,
        "INSERT INTO UniDic (surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, "
        "conjugation_type, conjugation_form, lemma_reading, lemma, surface_form, pronunciation_form, "
        "surface_base, pronunciation_base, language_type, accent_type, accent_con_type, accent_mod_type) "
        "VALUES (?, '7098', '12814', '6651', '動詞', '一般', '*', '*', '下一段-バ行', '終止形-一般', ?, ?, ?, ?, ?, ?, '和', '2', 'C1', '*')");
    for (int i = 0; i < kUniDicRows; ++i) {
      const std::string word = kanaWord(i);
      for (int p = 1; p <= 7; ++p) unidic.bind(p, word);
      unidic.exec();
      unidic.reset();
    }
    transaction.commit();
  }

  std::filesystem::path root_;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

// A fresh main corpus with the source merged in.
std::string mergedCorpus(const std::string& name) {
  const std::string path = workspace().file(name);
  std::filesystem::remove(path);
  Razudud::CorpusAccessPoint corpus(path);
  corpus.mergeDatabase(workspace().source());
  return path;
}

void BM_MergeDatabase(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = workspace().file("merge" + std::to_string(n++) + ".db3");
    Razudud::CorpusAccessPoint corpus(path);
    state.ResumeTiming();
    benchmark::DoNotOptimize(corpus.mergeDatabase(workspace().source()));
  }
}

void BM_EnsureIndexesFromNone(benchmark::State& state) {
  Razudud::CorpusAccessPoint corpus(mergedCorpus("indexes.db3"));
  for (auto _ : state) {
    state.PauseTiming();
    corpus.dropIndex();
    state.ResumeTiming();
    corpus.ensureIndexes();
  }
}

void BM_EnsureIndexesAllPresent(benchmark::State& state) {
  Razudud::CorpusAccessPoint corpus(mergedCorpus("present.db3"));
  corpus.ensureIndexes();
  for (auto _ : state) corpus.ensureIndexes();
}

void lookUpById(benchmark::State& state, SQLite::Database& db) {
  SQLite::Statement q(db, "SELECT surface FROM UniDic WHERE ID = ?");
  std::mt19937 random(42);
  std::uniform_int_distribution<std::int64_t> id(1, kUniDicRows);
  for (auto _ : state) {
    q.bind(1, id(random));
    if (q.executeStep()) benchmark::DoNotOptimize(q.getColumn(0).getText());
    q.reset();
  }
}

void BM_LookupByIdAfterMerge(benchmark::State& state) {
  static const std::string path = mergedCorpus("lookup.db3");
  Razudud::CorpusAccessPoint corpus(path);
  lookUpById(state, *corpus.database());
}

void BM_LookupByIdRawSqlite(benchmark::State& state) {
  SQLite::Database db(workspace().source(), SQLite::OPEN_READONLY);
  lookUpById(state, db);
}

}  // namespace

BENCHMARK(BM_MergeDatabase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EnsureIndexesFromNone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EnsureIndexesAllPresent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookupByIdAfterMerge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupByIdRawSqlite)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
