// JMdict entry lookups on the real JMdict-layout data (267,379 entries),
// merged and indexed as production corpora are: the filtered gloss list, the
// written-form lookup and the priority score, first lookups and cache hits,
// each next to the same question asked of raw SQLite with a statement kept
// prepared (as the lookups keep theirs). With CI set, every tenth entry.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/smoke.h"
#include "corpus/corpus_access_point.h"
#include "search/dict_search_jmdict.h"
#include "settings/paths.h"
#include "support/bench_folder.h"
#include "support/folder_settings.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"

namespace {

struct Fixture {
  velra_bench::BenchFolder folder;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict;
  std::unique_ptr<SQLite::Database> raw;
  std::vector<unsigned int> ids;
  std::vector<std::string> writings;  // a written form of each of `ids` that has one

  Fixture() {
    // The hidden groups come from the settings: keep them in the folder.
    velra_bench::settingsInFolder(folder);
    const std::string source = folder.file("source.db3");
    const std::string main = folder.file("main.db3");
    const std::string xml = velra_bench::requireDataFile("jmdict/JMdict.gz");
    if (velra_bench::smokePass()) velra_test::loadJmdictXmlSample(xml, source, 10);
    else velra_test::loadJmdictXml(xml, source);
    corpus = velra_bench::mergedCorpus(main, source);
    jmdict = std::make_unique<Search::DictSearch::JMDICT>(corpus.get());
    raw = std::make_unique<SQLite::Database>(main, SQLite::OPEN_READONLY);
    SQLite::Statement forms(*raw, "SELECT entry_id, keb FROM KanjiElement GROUP BY entry_id");
    while (forms.executeStep()) {
      ids.push_back(forms.getColumn(0).getUInt());
      writings.push_back(forms.getColumn(1).getString());
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Random entries (first lookups: far more than the caches hold), or the same
// 512 again and again (cache hits).
class Picker {
 public:
  Picker(std::size_t size, bool hot) : pick_(0, hot ? 511 : size - 1) {}
  std::size_t next() { return pick_(random_); }

 private:
  std::mt19937 random_{7};
  std::uniform_int_distribution<std::size_t> pick_;
};

void BM_GlossById(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.ids.size(), state.range(0));
  std::size_t glosses = 0;
  for (auto _ : state) glosses += f.jmdict->gloss_by_id(f.ids[picker.next()]).size();
  state.counters["glosses/query"] = benchmark::Counter(double(glosses) / state.iterations());
}

void BM_GlossByIdRaw(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.ids.size(), false);
  SQLite::Statement query(*f.raw,
      "SELECT gloss, sense_no FROM GLOSS WHERE entry_id=? AND g_lang=? ORDER BY ID ASC;");
  std::size_t glosses = 0;
  for (auto _ : state) {
    query.reset();
    query.bind(1, f.ids[picker.next()]);
    query.bind(2, "eng");
    while (query.executeStep()) ++glosses;
  }
  state.counters["glosses/query"] = benchmark::Counter(double(glosses) / state.iterations());
}

void BM_IdByKanji(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.writings.size(), state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(f.jmdict->id_by_kanji(f.writings[picker.next()]));
}

void BM_IdByKanjiRaw(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.writings.size(), false);
  SQLite::Statement query(*f.raw, "SELECT entry_id FROM KanjiElement WHERE keb=?;");
  for (auto _ : state) {
    query.reset();
    query.bind(1, f.writings[picker.next()]);
    while (query.executeStep()) benchmark::DoNotOptimize(query.getColumn(0).getUInt());
  }
}

void BM_PriorityScoreById(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.ids.size(), false);
  for (auto _ : state) {
    const std::size_t n = picker.next();
    benchmark::DoNotOptimize(f.jmdict->priority_score_by_id(f.ids[n], f.writings[n]));
  }
}

void BM_PriorityScoreByIdRaw(benchmark::State& state) {
  Fixture& f = fixture();
  Picker picker(f.ids.size(), false);
  SQLite::Statement writings(*f.raw, "SELECT keb, ke_pri FROM KanjiElement WHERE entry_id=?;");
  SQLite::Statement readings(*f.raw, "SELECT reb, re_pri FROM ReadElement WHERE entry_id=?;");
  for (auto _ : state) {
    const unsigned int id = f.ids[picker.next()];
    for (SQLite::Statement* query : {&writings, &readings}) {
      query->reset();
      query->bind(1, id);
      while (query->executeStep()) benchmark::DoNotOptimize(query->getColumn(1).getText());
    }
  }
}

}  // namespace

BENCHMARK(BM_GlossById)->Arg(0)->Arg(1)->ArgName("hot")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlossByIdRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdByKanji)->Arg(0)->Arg(1)->ArgName("hot")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdByKanjiRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriorityScoreById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriorityScoreByIdRaw)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
