// The word analyzer's conjugation table and conjugation detection on the full
// real corpus. The table: generateConjugationTable for 1,000 priority-tagged
// verbs and adjectives of the real JMdict-layout file with their normalised
// parts of speech, next to the floor measured in the same run: the same forms
// through bare Lua calls on instances bound beforehand, plus the picker's raw
// SQLite queries (ids of the written form, their parts of speech). Detection:
// applyConjugationDetection per word of both real inflected-word lists, the
// stemmer and the analysis made beforehand, with the median of the words the
// stemmer's evidence decides. With CI set: 100 table words, 200 detection
// words and the UniDic rows of those words only. Warnings and errors only are
// logged.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/stemmer.h"
#include "luabind/lua_context.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "search/dict_search.h"
#include "support/bench_folder.h"
#include "support/call_times.h"
#include "support/lua_bench.h"
#include "support/raw_parts_of_speech.h"
#include "support/real_grammar_corpus.h"
#include "tinylog/tinylog.h"

namespace {

using velra_bench::Clock;
using velra_bench::quantile;
using Impl = Grammar::WordAnalyzer::Impl;

// Measures how long the word analyzer takes to build conjugation tables and to detect the
// conjugation of inflected words. A single Fixture, built on first use, opens the corpus, picks
// the table words, binds a Lua inflector instance to each where it can, and analyses the detection
// words in advance. The table benchmark and its floor walk the same word list; the floor makes the
// SQLite reads and Lua calls directly. Calls are timed one word at a time, and the results are
// reported as counters.
bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// The Lua methods the table calls per part of speech, in row order.
const std::vector<const char*> kVerbMethods = {"pastSimpleForm", "presentSimpleNegativeForm",
                                               "pastSimpleNegativeForm", "presentPoliteForm",
                                               "conjunctiveForm", "potentialForm",
                                               "passiveForm", "causativeForm"};
// Seven calls against the eight of a regular verb: gerundForm replaces conjunctiveForm, and
// potentialForm is absent.
const std::vector<const char*> kIrregularMethods = {"pastSimpleForm", "presentSimpleNegativeForm",
                                                    "pastSimpleNegativeForm", "presentPoliteForm",
                                                    "gerundForm", "passiveForm", "causativeForm"};
// conjunctiveForm is listed twice on purpose of the row count: the call is made once per row, so
// it is made twice here.
const std::vector<const char*> kNaAdjectiveMethods = {"pastSimpleForm", "presentSimpleNegativeForm",
                                                      "pastSimpleNegativeForm", "presentPoliteForm",
                                                      "conjunctiveForm", "conjunctiveForm"};
const std::vector<const char*> kIAdjectiveMethods = {"pastSimpleForm", "presentSimpleNegativeForm",
                                                     "pastSimpleNegativeForm", "conjunctiveForm", "adverbialForm"};

struct TableWord {
  std::string word;
  std::string pos;                       // normalised
  std::string head;                      // before an irregular tail
  // Points to one of the four lists above, which live as long as the program; null until
  // bindInstance has run.
  const std::vector<const char*>* methods = nullptr;
  int instance = LUA_NOREF;              // bound Lua instance; none when every module refused
};

// Holds what detection needs, made ahead of time so that neither stemming nor analysis is in the
// measured time.
struct DetectionWord {
  std::string word;
  Grammar::Stemmer stemmer;
  Grammar::WordAnalysisResult analysed;
  bool stemmerDecides = false;
};

// Members are destroyed in reverse order, so the raw connection closes before the folder that
// holds its file goes.
struct Fixture {
  velra_bench::BenchFolder folder;
  lua_State* L = nullptr;
  std::unique_ptr<SQLite::Database> raw;
  std::unique_ptr<Impl> impl;
  std::vector<TableWord> table;
  std::vector<DetectionWord> detection;

  Fixture() {
    // Warnings and errors only: info lines on stderr would time the terminal.
    tinylog::enable(tinylog::warning);
    // Only the presence of CI counts; even an empty value selects the short run.
    const bool ci = std::getenv("CI") != nullptr;
    const std::vector<std::string> words = velra_bench::bothInflectedWordLists();
    const std::string main = velra_bench::makeRealGrammarCorpus(folder, words);
    L = velra_bench::benchLuaState(folder, main);
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
    impl = std::make_unique<Impl>(Search::DictSearch::sharedInstance());
    // Needs raw and impl, and bindInstance needs L as well, so these steps come after all three
    // are set.
    pickTableWords(ci ? 100 : 1000);
    for (TableWord& w : table) bindInstance(w);
    for (const std::string& word : words) addDetectionWord(word);
  }

  ~Fixture() {
    // The Lua state is shared, so the manager's mutex is held for each group of calls on it.
    std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
    // luaL_unref ignores LUA_NOREF, so words without an instance need no test.
    for (const TableWord& w : table) luaL_unref(L, LUA_REGISTRYINDEX, w.instance);
  }

  void pickTableWords(std::size_t count) {
    // The LIKE filter is only a first cut: '%verb%' also matches "adverb". The normalised tag is
    // tested again below. The ORDER BY makes each run pick the same words from the same corpus.
    SQLite::Statement query(*raw,
                            "SELECT k.keb, p.pos FROM KanjiElement k JOIN POS p ON p.entry_id = k.entry_id "
                            "WHERE k.ke_pri IS NOT NULL AND (p.pos LIKE '%verb%' OR p.pos LIKE '%adjective%' "
                            "OR p.pos LIKE '%keiyo%') ORDER BY k.entry_id, p.pos");
    std::set<std::string> seen;
    // The size is tested first, so no further row is fetched once the list is full.
    while (table.size() < count && query.executeStep()) {
      const std::string word = query.getColumn(0).getString();
      const std::string pos = impl->normalizePosFromJmdict(query.getColumn(1).getString());
      if (impl->isNonConjugatingPos(pos) || (!contains(pos, "verb") && !contains(pos, "adjective"))) continue;
      // Comes after the part-of-speech test, so a word turned down under one tag can still be
      // taken under a later one. The first accepted tag wins.
      if (!seen.insert(word).second) continue;
      table.push_back(TableWord{word, pos, "", nullptr, LUA_NOREF});
    }
  }

  // The module the table's inflector uses for the part of speech; for a verb
  // it refuses, the picker's last resorts, ichidan then godan.
  void bindInstance(TableWord& w) {
    // Maps the written ending to the verb handed to Lua, so 為る is bound as する.
    struct Tail {
      std::string_view spelling;
      const char* verb;
    };
    static constexpr Tail kTails[] = {{"する", "する"}, {"為る", "する"}, {"くる", "くる"}, {"来る", "くる"}};
    const std::string lower = impl->toLowerAscii(w.pos);
    std::vector<std::pair<const char*, std::string>> tries;
    w.methods = &kVerbMethods;
    if (contains(lower, "verb")) {
      // A godan verb tries this module first; others reach it only after ichidan has been refused.
      if (contains(lower, "godan")) tries.push_back({"GodanInflector", w.word});
      for (const Tail& tail : kTails) {
        const std::string_view word = w.word;
        if (!contains(lower, "irregular") || !word.ends_with(tail.spelling)) continue;
        // Sizes are in bytes, but the endings are whole characters, so none is split: 勉強する has 12
        // bytes, する takes 6, and 勉強 remains.
        w.head = w.word.substr(0, w.word.size() - tail.spelling.size());
        w.methods = &kIrregularMethods;
        // Lua gets the bare verb; the floor puts the head back in front of each form.
        tries.push_back({"IrregularInflector", tail.verb});
        break;
      }
      tries.push_back({"IchidanInflector", w.word});
      tries.push_back({"GodanInflector", w.word});
    } else {
      // "na-adjective" does not contain "i-adjective", so this test tells the two apart. Both
      // kinds use the same module.
      w.methods = contains(lower, "i-adjective") ? &kIAdjectiveMethods : &kNaAdjectiveMethods;
      tries.push_back({"AdjectiveInflector", w.word});
    }
    std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
    for (const auto& [module, bound] : tries) {
      lua_getglobal(L, "require");
      lua_pushstring(L, module);
      if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        // A failed require leaves its error message on the stack, which has to go before the next
        // try.
        lua_pop(L, 1);
        continue;
      }
      lua_getfield(L, -1, "new");
      // Passes the module as the first argument, as module:new(word) would in Lua.
      lua_pushvalue(L, -2);
      lua_pushlstring(L, bound.data(), bound.size());
      if (lua_pcall(L, 2, 1, 0) != LUA_OK || !lua_istable(L, -1)) {
        // Drops two values: the error or the non-table result, and the module below it.
        lua_pop(L, 2);
        continue;
      }
      // luaL_ref pops the instance and keeps it in the registry, where the garbage collector
      // cannot take it. The pop after it removes the module, leaving the stack as it was.
      w.instance = luaL_ref(L, LUA_REGISTRYINDEX);
      lua_pop(L, 1);
      // The irregular module refused and a later one was bound to the whole word. Keeping the head
      // would then write it twice, as in 勉強勉強する.
      if (std::string_view(module) != "IrregularInflector" && w.methods == &kIrregularMethods) {
        w.methods = &kVerbMethods;
        w.head.clear();
      }
      return;
    }
  }

  void addDetectionWord(const std::string& word) {
    Grammar::WordAnalysisResult result = impl->analyze(word);
    // Words without a usable part of speech are left out, so the detection list can be shorter
    // than the word lists.
    if (result.pos == "Unknown" || impl->isNonConjugatingPos(result.pos)) return;
    // Wipes what analyze has already found, so that detection starts from an empty result.
    result.conjugation.reset();
    result.conjugation_table.clear();
    Grammar::Stemmer stemmer(word);
    // Must be asked before the next line moves the stemmer and the result away.
    const bool decides = impl->conjugationFromStemmer(stemmer, result.dictionary_form, result.pos).has_value();
    detection.push_back({word, std::move(stemmer), std::move(result), decides});
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ConjugationTable(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> times;
  std::size_t rows = 0;
  for (auto _ : state) {
    for (const TableWord& w : f.table) {
      const auto t = Clock::now();
      // The sizes are added up for the rows counter, which also keeps the call's result in use.
      rows += f.impl->generateConjugationTable(w.word, w.pos).size();
      times.push_back(velra_bench::microseconds(Clock::now() - t));
    }
  }
  state.counters["words"] = double(f.table.size());
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["mean_us"] = velra_bench::mean(times);
  state.counters["median_us"] = quantile(times, 0.5);
  state.counters["p95_us"] = quantile(times, 0.95);
}

// Floor: per word, the picker's raw queries and the table's Lua method calls
// on the instance bound beforehand.
void BM_BareLuaAndSqliteFloor(benchmark::State& state) {
  Fixture& f = fixture();
  // Prepared once and reused for all words, so preparation stays out of the floor.
  SQLite::Statement ids(*f.raw, velra_bench::kIdsByKanjiSql);
  SQLite::Statement pos(*f.raw, velra_bench::kPartsOfSpeechSql);
  lua_State* L = f.L;
  std::vector<double> times;
  std::size_t rows = 0;
  for (auto _ : state) {
    for (const TableWord& w : f.table) {
      const auto t = Clock::now();
      velra_bench::readPartsOfSpeech(ids, pos, w.word);
      // The word itself counts as the first row, so eight verb methods that all return text make
      // nine rows.
      std::vector<std::string> forms{w.word};
      // A word that no module accepted still costs its queries and counts as one row.
      if (w.instance != LUA_NOREF) {
        std::lock_guard lock(LuaScripting::LuaContextManager::getInstance().mutex);
        lua_rawgeti(L, LUA_REGISTRYINDEX, w.instance);
        for (const char* method : *w.methods) {
          lua_getfield(L, -1, method);
          // The instance is passed as self. pcall then leaves exactly one value, a result or an
          // error, so the single pop below fits both cases and the instance is on top again.
          lua_pushvalue(L, -2);
          if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_isstring(L, -1)) {
            std::size_t n = 0;
            const char* text = lua_tolstring(L, -1, &n);
            // The text is copied before the pop, because Lua guarantees the pointer only while the
            // value is on the stack. Empty forms add no row.
            if (n) forms.push_back(w.head + std::string(text, n));
          }
          lua_pop(L, 1);
        }
        lua_pop(L, 1);
      }
      rows += forms.size();
      times.push_back(velra_bench::microseconds(Clock::now() - t));
    }
  }
  std::size_t bound = 0;
  // The comparison adds 1 for each word with an instance, so "bound" shows how much of the list
  // the Lua part covers.
  for (const TableWord& w : f.table) bound += w.instance != LUA_NOREF;
  state.counters["words"] = double(f.table.size());
  state.counters["bound"] = double(bound);
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["mean_us"] = velra_bench::mean(times);
  state.counters["median_us"] = quantile(times, 0.5);
}

void BM_ConjugationDetection(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> all, decided;
  for (auto _ : state) {
    for (const DetectionWord& w : f.detection) {
      // Detection writes into the result, so each pass works on a new copy, made before the clock
      // starts.
      Grammar::WordAnalysisResult result = w.analysed;
      const auto t = Clock::now();
      f.impl->applyConjugationDetection(w.stemmer, w.word, result);
      const double took = velra_bench::microseconds(Clock::now() - t);
      all.push_back(took);
      if (w.stemmerDecides) decided.push_back(took);
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["words"] = double(f.detection.size());
  // decided grows in each pass, so it is divided by the passes: 120 entries over 3 passes mean 40
  // words.
  state.counters["stemmer_decides"] = double(decided.size()) / double(state.iterations());
  state.counters["median_us"] = quantile(all, 0.5);
  state.counters["stemmer_median_us"] = quantile(decided, 0.5);
  state.counters["p95_us"] = quantile(all, 0.95);
}

}  // namespace

BENCHMARK(BM_ConjugationTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLuaAndSqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConjugationDetection)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
