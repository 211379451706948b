// parseJson throughput on a 10 MB document of objects and arrays, against
// writing the same tree back with JsonWriter and against one plain pass over
// the bytes (std::count), the floor of any reader.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace {

constexpr std::size_t kDocumentBytes = 10 * 1024 * 1024;

// Records shaped like manifest and AnkiConnect answers: names, texts with
// escapes and UTF-8, integers, fractions, booleans, nulls, nested arrays.
void writeRecord(JsonWriter& w, std::int64_t i) {
  w.beginObject()
      .member("id", i)
      .member("word", "\xE6\xBC\xA2\xE5\xAD\x97 \"kanji\" #" + std::to_string(i))
      .member("gloss", "Chinese character;\ta \\ written sign")
      .member("known", i % 3 == 0)
      .nullMember("note")
      .key("readings")
      .beginArray()
      .value("\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98")
      .value("kanji")
      .endArray()
      .key("fields")
      .beginObject()
      .key("Expression")
      .beginObject()
      .member("value", "\xE6\xBC\xA2")
      .member("order", 0)
      .endObject()
      .key("grid")
      .beginArray();
  for (int k = 0; k < 6; ++k) w.beginArray().value(i * k).value(-k).endArray();
  w.endArray().endObject().endObject();
}

std::string const& document() {
  static std::string const text = [] {
    JsonWriter w;
    w.beginArray();
    for (std::int64_t i = 0; w.out.size() < kDocumentBytes; ++i) {
      writeRecord(w, i);
      // A fraction the writer cannot produce, so the double path is read too.
      w.out += ",1.25e-3";
    }
    w.endArray();
    return w.out;
  }();
  return text;
}

void writeTree(JsonWriter& w, JsonValue const& v) {
  switch (v.kind) {
    case JsonType::Null: w.nullValue(); break;
    case JsonType::Bool: w.value(v.boolValue); break;
    case JsonType::Number: w.value(v.asInt()); break;
    case JsonType::String: w.value(v.stringValue); break;
    case JsonType::Array:
      w.beginArray();
      for (auto const& e : v.arrayValue) writeTree(w, e);
      w.endArray();
      break;
    case JsonType::Object:
      w.beginObject();
      for (auto const& [name, member] : v.objectValue) {
        w.key(name);
        writeTree(w, member);
      }
      w.endObject();
      break;
  }
}

void BM_ParseJson(benchmark::State& state) {
  std::string const& text = document();
  for (auto _ : state) {
    auto v = parseJson(text);
    if (!v) state.SkipWithError("document did not parse");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteJsonBack(benchmark::State& state) {
  auto tree = parseJson(document());
  std::size_t written = 0;
  for (auto _ : state) {
    JsonWriter w;
    writeTree(w, *tree);
    written = w.out.size();
    benchmark::DoNotOptimize(w.out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

void BM_CountQuotes(benchmark::State& state) {
  std::string const& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '"'));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJsonBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountQuotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
