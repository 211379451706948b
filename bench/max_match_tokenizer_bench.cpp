// The longest-match tokenizer on real Japanese text over the real
// JMdict-layout entries, with the options of the Lua binding (20, false,
// true, true; re-check off, then on over the real UniDic lexicon), on the
// manual pages and on real Tatoeba sentences. Floor, in the same run:
// replaying exactly the dictionary and source calls one pass made, recorded
// by wrapping the real ones.
#include <benchmark/benchmark.h>

#include "grammar/unidic_lemmatizer_source.h"
#include "support/recording_lookups.h"
#include "support/sentence_corpus.h"
#include "support/tokenizer_corpus.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/max_match_tokenizer.h"

namespace {

struct Fixture {
  velra_bench::TokenizerCorpus data;
  Tokenizer::JMDictTokenizerDict dict{data.jmdict.get()};
  Grammar::UniDicLemmatizerSource source{data.unidict.get()};
  std::size_t codePoints = 0, bytes = 0;
  Fixture() {
    for (const auto& line : data.text.lines) {
      codePoints += UnicodeConvert::detail::utf8ToUtf32(line).size();
      bytes += line.size();
    }
    dict.contains(U"日本");  // the surface index is built before timing
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

Tokenizer::Options bindingOptions(bool recheck) { return {20, false, true, true, recheck}; }

void tokenizeAll(const Tokenizer::MaxMatchTokenizer& tokenizer, const Fixture& f, std::size_t& tokens) {
  for (const auto& line : f.data.text.lines) tokens += tokenizer.tokenize(line).size();
}

void BM_Tokenize(benchmark::State& state) {
  Fixture& f = fixture();
  const bool recheck = state.range(0) != 0;
  const Tokenizer::MaxMatchTokenizer tokenizer(f.dict, bindingOptions(recheck), recheck ? &f.source : nullptr);
  std::size_t tokens = 0;
  for (auto _ : state) tokenizeAll(tokenizer, f, tokens);
  benchmark::DoNotOptimize(tokens);
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(f.codePoints * state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * state.iterations()));
  state.SetLabel(f.data.text.source);
}
BENCHMARK(BM_Tokenize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first Tatoeba sentences of the sample (a few under CI).
const std::vector<std::string>& sentences() {
  static const std::vector<std::string> texts = velra_test::tatoebaSentences(
      velra_bench::requireDataFile("tatoeba/sample/jpn_sentences.tsv.bz2"), velra_bench::smokePass() ? 20 : 2000);
  return texts;
}

void BM_TokenizeSentences(benchmark::State& state) {
  Fixture& f = fixture();
  const bool recheck = state.range(0) != 0;
  const Tokenizer::MaxMatchTokenizer tokenizer(f.dict, bindingOptions(recheck), recheck ? &f.source : nullptr);
  std::size_t codePoints = 0, tokens = 0, unmatched = 0;
  for (const auto& text : sentences()) {
    codePoints += UnicodeConvert::detail::utf8ToUtf32(text).size();
    for (const auto& token : tokenizer.tokenize(text)) unmatched += !token.known;
  }
  for (auto _ : state)
    for (const auto& text : sentences()) tokens += tokenizer.tokenize(text).size();
  benchmark::DoNotOptimize(tokens);
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(codePoints * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["unmatched/cp"] = static_cast<double>(unmatched) / static_cast<double>(codePoints);
}
BENCHMARK(BM_TokenizeSentences)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Floor: the calls of one pass, replayed on the real dictionary and source.
void BM_ReplayLookups(benchmark::State& state) {
  Fixture& f = fixture();
  const bool recheck = state.range(0) != 0;
  velra_bench::RecordingDict dict(f.dict);
  velra_bench::RecordingSource source(f.source);
  std::size_t tokens = 0;
  tokenizeAll(Tokenizer::MaxMatchTokenizer(dict, bindingOptions(recheck), recheck ? &source : nullptr), f, tokens);
  std::size_t sum = 0;
  for (auto _ : state) sum += dict.replay() + source.replay();
  benchmark::DoNotOptimize(sum);
  state.counters["lookups/cp"] =
      static_cast<double>(dict.calls.size() + source.prefixes.size()) / static_cast<double>(f.codePoints);
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(f.codePoints * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayLookups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
