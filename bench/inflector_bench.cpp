// AnyInflector's pick and the eight table forms for 1,000 priority-tagged
// verbs of the real JMdict-layout file (the whole file as the corpus), next
// to the floor measured in the same run: the raw SQLite queries the picker
// needs (ids of the written form, their parts of speech) plus nine calls of
// an empty Lua method through LuaTableFacade. With CI set, 100 verbs.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/smoke.h"
#include "grammar/inflector_base.h"
#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_table_facade.h"
#include "search/dict_search.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/raw_parts_of_speech.h"

namespace {

// Holds what both benchmarks share: the merged corpus in its folder, a read-only connection to it
// and the verbs to ask for. Members are destroyed in reverse order, so raw closes its database
// before folder goes.
struct Fixture {
  velra_bench::BenchFolder folder;
  std::unique_ptr<SQLite::Database> raw;
  std::vector<std::string> verbs;

  Fixture() {
    velra_bench::settingsInFolder(folder);
    const std::string source = folder.file("source.db3");
    const std::string main = folder.file("main.db3");
    const std::string xml = velra_bench::requireDataFile("jmdict/JMdict.gz");
    if (velra_bench::smokePass()) velra_test::loadJmdictXmlSample(xml, source, 10);
    else velra_test::loadJmdictXml(xml, source);
    velra_bench::mergedCorpus(main, source);
    Settings::setDatabasePathOverrides(main, folder.file("user"));
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
    const int count = velra_bench::smokePass() ? 100 : 1000;
    // Both LIKE tests look at one part-of-speech row at a time, so an entry with a verb row and a
    // separate noun row still qualifies. The join gives a row for each match, and DISTINCT folds
    // repeats of a written form into one.
    SQLite::Statement query(*raw,
                            "SELECT DISTINCT k.keb FROM KanjiElement k JOIN POS p ON p.entry_id = k.entry_id "
                            "WHERE k.ke_pri IS NOT NULL AND p.pos LIKE '%verb%' AND p.pos NOT LIKE '%noun%' "
                            "ORDER BY k.entry_id LIMIT ?");
    query.bind(1, count);
    while (query.executeStep()) verbs.push_back(query.getColumn(0).getString());
    // Both shared objects are created here, after the path override, so that neither benchmark
    // pays for their creation inside its timed loop.
    Search::DictSearch::sharedInstance();
    LuaScripting::LuaContextManager::getInstance();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_PickAndTableForms(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t next = 0, forms = 0;
  for (auto _ : state) {
    // The index wraps round: with 1,000 verbs, iteration 1,000 takes verb 0 again. The list must
    // not be empty, or the modulo divides by zero.
    const std::string& verb = f.verbs[next++ % f.verbs.size()];
    std::unique_ptr<Grammar::BaseInflector> inflector = Grammar::AnyInflector(verb).createInflector();
    // A verb without an inflector still counts as an iteration, with only the pick in its time.
    if (!inflector) continue;
    using Op = Grammar::BaseInflector& (Grammar::BaseInflector::*)();
    for (Op op : {&Grammar::BaseInflector::pastPlain, &Grammar::BaseInflector::presentNegative,
                  &Grammar::BaseInflector::pastNegative, &Grammar::BaseInflector::politeForm,
                  &Grammar::BaseInflector::conjunctive, &Grammar::BaseInflector::potential,
                  &Grammar::BaseInflector::passive, &Grammar::BaseInflector::causative}) {
      // One inflector serves all eight forms, and form calls can be chained, so each form has to
      // start from a restarted inflector rather than from the result of the form before.
      inflector->restart();
      forms += ((*inflector).*op)().String().size();
    }
  }
  state.counters["verbs"] = double(f.verbs.size());
  benchmark::DoNotOptimize(forms);
}

void BM_Floor(benchmark::State& state) {
  Fixture& f = fixture();
  // Prepared once outside the loop, so an iteration pays for running the two queries but not for
  // parsing them.
  SQLite::Statement ids(*f.raw, velra_bench::kIdsByKanjiSql);
  SQLite::Statement pos(*f.raw, velra_bench::kPartsOfSpeechSql);
  {
    // The preload entry lets Lua's require find BenchEmpty without a file, and has to exist before
    // the facade below is built. The block ends the lock before the timing begins.
    auto& context = LuaScripting::LuaContextManager::getInstance();
    std::lock_guard lock(context.mutex);
    luaL_dostring(context.getLuaState(),
                  "package.preload.BenchEmpty = function() return { form = function() return '' end } end");
  }
  LuaScripting::LuaTableFacade empty("BenchEmpty");
  std::size_t next = 0;
  for (auto _ : state) {
    velra_bench::readPartsOfSpeech(ids, pos, f.verbs[next++ % f.verbs.size()]);
    for (int i = 0; i < 9; ++i)
      benchmark::DoNotOptimize(empty.callNoArgsForString(LuaScripting::LuaTableFacade::Method, "form"));
  }
}

}  // namespace

BENCHMARK(BM_PickAndTableForms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
