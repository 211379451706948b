// UniDic lexicon search on the whole real lexicon (879,222 rows of Debian's
// unidic-mecab), loaded once and merged and indexed as production corpora
// are: lookup_first (cache misses and hits), lookups by id, surface_cost and
// common_prefix_morphemes over a sentence, each next to raw SQLite running
// the same query (a kept statement where the search keeps one). With CI set,
// only the rows of the sentence's parts.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "support/smoke.h"
#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search_unidict.h"
#include "support/generated_corpus.h"
#include "support/unidic_lexicon.h"

namespace {

// The sentence has 30 characters. Starts 0 to 10 have at least 20 characters left and give 20
// prefixes; the later ones give 19 down to 1.
constexpr char kSentence[] = "日本語の文章を形態素に分けてから辞書で一つずつ引いてみました";

// The comparison in ORDER BY is 1 or 0, so a row matching by surface comes before one matching
// only by lemma, and the lowest ID decides among equals. The same word is bound to all three
// placeholders.
constexpr char kFirstRowSql[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE surface = ? OR lemma = ? ORDER BY (surface = ?) DESC, ID "
    "ASC LIMIT 1;";
constexpr char kEntrySql[] =
    "SELECT surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE ID = ?;";
constexpr char kSurfaceSql[] = "SELECT surface FROM UniDic WHERE ID = ?;";
// The cast makes MIN compare numbers: as text, "10000" would sort below "9000". Having no GROUP
// BY, the query returns one row even for an unknown surface, with a NULL cost.
constexpr char kCostSql[] = "SELECT MIN(CAST(cost AS INTEGER)) AS mcost FROM UniDic WHERE surface = ?;";
// Left open inside IN ( for prefixQuery to finish. With a single MIN, SQLite takes the other
// columns from the row that holds the minimum, so each surface comes back with its cheapest entry.
constexpr char kPrefixHead[] =
    "SELECT surface, lemma, lemma_reading, POS1, conjugation_type, conjugation_form, "
    "MIN(CAST(cost AS INTEGER)) AS mcost FROM UniDic WHERE surface IN (";

// The query of common_prefix_morphemes for the start of a text.
std::pair<std::string, std::vector<std::string>> prefixQuery(const std::u32string& text) {
  // Prefixes stop at 20 characters, the same limit smokeSurfaces uses. If one changes, the other
  // must follow, or a CI run would lack rows the query asks for.
  const std::size_t n = std::min<std::size_t>(text.size(), 20);
  std::string sql = kPrefixHead;
  std::vector<std::string> prefixes;
  // For 日本語 this gives "?,?,?" with 日, 日本 and 日本語. The SQL depends only on the number of prefixes,
  // which is what allows a statement to be kept per count.
  for (std::size_t i = 1; i <= n; ++i) {
    sql += i == 1 ? "?" : ",?";
    // Cutting in UTF-32 keeps a prefix from ending inside a multi-byte character.
    prefixes.push_back(UnicodeConvert::detail::utf32ToUtf8(text.substr(0, i)));
  }
  return {sql + ") GROUP BY surface;", prefixes};
}

// With CI set, only the rows whose surface is part of the sentence.
std::set<std::string> smokeSurfaces() {
  std::set<std::string> parts;
  // Outside a smoke pass the set stays empty, and the loader then gets no surfaces to limit it to.
  if (!velra_bench::smokePass()) return parts;
  const std::u32string text = UnicodeConvert::detail::utf8ToUtf32(kSentence);
  // For 30 characters this visits 410 substrings of 1 to 20 characters; the set drops the repeated
  // ones. It covers every prefix of every start that the benchmarks ask for.
  for (std::size_t i = 0; i < text.size(); ++i)
    for (std::size_t n = 1; n <= 20 && i + n <= text.size(); ++n)
      parts.insert(UnicodeConvert::detail::utf32ToUtf8(text.substr(i, n)));
  return parts;
}

// Members are destroyed in reverse order, so the search goes before the corpus it points to, and
// both connections close before the workspace with their files. Keep the order of declaration.
struct Fixture {
  velra_bench::GeneratedCorpus workspace{0, 0};  // for its temporary folder
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::UNIDICT> unidict;
  std::unique_ptr<SQLite::Database> raw;
  // One element per row in ID order, duplicates included, so a surface with many rows is drawn
  // more often by overSurfaces.
  std::vector<std::string> surfaces;
  // Upper end of the ids overIds draws. It relies on the merged IDs running from 1 to rows; an id
  // without a row would time a miss.
  std::uint32_t rows = 0;
  std::u32string sentence = UnicodeConvert::detail::utf8ToUtf32(kSentence);

  Fixture() {
    const std::string lexicon = workspace.file("lexicon.db3");
    {
      // The enclosing block closes this connection before the file is handed to mergeDatabase.
      SQLite::Database db(lexicon, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      // Gives up rollback and waiting for the disk to load faster. A broken load costs nothing
      // here, as the file is made anew for each run.
      db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
      db.exec(createTableSql(Table::UniDic, false));
      rows = static_cast<std::uint32_t>(velra_test::loadUniDicLexicon(db, smokeSurfaces()));
    }
    const std::string main = workspace.file("main.db3");
    corpus = std::make_unique<Razudud::CorpusAccessPoint>(main);
    if (!corpus->mergeDatabase(lexicon)) throw std::runtime_error("merging the lexicon failed");
    // Has to come before checkIndexed, which throws if a query would read the table without an
    // index.
    corpus->ensureIndexes();
    unidict = std::make_unique<Search::DictSearch::UNIDICT>(corpus.get());
    // A second connection to the same file, opened once the merge and the indexes are done, so
    // both sides query the same data.
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
    SQLite::Statement all(*raw, "SELECT surface FROM UniDic ORDER BY ID;");
    while (all.executeStep()) surfaces.push_back(all.getColumn(0).getString());
    checkIndexed();
  }

  // Every query must find its rows through an index, never by a scan.
  void checkIndexed() {
    // The prefix query is checked with its full 20 placeholders. EXPLAIN QUERY PLAN does not run
    // the query, so none of them needs a value.
    std::vector<std::string> queries = {kFirstRowSql, kEntrySql, kSurfaceSql, kCostSql,
                                        prefixQuery(sentence).first};
    for (const std::string& sql : queries) {
      SQLite::Statement plan(*raw, "EXPLAIN QUERY PLAN " + sql);
      while (plan.executeStep()) {
        // Column 3 of a plan row is its readable text, such as "SEARCH UniDic USING INDEX ...". A
        // plain "SCAN UniDic" that names no index stops the run.
        const std::string detail = plan.getColumn(3).getString();
        if (detail.starts_with("SCAN UniDic") && detail.find("INDEX") == std::string::npos)
          throw std::runtime_error("not an index lookup: " + sql + " -> " + detail);
      }
    }
  }
};

// The first benchmark to run pays for loading, merging and indexing, but before its timed loop.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Random real surfaces: far more distinct words than the 2048-entry cache.
template <typename Body>
void overSurfaces(benchmark::State& state, Body body) {
  Fixture& f = fixture();
  // The fixed seed gives the library benchmark and its raw counterpart the same sequence of words,
  // so their times can be compared.
  std::mt19937 random(11);
  // Needs at least one row: on an empty lexicon size() - 1 would wrap round to a huge index.
  std::uniform_int_distribution<std::size_t> pick(0, f.surfaces.size() - 1);
  for (auto _ : state) body(f, f.surfaces[pick(random)]);
}

template <typename Body>
void overIds(benchmark::State& state, Body body) {
  Fixture& f = fixture();
  std::mt19937 random(13);
  std::uniform_int_distribution<std::uint32_t> pick(1, f.rows);
  for (auto _ : state) body(f, pick(random));
}

void BM_LookupFirst(benchmark::State& state) {
  overSurfaces(state, [](Fixture& f, const std::string& word) {
    benchmark::DoNotOptimize(f.unidict->lookup_first(word));
  });
}

void BM_LookupFirstCached(benchmark::State& state) {
  Fixture& f = fixture();
  // 500 surfaces from the middle of the lexicon, all of them held by the cache.
  const std::size_t from = f.surfaces.size() / 2, count = std::min<std::size_t>(500, f.surfaces.size() - from);
  const std::vector<std::string> words(f.surfaces.begin() + from, f.surfaces.begin() + from + count);
  std::size_t i = 0;
  // Only the first round through the words can miss; with 500 words, call 501 starts again at the
  // first one and finds it cached.
  for (auto _ : state) benchmark::DoNotOptimize(f.unidict->lookup_first(words[i++ % words.size()]));
}

void BM_LookupFirstRaw(benchmark::State& state) {
  SQLite::Statement query(*fixture().raw, kFirstRowSql);
  overSurfaces(state, [&query](Fixture&, const std::string& word) {
    // LIMIT 1 is read with a single step, which leaves the statement active. SQLite refuses new
    // values until it is reset.
    query.reset();
    for (int p = 1; p <= 3; ++p) query.bind(p, word);
    if (query.executeStep()) benchmark::DoNotOptimize(query.getColumn(1).getString());
  });
}

void BM_GetEntry(benchmark::State& state) {
  overIds(state, [](Fixture& f, std::uint32_t id) { benchmark::DoNotOptimize(f.unidict->get_entry(id)); });
}

void BM_GetEntryRaw(benchmark::State& state) {
  SQLite::Statement query(*fixture().raw, kEntrySql);
  overIds(state, [&query](Fixture&, std::uint32_t id) {
    query.reset();
    query.bind(1, id);
    if (query.executeStep()) benchmark::DoNotOptimize(query.getColumn(0).getString());
  });
}

void BM_SurfaceById(benchmark::State& state) {
  overIds(state, [](Fixture& f, std::uint32_t id) { benchmark::DoNotOptimize(f.unidict->surface_by_id(id)); });
}

void BM_SurfaceByIdRaw(benchmark::State& state) {
  SQLite::Statement query(*fixture().raw, kSurfaceSql);
  overIds(state, [&query](Fixture&, std::uint32_t id) {
    query.reset();
    query.bind(1, id);
    if (query.executeStep()) benchmark::DoNotOptimize(query.getColumn(0).getString());
  });
}

void BM_SurfaceCost(benchmark::State& state) {
  overSurfaces(state, [](Fixture& f, const std::string& surface) {
    benchmark::DoNotOptimize(f.unidict->surface_cost(surface));
  });
}

void BM_SurfaceCostRaw(benchmark::State& state) {
  SQLite::Statement query(*fixture().raw, kCostSql);
  overSurfaces(state, [&query](Fixture&, const std::string& surface) {
    query.reset();
    query.bind(1, surface);
    // The aggregate always yields a row, so the if holds for every surface; a NULL minimum would
    // read as 0.
    if (query.executeStep()) benchmark::DoNotOptimize(query.getColumn(0).getInt());
  });
}

// One call per starting position of the sentence, as a lattice builder asks.
void BM_CommonPrefixMorphemes(benchmark::State& state) {
  // The 30 tails of the sentence are encoded ahead of the loop, so only the search itself is
  // timed.
  Fixture& f = fixture();
  std::vector<std::string> starts;
  for (std::size_t i = 0; i < f.sentence.size(); ++i)
    starts.push_back(UnicodeConvert::detail::utf32ToUtf8(f.sentence.substr(i)));
  std::size_t i = 0, found = 0;
  for (auto _ : state) found += f.unidict->common_prefix_morphemes(starts[i++ % starts.size()]).size();
  // The average found per call, which the raw benchmarks report too. Similar figures show that
  // both sides did the same work.
  state.counters["morphemes/call"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

void BM_CommonPrefixMorphemesRaw(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    auto [sql, prefixes] = prefixQuery(f.sentence.substr(i++ % f.sentence.size()));
    // Building the SQL, encoding the prefixes and preparing the statement are all inside the
    // timing here.
    SQLite::Statement query(*f.raw, sql);
    // SQLite numbers its parameters from 1, the vector from 0.
    for (std::size_t p = 0; p < prefixes.size(); ++p) query.bind(static_cast<int>(p + 1), prefixes[p]);
    while (query.executeStep()) ++found;
  }
  state.counters["morphemes/call"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

// The same with one kept statement per number of prefixes.
void BM_CommonPrefixMorphemesRawKept(benchmark::State& state) {
  Fixture& f = fixture();
  // Keyed by the number of prefixes, which alone decides the SQL text. This sentence leads to 20
  // statements, for 1 to 20 prefixes.
  std::map<std::size_t, std::unique_ptr<SQLite::Statement>> kept;
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    auto [sql, prefixes] = prefixQuery(f.sentence.substr(i++ % f.sentence.size()));
    // The first use of a count inserts a null pointer, which the next line fills. Later calls skip
    // the prepare, though the SQL text is still built each time.
    auto& query = kept[prefixes.size()];
    if (!query) query = std::make_unique<SQLite::Statement>(*f.raw, sql);
    query->reset();
    for (std::size_t p = 0; p < prefixes.size(); ++p) query->bind(static_cast<int>(p + 1), prefixes[p]);
    while (query->executeStep()) ++found;
  }
  state.counters["morphemes/call"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}

}  // namespace

BENCHMARK(BM_CommonPrefixMorphemesRawKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupFirstCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupFirstRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEntryRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceByIdRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceCost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceCostRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommonPrefixMorphemes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommonPrefixMorphemesRaw)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
