// Both KanjiVG compilers end to end on the real archive and combined XML
// served on 127.0.0.1, each in a child process of its own with its peak
// memory, next to the floor measured in the same run: gunzip of the XML, one
// confined text-reader pass over it, and one libarchive pass reading every
// entry of the zip.
#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corpus/confined_xml.h"
#include "dicts/kanji_vg_dict_compiler_dom.h"
#include "dicts/kanji_vg_dict_compiler_v2.h"
#include "dicts/unpacker.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/compile_step.h"
#include "support/data_file.h"
#include "support/local_http_server.h"

namespace {

constexpr int kReaderOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;
// The streaming compile's target: within this many floors.
constexpr double kTargetRatio = 3;

struct Source {
  velra_bench::BenchFolder folder;
  std::string zip, gz, unpacked;
  std::unique_ptr<velra_test::LocalHttpServer> server;

  Source() {
    std::filesystem::create_directories(folder.path() / "www");
    zip = (folder.path() / "www" / "kanjivg.zip").string();
    gz = (folder.path() / "www" / "kanjivg.xml.gz").string();
    std::filesystem::copy_file(velra_bench::requireDataFile("kanjivg/kanjivg-all.zip"), zip);
    std::filesystem::copy_file(velra_bench::requireDataFile("kanjivg/kanjivg.xml.gz"), gz);
    unpacked = folder.file("kanjivg.xml");
    server = std::make_unique<velra_test::LocalHttpServer>((folder.path() / "www").string(),
                                                           velra_test::ServerTls{}, 200, 3600);
  }
};

// Made in the parent before any step forks; the children leave by _exit.
Source& source() {
  static Source s;
  return s;
}

velra_bench::StepResult compileStep(bool streaming) {
  Source& s = source();
  const std::vector<std::string> urls{s.server->url("kanjivg.zip"), s.server->url("kanjivg.xml.gz")};
  if (streaming) return velra_bench::compileInChild("KANJI_VG", urls, [] { return KanjiVgDictCompilerV2::Create(""); });
  return velra_bench::compileInChild("KANJI_VG", urls, [] { return KanjiVgDictCompilerPtr(""); });
}

velra_bench::StepResult floor() {
  return velra_bench::inChild([] {
    Source& s = source();
    if (!Unpacker{s.gz, GZ}.extract(s.unpacked)) return 1;
    ConfinedXml::Reader reader(s.unpacked, kReaderOptions);
    std::size_t nodes = 0;
    while (xmlTextReaderRead(reader.get()) == 1) ++nodes;
    benchmark::DoNotOptimize(nodes);
    const std::unique_ptr<archive, int (*)(archive*)> owner(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(owner.get());
    if (archive_read_open_filename(owner.get(), s.zip.c_str(), 1 << 16) != ARCHIVE_OK) return 1;
    archive_entry* entry = nullptr;
    char buffer[1 << 16];
    while (archive_read_next_header(owner.get(), &entry) == ARCHIVE_OK)
      while (archive_read_data(owner.get(), buffer, sizeof buffer) > 0) {
      }
    return 0;
  });
}

void BM_KanjiVgDictCompilerV2(benchmark::State& state) {
  source();
  for (auto _ : state) {
    const auto f = floor();
    const auto compile = compileStep(true);
    velra_bench::reportCompile(state, compile);
    state.counters["floor_s"] = f.seconds;
    state.counters["ratio_to_floor"] = compile.seconds / f.seconds;
    state.counters["target_ratio"] = kTargetRatio;
  }
}

void BM_KanjiVgDictCompilerDom(benchmark::State& state) {
  source();
  for (auto _ : state) {
    const auto streaming = compileStep(true);
    const auto whole = compileStep(false);
    velra_bench::reportCompile(state, whole);
    state.counters["streaming_s"] = streaming.seconds;
    state.counters["ratio_to_streaming"] = whole.seconds / streaming.seconds;
  }
}

BENCHMARK(BM_KanjiVgDictCompilerV2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_KanjiVgDictCompilerDom)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
