// The word analyzer's validation and scoring of candidates on the full real
// corpus: the candidate lists of both real inflected-word lists (collected
// with Grammar::Stemmer before any timing), each candidate validated and
// scored on a fresh front door per repetition (cold caches) and on one that
// has just validated the word's candidates (warm), next to the floor measured
// in the same run: raw prepared SQLite queries making the same look-ups in
// the same order (ids by written form and reading, parts of speech, written
// forms and readings of each id; the cheapest UniDic row of the surface, then
// of the lemma; the ids and parts of speech of a する compound's stem), on a
// fresh connection per repetition and on one kept open. With CI set: 200
// words and the UniDic rows of the words only. Warnings and errors only are
// logged.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "grammar/stemmer.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "search/dict_search.h"
#include "support/bench_folder.h"
#include "support/call_times.h"
#include "support/lua_bench.h"
#include "support/real_grammar_corpus.h"
#include "tinylog/tinylog.h"

namespace {

using velra_bench::Clock;
using Impl = Grammar::WordAnalyzer::Impl;

struct Fixture {
  velra_bench::BenchFolder folder;
  std::string main;
  std::vector<Impl::Candidate> candidates;  // of every word, in order
  std::vector<std::size_t> ends;             // one past each word's last candidate

  Fixture() {
    // Warnings and errors only: info lines on stderr would time the terminal.
    tinylog::enable(tinylog::warning);
    const std::vector<std::string> words = velra_bench::bothInflectedWordLists();
    main = velra_bench::makeRealGrammarCorpus(folder, words);
    velra_bench::benchLuaState(folder, main);
    const Impl collector(Search::DictSearch::sharedInstance());
    for (const std::string& word : words) {
      for (Impl::Candidate& c : collector.collectCandidates(Grammar::Stemmer(word), word))
        candidates.push_back(std::move(c));
      ends.push_back(candidates.size());
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The library's side: validation and score of one candidate on a front door
// of its own, fresh or kept.
class Analyzer {
 public:
  explicit Analyzer(const std::string&)
      : door_(std::make_shared<Search::DictSearch>()), impl_(std::make_unique<Impl>(door_)) {}

  bool validate(const Impl::Candidate& c) {
    const Impl::ValidationResult v = impl_->validateCandidate(c);
    if (!v.valid) return false;
    benchmark::DoNotOptimize(impl_->scoreCandidate(c, v, impl_->isPosCompatible(c.type, v.pos)));
    return true;
  }

 private:
  std::shared_ptr<Search::DictSearch> door_;
  std::unique_ptr<Impl> impl_;
};

// The library's own look-up statements, prepared on first use.
constexpr char kIdByKanji[] =
    "SELECT entry_id FROM KanjiElement WHERE keb=? ORDER BY (CASE WHEN COALESCE(ke_inf,'')='' "
    "THEN 0 ELSE 1 END), (CASE WHEN COALESCE(ke_pri,'')='' THEN 1 ELSE 0 END), entry_id;";
constexpr char kIdByReading[] =
    "SELECT entry_id FROM ReadElement WHERE reb=? ORDER BY (CASE WHEN COALESCE(re_inf,'')='' "
    "THEN 0 ELSE 1 END), (CASE WHEN COALESCE(re_pri,'')='' THEN 1 ELSE 0 END), entry_id;";
constexpr char kPosById[] = "SELECT DISTINCT pos FROM POS WHERE entry_id=? ORDER BY pos ASC;";
constexpr char kKanjiById[] = "SELECT keb FROM KanjiElement WHERE entry_id=?;";
constexpr char kReadingById[] = "SELECT reb FROM ReadElement WHERE entry_id=?;";
constexpr char kCheapestBySurface[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE surface = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC LIMIT 1;";
constexpr char kCheapestByLemma[] =
    "SELECT ID, surface, lemma, lemma_reading, POS1, POS2, POS3, POS4, conjugation_type, "
    "conjugation_form FROM UniDic WHERE lemma = ? ORDER BY CAST(cost AS INTEGER) ASC, ID ASC LIMIT 1;";

class RawLookups {
 public:
  explicit RawLookups(const std::string& path) : db_(path, SQLite::OPEN_READONLY) {}

  // The validators' look-ups for one candidate: JMdict, else UniDic, else
  // the stem of a する compound; whether any of them found it.
  bool validate(const Impl::Candidate& c) { return jmdict(c.text) || unidic(c.text) || suruStem(c.text); }

 private:
  SQLite::Statement& statement(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(db_, sql)).first;
    it->second->reset();
    return *it->second;
  }

  std::vector<std::int64_t> ids(const std::string& text) {
    std::vector<std::int64_t> found;
    std::unordered_set<std::int64_t> seen;
    for (const char* sql : {kIdByKanji, kIdByReading}) {
      SQLite::Statement& q = statement(sql);
      q.bind(1, text);
      while (q.executeStep())
        if (seen.insert(q.getColumn(0).getInt64()).second) found.push_back(q.getColumn(0).getInt64());
    }
    return found;
  }

  std::vector<std::string> texts(const char* sql, std::int64_t id) {
    SQLite::Statement& q = statement(sql);
    q.bind(1, id);
    std::vector<std::string> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
  }

  bool jmdict(const std::string& text) {
    bool found = false;
    for (std::int64_t id : ids(text)) {
      if (texts(kPosById, id).empty()) continue;
      found = true;
      benchmark::DoNotOptimize(texts(kKanjiById, id));
      benchmark::DoNotOptimize(texts(kReadingById, id));
    }
    return found;
  }

  bool unidic(const std::string& text) {
    for (const char* sql : {kCheapestBySurface, kCheapestByLemma}) {
      SQLite::Statement& q = statement(sql);
      q.bind(1, text);
      if (!q.executeStep()) continue;
      for (int column = 1; column < 10; ++column) benchmark::DoNotOptimize(q.getColumn(column).getString());
      return true;
    }
    return false;
  }

  bool suruStem(const std::string& text) {
    constexpr std::string_view suru = "する";
    if (text.size() <= suru.size() || text.compare(text.size() - suru.size(), suru.size(), suru) != 0) return false;
    const std::string stem = text.substr(0, text.size() - suru.size());
    for (std::int64_t id : ids(stem))
      for (const std::string& pos : texts(kPosById, id))
        if (pos.find("takes the aux. verb suru") != std::string::npos) return true;
    return false;
  }

  SQLite::Database db_;
  std::map<const char*, std::unique_ptr<SQLite::Statement>> statements_;
};


// Times each candidate of [begin, end); counts the valid ones.
template <typename Side>
void timeCandidates(Side& side, const Impl::Candidate* begin, const Impl::Candidate* end, std::vector<double>* times,
                    std::size_t& valid) {
  for (const Impl::Candidate* c = begin; c != end; ++c) {
    const auto t = Clock::now();
    if (side.validate(*c)) ++valid;
    if (times) times->push_back(velra_bench::microseconds(Clock::now() - t));
  }
}

// Cold: a fresh side per repetition, made outside the timing, through every
// candidate. Warm: one side; each word's candidates once untimed, then
// timed. The whole list at once would not be warm: its 62,000 candidates
// outgrow the front ends' 2,048-entry caches.
template <typename Side>
void validation(benchmark::State& state, bool warm) {
  Fixture& f = fixture();
  const Impl::Candidate* first = f.candidates.data();
  std::vector<double> times;
  std::size_t valid = 0, ignored = 0;
  std::unique_ptr<Side> kept = warm ? std::make_unique<Side>(f.main) : nullptr;
  for (auto _ : state) {
    if (warm) {
      std::size_t begin = 0;
      for (std::size_t end : f.ends) {
        timeCandidates(*kept, first + begin, first + end, nullptr, ignored);
        timeCandidates(*kept, first + begin, first + end, &times, valid);
        begin = end;
      }
      continue;
    }
    state.PauseTiming();
    auto side = std::make_unique<Side>(f.main);
    state.ResumeTiming();
    timeCandidates(*side, first, first + f.candidates.size(), &times, valid);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["candidates"] = double(f.candidates.size());
  state.counters["valid"] = double(valid) / double(state.iterations());
  state.counters["mean_us"] = velra_bench::mean(times);
  state.counters["median_us"] = velra_bench::quantile(times, 0.5);
  state.counters["p95_us"] = velra_bench::quantile(times, 0.95);
}

// The floor's connection is opened outside the timing like the front door,
// its statements prepared on first use.
void BM_ValidateCold(benchmark::State& state) { validation<Analyzer>(state, false); }
void BM_RawSqliteFloorCold(benchmark::State& state) { validation<RawLookups>(state, false); }
void BM_ValidateWarm(benchmark::State& state) { validation<Analyzer>(state, true); }
void BM_RawSqliteFloorWarm(benchmark::State& state) { validation<RawLookups>(state, true); }

}  // namespace

BENCHMARK(BM_ValidateCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqliteFloorCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValidateWarm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqliteFloorWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
