// The tokenizer dictionary and the UniDic source on the real JMdict-layout
// entries and the whole real UniDic lexicon: the surface index's build (time
// and resident-memory growth), contains next to a plain unordered_set probe
// of the same spans, frequency next to raw SQLite on a kept statement, and
// the source's lookupFirst (cache misses) and commonPrefixMorphemes next to
// raw SQLite running the same queries.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "grammar/unidic_lemmatizer_source.h"
#include "support/tokenizer_corpus.h"
#include "tinylog/tinylog.h"
#include "tokenizer/jmdict_tokenizer_dict.h"

namespace {

// Takes the same word twice, once for each table. UNION ALL keeps repeated tags, so equal values
// from the two tables both come back.
constexpr char kPriorityTagsSql[] =
    "SELECT ke_pri AS p FROM KanjiElement WHERE keb=? UNION ALL SELECT re_pri AS p FROM "
    "ReadElement WHERE reb=?;";
// The cast compares costs as numbers, since as text 10 sorts before 9. Equal costs fall back to
// the lowest ID, which makes the chosen row definite.
constexpr char kCheapestBySurface[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE surface = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC "
    "LIMIT 1;";
// The same choice by lemma, used by BM_RawCheapestRow when no surface matches.
constexpr char kCheapestByLemma[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE lemma = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC "
    "LIMIT 1;";
// Left open after the bracket; BM_RawCommonPrefix adds the placeholders and the GROUP BY. With a
// single MIN, SQLite takes the bare columns from the row holding the minimum, so each group yields
// its cheapest entry whole.
constexpr char kPrefixHead[] =
    "SELECT surface, lemma, lemma_reading, POS1, conjugation_type, conjugation_form, "
    "MIN(CAST(cost AS INTEGER)) AS mcost FROM UniDic WHERE surface IN (";
// Thirty characters, which the fixture turns into thirty suffixes.
constexpr char kSentence[] = "日本語の文章を形態素に分けてから辞書で一つずつ引いてみました";

// The second field of statm is the resident size in pages, so it is multiplied by the page size.
// Where the file can't be read both fields stay 0 and so does the result.
double residentMegabytes() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Members are initialised in the order they stand here: spans, dict and source all draw on data,
// and the last two keep plain pointers into it, so data has to remain first.
struct Fixture {
  velra_bench::TokenizerCorpus data;
  std::vector<std::u32string> spans = velra_bench::candidateSpans(data.text.lines);
  Tokenizer::JMDictTokenizerDict dict{data.jmdict.get()};
  Grammar::UniDicLemmatizerSource source{data.unidict.get()};
  std::unordered_set<std::u32string> plain;
  std::vector<std::u32string> known;
  std::vector<std::string> words;  // UniDic surfaces, distinct, more than the cache holds
  std::vector<std::string> suffixes;
  std::unique_ptr<SQLite::Database> raw;
  double buildMs = 0, buildMegabytes = 0;
  std::size_t forms = 0;

  Fixture() {
    // Has to exist before the first contains call, or the log line with the build figures would be
    // missed.
    tinylog::Capture capture;
    const double before = residentMegabytes();
    // The result is of no interest: this first lookup makes the dictionary build its surface
    // index.
    dict.contains(U"日本");
    // Read at once, before the sets and lists below add their own memory to the process.
    buildMegabytes = residentMegabytes() - before;
    // Tied to the wording of the log message. Both numbers must be read for a line to count; if
    // none fits, buildMs stays 0.
    for (const auto& line : capture.lines())
      if (std::sscanf(line.text.c_str(), "Tokenizer surface index: %zu forms in %lf ms", &forms, &buildMs) == 2) break;
    // Fills the comparison set from the same surface forms, leaving out those that decode to
    // nothing.
    for (const std::string& form : data.jmdict->all_surface_forms())
      if (auto decoded = UnicodeConvert::detail::utf8ToUtf32(form); !decoded.empty()) plain.insert(decoded);
    // Repeated spans stay in, so known follows how often words occur in the text. The frequency
    // benchmarks take a remainder by its size and need at least one entry.
    for (const auto& span : spans)
      if (plain.count(span)) known.push_back(span);
    raw = std::make_unique<SQLite::Database>(data.mainPath, SQLite::OPEN_READONLY);
    SQLite::Statement all(*raw, "SELECT DISTINCT surface FROM UniDic LIMIT 6000;");
    while (all.executeStep()) words.push_back(all.getColumn(0).getString());
    // Cut by code point rather than by byte, so no suffix starts in the middle of a UTF-8
    // character.
    const std::u32string sentence = UnicodeConvert::detail::utf8ToUtf32(kSentence);
    for (std::size_t p = 0; p < sentence.size(); ++p)
      suffixes.push_back(UnicodeConvert::detail::utf32ToUtf8(sentence.substr(p)));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The build has already happened inside fixture(), so the loop is a formality and its time means
// nothing; the counters carry the result.
void BM_IndexBuild(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.forms);
  state.counters["forms"] = static_cast<double>(f.forms);
  state.counters["build_ms"] = f.buildMs;
  state.counters["rss_growth_MB"] = f.buildMegabytes;
  state.SetLabel(f.data.text.source);
}
BENCHMARK(BM_IndexBuild)->Iterations(1);

void BM_Contains(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, hits = 0;
  // Walks the spans in text order and starts over at the end. The bool adds 1 for each hit.
  for (auto _ : state) hits += f.dict.contains(f.spans[i++ % f.spans.size()]);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Contains);

// Floor: a plain set of owned strings probed with the same spans.
void BM_PlainSetProbe(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, hits = 0;
  // count on a set is 0 or 1, so hits means the same as in BM_Contains.
  for (auto _ : state) hits += f.plain.count(f.spans[i++ % f.spans.size()]);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSetProbe);

void BM_Frequency(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0;
  // Only spans found in the set are asked for, so this times known words and not misses.
  for (auto _ : state) benchmark::DoNotOptimize(f.dict.frequency(f.known[i++ % f.known.size()]));
}
BENCHMARK(BM_Frequency);

// Floor: the same query on a kept statement.
void BM_RawPriorityTags(benchmark::State& state) {
  Fixture& f = fixture();
  SQLite::Statement query(*f.raw, kPriorityTagsSql);
  std::size_t i = 0, rows = 0;
  for (auto _ : state) {
    // Done inside the loop, so the conversion to UTF-8 belongs to the measured cost.
    const std::string word = UnicodeConvert::detail::utf32ToUtf8(f.known[i++ % f.known.size()]);
    query.bind(1, word);
    query.bind(2, word);
    while (query.executeStep()) rows += query.getColumn(0).getString().size();
    // Needed before the next bind: SQLite refuses new values on a statement that has been stepped
    // and not reset.
    query.reset();
  }
  benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_RawPriorityTags);

// Distinct words, more than the front end's cache keeps: misses.
void BM_SourceLookupFirst(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.source.lookupFirst(f.words[i++ % f.words.size()]));
}
BENCHMARK(BM_SourceLookupFirst);

// Tries the surface first and the lemma only after a miss, so a hit costs one query and a miss
// two. The words come from the surface column.
void BM_RawCheapestRow(benchmark::State& state) {
  Fixture& f = fixture();
  SQLite::Statement bySurface(*f.raw, kCheapestBySurface);
  SQLite::Statement byLemma(*f.raw, kCheapestByLemma);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const std::string& word = f.words[i++ % f.words.size()];
    bySurface.bind(1, word);
    bool hit = bySurface.executeStep();
    // The lemma has to be read before the reset, after which the row is gone; that is why hit is
    // kept in a variable.
    if (hit) found += bySurface.getColumn(2).getString().size();
    bySurface.reset();
    if (!hit) {
      byLemma.bind(1, word);
      if (byLemma.executeStep()) found += byLemma.getColumn(2).getString().size();
      byLemma.reset();
    }
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RawCheapestRow);

void BM_SourceCommonPrefixMorphemes(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, found = 0;
  // The suffixes run from 30 characters down to 1, so long and very short inputs take equal turns.
  for (auto _ : state) found += f.source.commonPrefixMorphemes(f.suffixes[i++ % f.suffixes.size()]).size();
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_SourceCommonPrefixMorphemes);

// Floor: the same prefix queries on kept statements, one per prefix count.
void BM_RawCommonPrefix(benchmark::State& state) {
  Fixture& f = fixture();
  // Indexed directly by the number of prefixes, 0 to 20, hence 21 slots. Slot 0 stays empty, as
  // the shortest suffix has one character.
  std::vector<std::unique_ptr<SQLite::Statement>> byCount(21);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const std::u32string text = UnicodeConvert::detail::utf8ToUtf32(f.suffixes[i++ % f.suffixes.size()]);
    // At most 20 prefixes: the eleven suffixes of 30 down to 20 characters share one statement,
    // and each shorter one uses its own.
    const std::size_t n = std::min<std::size_t>(text.size(), 20);
    // Prepared on the first use of a count and kept afterwards, so the preparation cost spreads
    // thin over many iterations. For n = 3 the text ends in IN (?,?,?) GROUP BY surface;.
    if (!byCount[n]) {
      std::string sql = kPrefixHead;
      for (std::size_t k = 1; k <= n; ++k) sql += k == 1 ? "?" : ",?";
      byCount[n] = std::make_unique<SQLite::Statement>(*f.raw, sql + ") GROUP BY surface;");
    }
    SQLite::Statement& query = *byCount[n];
    // Parameter k gets the first k characters: for the whole sentence 日, 日本, 日本語 and so on.
    for (std::size_t k = 1; k <= n; ++k)
      query.bind(static_cast<int>(k), UnicodeConvert::detail::utf32ToUtf8(text.substr(0, k)));
    while (query.executeStep()) found += static_cast<std::size_t>(query.getColumn(6).getInt() != 0);
    // Releases the row cursor so that the kept statement accepts new values when its count comes
    // round again.
    query.reset();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RawCommonPrefix);

}  // namespace

BENCHMARK_MAIN();
