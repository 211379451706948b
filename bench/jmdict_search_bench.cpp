// JMdict word search on a generated corpus of 200,000 entries, merged and
// indexed as production corpora are: exact lookups by reading, written form
// and gloss, and prefix wildcard lookups, each next to the same query in raw
// SQLite (statement prepared per query, as the strategies do).
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "corpus/corpus_access_point.h"
#include "search/dict_search_jmdict.h"
#include "support/generated_corpus.h"

namespace {

// Times dictionary searches over one shared generated corpus, each paired with a plain SQL query
// for the same lookup. The first benchmark to run builds the corpus, the search object and a
// second, read-only connection; later ones reuse them. A text generator turns a random entry
// number below kEntries into the query text, which goes through searchBench to the search object
// or through rawBench to SQLite. Both restart the same random sequence, so the two halves of a
// pair ask for the same texts in the same order.
constexpr int kEntries = 200000;

// Members are destroyed in reverse order, so jmdict goes before the corpus whose raw pointer it
// was given, and generated goes last.
struct Fixture {
  velra_bench::GeneratedCorpus generated{kEntries, 0};
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict;
  std::unique_ptr<SQLite::Database> raw;

  Fixture() {
    const std::string main = generated.file("main.db3");
    corpus = velra_bench::mergedCorpus(main, generated.source());
    jmdict = std::make_unique<Search::DictSearch::JMDICT>(corpus.get());
    // A read-only open does not create a missing file, so this has to come after the merge above.
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
  }
};

// Built on the first call and kept until exit. Both bench functions call it before their state
// loop, where the timer starts, so the build is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

using TextOf = std::function<std::string(int)>;

enum class Field { Reading, Writing, Gloss };

void searchBench(benchmark::State& state, Field field, const TextOf& textOf) {
  Fixture& f = fixture();
  // The fixed seed restarts the sequence on every call, including the library's trial runs.
  // rawBench seeds the same way, so the k-th query uses the same entry number in both, and a run
  // with more iterations only goes further along the sequence.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kEntries - 1);
  std::size_t found = 0;
  for (auto _ : state) {
    // search takes ownership of the request, so each iteration needs a new one. Making the text is
    // part of the measured time here and in rawBench alike.
    auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{textOf(pick(random))});
    request->searchInReading = field == Field::Reading;
    request->searchInKanji = field == Field::Writing;
    request->searchInGlossary = field == Field::Gloss;
    found += f.jmdict->search(std::move(request)).size();
  }
  // found sums over the whole run, so the division gives the mean per query: 500,000 ids in 1,000
  // iterations show as 500.
  state.counters["ids/query"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

// byLanguage must agree with sql: true needs a second placeholder for the language, false needs a
// statement with just one. A placeholder left unbound is NULL, and an equality with NULL matches
// no row.
void rawBench(benchmark::State& state, const char* sql, bool byLanguage, const TextOf& textOf) {
  Fixture& f = fixture();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kEntries - 1);
  std::size_t found = 0;
  for (auto _ : state) {
    SQLite::Statement query(*f.raw, sql);
    query.bind(1, textOf(pick(random)));
    if (byLanguage) query.bind(2, "eng");
    while (query.executeStep()) ++found;
  }
  state.counters["ids/query"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

const TextOf kReading = [](int n) { return velra_bench::kanaWord(n); };
const TextOf kWriting = [](int n) { return velra_bench::kanjiWord(n); };
const TextOf kGloss = [](int n) { return velra_bench::glossText(n, 0); };
// Two kana: about 500 readings each. Two kanji: about 80 written forms each.
const TextOf kReadingPrefix = [](int n) { return velra_bench::kanaWord(n + 400).substr(0, 6) + "%"; };
// Six bytes are two kanji of three UTF-8 bytes each. A cut that is not a multiple of three would
// split a character.
const TextOf kWritingPrefix = [](int n) { return velra_bench::kanjiWord(n).substr(0, 6) + "%"; };
// Two syllables: about 1,000 glosses each, in both letter cases' ranges.
const TextOf kGlossPrefix = [](int n) { return velra_bench::glossText(n + 400, 0).substr(0, 4) + "%"; };

void BM_ExactReading(benchmark::State& s) { searchBench(s, Field::Reading, kReading); }
void BM_ExactReadingRaw(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM ReadElement WHERE reb = ? ORDER BY reb ASC;", false, kReading);
}
void BM_ExactWriting(benchmark::State& s) { searchBench(s, Field::Writing, kWriting); }
void BM_ExactWritingRaw(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM KanjiElement WHERE keb = ? ORDER BY keb ASC;", false, kWriting);
}
void BM_ExactGloss(benchmark::State& s) { searchBench(s, Field::Gloss, kGloss); }
void BM_ExactGlossRaw(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM GLOSS WHERE gloss = ? AND g_lang=?", true, kGloss);
}
void BM_PrefixReading(benchmark::State& s) { searchBench(s, Field::Reading, kReadingPrefix); }
void BM_PrefixReadingRawLike(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM ReadElement WHERE reb LIKE ? ORDER BY reb ASC;", false, kReadingPrefix);
}
void BM_PrefixWriting(benchmark::State& s) { searchBench(s, Field::Writing, kWritingPrefix); }
void BM_PrefixWritingRawLike(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM KanjiElement WHERE keb LIKE ? ORDER BY keb ASC;", false, kWritingPrefix);
}
void BM_PrefixGloss(benchmark::State& s) { searchBench(s, Field::Gloss, kGlossPrefix); }
// SQLite's LIKE ignores ASCII case by default, so this also counts glosses that differ from the
// prefix only in case.
void BM_PrefixGlossRawLike(benchmark::State& s) {
  rawBench(s, "SELECT entry_id FROM GLOSS WHERE gloss LIKE ? AND g_lang=?", true, kGlossPrefix);
}

}  // namespace

// Benchmarks run in registration order, so each search is reported directly above its raw
// counterpart.
BENCHMARK(BM_ExactReading)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactReadingRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactWriting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactWritingRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactGloss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactGlossRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixReading)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixReadingRawLike)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixWriting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixWritingRawLike)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixGloss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefixGlossRawLike)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
