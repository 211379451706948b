// The AnkiConnect transport and readers against their floors, in one run:
// postJson against a raw libcurl POST with the same options (a fresh handle
// each, as postJson makes), and parseNotesInfo against parseJson of the text.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>

#include "anki/ac_messages.h"
#include "anki/ac_transport.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/anki_floors.h"
#include "support/fake_anki_connect.h"

namespace {

// Times the HTTP post and the notesInfo reader, each beside a simpler version of the same job. The
// two post benchmarks send one identical findNotes body to a shared in-process fake. The two parse
// benchmarks read one generated answer, so their difference is what parseNotesInfo costs beyond
// plain JSON parsing.
velra_test::FakeAnkiConnect& fake() {
  static velra_test::FakeAnkiConnect f(1000000, 3600);
  return f;
}

std::string findBody() {
  // The prefix is 17 bytes and each repeat adds 23, as the two kanji take three bytes each in
  // UTF-8. The loop therefore stops after 43 repeats, at 1,006 bytes.
  std::string query = "\"deck:VelraDesk\" ";
  while (query.size() < 1000) query += "\"Expression:単語\" OR ";
  return Anki::makeFindNotesRequest(query);
}

void BM_PostJson(benchmark::State& state) {
  // Body and address are made before the loop, so only the post is timed.
  std::string const body = findBody();
  std::string const url = fake().endpoint();
  for (auto _ : state) benchmark::DoNotOptimize(Anki::postJson(url, body, 5000));
}

void BM_PostJson_RawCurl(benchmark::State& state) {
  std::string const body = findBody();
  std::string const url = fake().endpoint();
  for (auto _ : state) velra_bench::rawAnkiPost(url, body);
}

// A notesInfo answer of 100 notes with 10 fields of 200 bytes each.
std::string const& notesInfoAnswer() {
  static std::string const text = [] {
    JsonWriter w;
    // The calls must nest as the JSON does: a result array of note objects, then a null error. The
    // field values alone come to 200,000 bytes.
    w.beginObject().key("result").beginArray();
    std::string const value(200, 'x');
    for (int n = 0; n < 100; ++n) {
      // The id does not fit in 32 bits, hence the explicit int64.
      w.beginObject().member("noteId", std::int64_t{1500000000000} + n).member("modelName", "Japanese");
      w.key("tags").beginArray().value("JLPT::N3").value("vocab").endArray();
      w.key("fields").beginObject();
      for (int f = 0; f < 10; ++f)
        w.key("Field" + std::to_string(f)).beginObject().member("value", value).member("order", f).endObject();
      // The first endObject closes "fields", not the note. Note 7 gets cards 7 and 1007, so no
      // card id appears twice.
      w.endObject().member("mod", 1700000000).key("cards").beginArray().value(n).value(n + 1000).endArray();
      w.endObject();
    }
    w.endArray().nullMember("error").endObject();
    return w.out;
  }();
  return text;
}

void BM_ParseNotesInfo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Anki::parseNotesInfo(notesInfoAnswer()));
}

void BM_ParseNotesInfo_ParseJson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseJson(notesInfoAnswer()));
}

}  // namespace

BENCHMARK(BM_PostJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostJson_RawCurl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseNotesInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseNotesInfo_ParseJson)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
