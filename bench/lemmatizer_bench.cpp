// The lemmatizer on real Japanese text over the whole real UniDic lexicon:
// analyze per line next to replaying the commonPrefixMorphemes and
// lookupFirst calls it made (recorded by a wrapping source), the same for one
// text of 5,000 and of 50,000 code points (the time must grow linearly: the
// longer within 12 times the shorter), lemmatize of
// words UniDic knows next to the source's lookupFirst alone, and the
// characters per second of Morph.analyze from Lua.
#include <benchmark/benchmark.h>

#include <mutex>

#include "grammar/lemmatizer.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "luabind/lua_context.h"
#include "support/recording_lookups.h"
#include "support/tokenizer_corpus.h"

namespace {

struct Fixture {
  velra_bench::TokenizerCorpus data;
  Grammar::UniDicLemmatizerSource source{data.unidict.get()};
  std::vector<std::string> known;  // surfaces of the text's morphemes
  std::size_t codePoints = 0;

  Fixture() {
    const Grammar::Lemmatizer lemmatizer(source, nullptr);
    for (const auto& line : data.text.lines) {
      codePoints += UnicodeConvert::detail::utf8ToUtf32(line).size();
      for (const auto& record : lemmatizer.analyze(line))
        if (record.found) known.push_back(record.surface);
    }
    data.useAsMainCorpus();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void rate(benchmark::State& state, std::size_t units) {
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(units * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Analyze(benchmark::State& state) {
  Fixture& f = fixture();
  const Grammar::Lemmatizer lemmatizer(f.source, nullptr);
  std::size_t records = 0;
  for (auto _ : state)
    for (const auto& line : f.data.text.lines) records += lemmatizer.analyze(line).size();
  benchmark::DoNotOptimize(records);
  rate(state, f.codePoints);
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond);

// Floor: the source calls of one analyze pass, replayed.
void BM_ReplayAnalyzeLookups(benchmark::State& state) {
  Fixture& f = fixture();
  velra_bench::RecordingSource recording(f.source);
  const Grammar::Lemmatizer lemmatizer(recording, nullptr);
  for (const auto& line : f.data.text.lines) lemmatizer.analyze(line);
  std::size_t sum = 0;
  for (auto _ : state) sum += recording.replay();
  benchmark::DoNotOptimize(sum);
  rate(state, f.codePoints);
}
BENCHMARK(BM_ReplayAnalyzeLookups)->Unit(benchmark::kMillisecond);

// One text of state.range(0) code points: the text's lines joined and
// repeated. The time per code point must not grow with the length.
std::string longText(const Fixture& f, std::size_t codePoints) {
  std::u32string text;
  while (text.size() < codePoints)
    for (const auto& line : f.data.text.lines) {
      text += UnicodeConvert::detail::utf8ToUtf32(line);
      text += U'\n';
      if (text.size() >= codePoints) break;
    }
  text.resize(codePoints);
  return UnicodeConvert::detail::utf32ToUtf8(text);
}

void BM_AnalyzeLongText(benchmark::State& state) {
  Fixture& f = fixture();
  const std::size_t codePoints = static_cast<std::size_t>(state.range(0));
  const std::string text = longText(f, codePoints);
  const Grammar::Lemmatizer lemmatizer(f.source, nullptr);
  std::size_t records = 0;
  for (auto _ : state) records += lemmatizer.analyze(text).size();
  benchmark::DoNotOptimize(records);
  rate(state, codePoints);
}
BENCHMARK(BM_AnalyzeLongText)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Floor: the source calls of one analyze of the long text, replayed.
void BM_ReplayLongTextLookups(benchmark::State& state) {
  Fixture& f = fixture();
  const std::size_t codePoints = static_cast<std::size_t>(state.range(0));
  velra_bench::RecordingSource recording(f.source);
  Grammar::Lemmatizer(recording, nullptr).analyze(longText(f, codePoints));
  std::size_t sum = 0;
  for (auto _ : state) sum += recording.replay();
  benchmark::DoNotOptimize(sum);
  rate(state, codePoints);
}
BENCHMARK(BM_ReplayLongTextLookups)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Lemmatize(benchmark::State& state) {
  Fixture& f = fixture();
  const Grammar::Lemmatizer lemmatizer(f.source, nullptr);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lemmatizer.lemmatize(f.known[i++ % f.known.size()]));
}
BENCHMARK(BM_Lemmatize);

void BM_SourceLookupFirst(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.source.lookupFirst(f.known[i++ % f.known.size()]));
}
BENCHMARK(BM_SourceLookupFirst);

void BM_LuaMorphAnalyze(benchmark::State& state) {
  Fixture& f = fixture();
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  for (auto _ : state)
    for (const auto& line : f.data.text.lines) {
      lua_getglobal(L, "Morph");
      lua_getfield(L, -1, "analyze");
      lua_pushlstring(L, line.data(), line.size());
      if (lua_pcall(L, 1, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 2);
    }
  rate(state, f.codePoints);
}
BENCHMARK(BM_LuaMorphAnalyze)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
