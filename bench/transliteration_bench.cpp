// Kana to romaji and Cyrillic and back over the readings of the real EDICT
// word list (a few MB of kana, one reading a line), single thread. The
// baseline is the UTF-8 round trip alone that every UTF-8 conversion pays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "razudud/kana/kiriji.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/edict_text.h"
#include "tinylog/tinylog.h"

namespace {

// The bracketed readings of every entry, or the headword when it has none,
// decoded from EUC-JP by iconv(1).
std::u32string const& edictReadings() {
  // Built on the first call and kept for the whole run. Callers fetch it before their timed loop,
  // so the decoding and parsing never count towards a result.
  static const std::u32string text = [] {
    std::string utf8 = velra_test::edictUtf8();
    std::string readings;
    std::size_t pos = utf8.find('\n');  // past the header line
    // pos sits on the newline before the line to read. A newline as the last byte ends the loop,
    // because nothing follows it.
    while (pos != std::string::npos && pos + 1 < utf8.size()) {
      std::size_t begin = pos + 1, end = utf8.find('\n', begin);
      if (end == std::string::npos) end = utf8.size();
      // The search is not bounded by the line, so space may lie in a later line or be npos. The
      // test against end rejects both.
      std::size_t space = utf8.find(' ', begin);
      if (space < end) {
        // A line starting "日本 [にほん]" yields にほん, from after the bracket up to "]". A line starting
        // "かな /" has no bracket after its space, so open stays at begin and the headword かな is
        // taken.
        std::size_t open = utf8.compare(space, 2, " [") == 0 ? space + 2 : begin;
        std::size_t close = open == begin ? space : utf8.find(']', open);
        if (close < end) readings.append(utf8, open, close - open).push_back('\n');
      }
      pos = end;
    }
    return UnicodeConvert::toUTF32(readings);
  }();
  return text;
}

std::u32string const& edictRomaji() {
  // Made from the same readings with the same Hepburn setting as BM_ToRomaji, so the benchmarks
  // back to kana read what that one writes.
  static const std::u32string text = KanaProc::toRomaji(edictReadings(), KanaProc::Hepburn);
  return text;
}

std::u32string const& edictKiriji() {
  static const std::u32string text = KanaProc::toKiriji(edictReadings());
  return text;
}

// Call this after the timed loop, when iterations() gives the number of passes made.
void report(benchmark::State& state, std::u32string const& input) {
  auto items = static_cast<std::int64_t>(state.iterations() * input.size());
  state.SetItemsProcessed(items);  // code points per second
  // Bytes are those of the input as UTF-8, even where the benchmark worked on UTF-32. かな counts as
  // 2 items and 6 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(UnicodeConvert::fromUTF32(input).size()));
}

void BM_Utf8RoundTripBaseline(benchmark::State& state) {
  std::string utf8 = UnicodeConvert::fromUTF32(edictReadings());
  for (auto _ : state) benchmark::DoNotOptimize(UnicodeConvert::fromUTF32(UnicodeConvert::toUTF32(utf8)));
  report(state, edictReadings());
}

void BM_ToRomaji(benchmark::State& state) {
  tinylog::set_level_mask(0);
  auto const& text = edictReadings();
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::toRomaji(text, KanaProc::Hepburn));
  report(state, text);
}

void BM_ToRomajiUtf8(benchmark::State& state) {
  tinylog::set_level_mask(0);
  std::string utf8 = UnicodeConvert::fromUTF32(edictReadings());
  // Takes and returns UTF-8, so its time also covers what BM_ToRomaji leaves out. It reports the
  // same code points, which keeps the two rates comparable.
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::toRomaji(utf8, KanaProc::Hepburn));
  report(state, edictReadings());
}

void BM_FromRomajiHiragana(benchmark::State& state) {
  tinylog::set_level_mask(0);
  auto const& text = edictRomaji();
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::fromRomaji(text, KanaProc::Hiragana));
  // The rate counts romaji letters read, not kana made, so it cannot be set directly against the
  // rate of BM_ToRomaji.
  report(state, text);
}

void BM_FromRomajiKatakana(benchmark::State& state) {
  tinylog::set_level_mask(0);
  auto const& text = edictRomaji();
  // Same input as the Hiragana run, so a difference between the two comes from the target script.
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::fromRomaji(text, KanaProc::Katakana));
  report(state, text);
}

void BM_ToKiriji(benchmark::State& state) {
  tinylog::set_level_mask(0);
  auto const& text = edictReadings();
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::toKiriji(text));
  report(state, text);
}

void BM_FromKirijiHiragana(benchmark::State& state) {
  tinylog::set_level_mask(0);
  // The first call converts all the readings. It has to stay above the loop, or the first pass
  // would time that too.
  auto const& text = edictKiriji();
  for (auto _ : state) benchmark::DoNotOptimize(KanaProc::fromKiriji(text, KanaProc::Hiragana));
  report(state, text);
}

}  // namespace

BENCHMARK(BM_Utf8RoundTripBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToRomaji)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToRomajiUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromRomajiHiragana)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromRomajiKatakana)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToKiriji)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromKirijiHiragana)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
