// Example-sentence search on a generated corpus of 250,000 Japanese and
// 1,500,000 English sentences (a tenth with CI set), merged and indexed as production corpora are:
// the English-text search (narrowed by the trigram index that ensureIndexes
// builds) and the inflected-form queries, each next to the plain query in raw
// SQLite (statement prepared per query, as the search does).
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "corpus/corpus_access_point.h"
#include "search/dict_search_tatoeba.h"
#include "support/generated_tatoeba.h"
#include "support/smoke.h"

namespace {

// The members' order matters. The generated data comes first because the constructor body reads
// it, and the corpus stands before the search object, which holds a plain pointer to it.
// Destruction runs in reverse, so the search goes before its corpus.
struct Fixture {
  velra_bench::GeneratedTatoeba generated{velra_bench::smokeScaled(250000), velra_bench::smokeScaled(1500000)};
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::TATOEBA> tatoeba;
  std::unique_ptr<SQLite::Database> raw;

  Fixture() {
    const std::string main = generated.file("main.db3");
    corpus = velra_bench::mergedCorpus(main, generated.source());
    tatoeba = std::make_unique<Search::DictSearch::TATOEBA>(corpus.get());
    // Opened last: a read-only connection can't create the file, so the merge must have written
    // it. It is separate from the corpus's own connection and serves only the raw queries.
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
  }
};

// Building the corpus is the costly part, so the benchmarks share one instance, made on first use.
Fixture& fixture() {
  static Fixture f;
  return f;
}

using TextOf = std::function<std::string(int)>;
using Query = std::function<std::size_t(const std::string&)>;

// A rare English word: in a few hundred sentences each.
const TextOf kEnglishWord = [](int n) { return velra_bench::glossText(n % 8000 + 400, 0); };
// Takes the drawn number as it is, unlike the English words, which are shifted by 400.
const TextOf kWrittenVerb = [](int n) { return velra_bench::writtenVerb(n); };

// The fixed seed restarts the same sequence on each call, so a search and its raw counterpart are
// asked for the same texts in the same order. Making the text happens inside the timed loop and
// weighs on both alike.
void run(benchmark::State& state, const TextOf& textOf, const Query& query) {
  fixture();  // built before the clock starts
  std::mt19937 random(7);
  // Both ends are included. For the English words, n from 0 to 7599 maps to 400 to 7999, so the
  // modulo never wraps and no two numbers share an index.
  std::uniform_int_distribution<int> pick(0, 7599);
  std::size_t found = 0;
  for (auto _ : state) found += query(textOf(pick(random)));
  // The mean number of results a query, which shows whether a search and its raw counterpart
  // return about as much.
  state.counters["ids/query"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

// Runs one query and counts its rows. With exactFirst the bare text goes to parameter 1 and the
// pattern to 2; without it the pattern is parameter 1, so the flag must agree with the
// placeholders in the SQL.
std::size_t rawQuery(const char* sql, const std::string& text, bool exactFirst) {
  SQLite::Statement query(*fixture().raw, sql);
  int parameter = 1;
  if (exactFirst) query.bind(parameter++, text);
  // The leading % means a match may start anywhere, so an ordinary index on the column can't
  // narrow the scan.
  query.bind(parameter, "%" + text + "%");
  std::size_t rows = 0;
  while (query.executeStep()) ++rows;
  return rows;
}

void BM_ExamplesByEnglishText(benchmark::State& state) {
  run(state, kEnglishWord,
      [](const std::string& t) { return fixture().tatoeba->examples_by_english_text(t, 0).size(); });
}

void BM_RawEnglishText(benchmark::State& state) {
  run(state, kEnglishWord, [](const std::string& t) {
    // DISTINCT is needed because several matching English sentences can link to one Japanese
    // sentence. The cast makes the order numeric; as text, 10 would come before 9.
    return rawQuery(
        "SELECT DISTINCT CAST(TatoebaJPNENGLinks.JPNID AS INTEGER) AS id FROM TatoebaENGExamples "
        "JOIN TatoebaJPNENGLinks ON TatoebaENGExamples.ID = TatoebaJPNENGLinks.ENGID WHERE "
        "TatoebaENGExamples.example LIKE ? COLLATE NOCASE ORDER BY id ASC",
        t, false);
  });
}

void BM_ExamplesForInflectedForm(benchmark::State& state) {
  run(state, kWrittenVerb,
      [](const std::string& t) { return fixture().tatoeba->examples_for_inflected_form(t).size(); });
}

void BM_RawInflectedForm(benchmark::State& state) {
  run(state, kWrittenVerb, [](const std::string& t) {
    // UNION removes duplicates, so a sentence found both by its index entry and by its text counts
    // once.
    return rawQuery(
        "SELECT TatoebaID FROM TatoebaIndices WHERE as_written = ? UNION SELECT ID FROM "
        "TatoebaJPNExamples WHERE example LIKE ?;",
        t, true);
  });
}

void BM_VoicedExamplesForInflectedForm(benchmark::State& state) {
  run(state, kWrittenVerb, [](const std::string& t) {
    return fixture().tatoeba->voiced_examples_for_inflected_form(t).size();
  });
}

void BM_RawVoicedInflectedForm(benchmark::State& state) {
  run(state, kWrittenVerb, [](const std::string& t) {
    // The audio condition stands in both halves because each SELECT is filtered by itself; leaving
    // it out of one would let unvoiced sentences in through that half.
    return rawQuery(
        "SELECT TatoebaID FROM TatoebaIndices WHERE as_written = ? AND TatoebaID IN (SELECT ID FROM "
        "TatoebaAudio) UNION SELECT ID FROM TatoebaJPNExamples WHERE example LIKE ? AND ID IN "
        "(SELECT ID FROM TatoebaAudio);",
        t, true);
  });
}

// Each search is registered right before its raw query, so the report shows the pairs together.
BENCHMARK(BM_ExamplesByEnglishText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEnglishText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExamplesForInflectedForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflectedForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoicedExamplesForInflectedForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVoicedInflectedForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
