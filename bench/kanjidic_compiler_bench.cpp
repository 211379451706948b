// The KANJIDIC2 compiler end to end on Debian's kanjidic2.xml.gz served on
// 127.0.0.1, in a child process of its own with its peak memory, next to the
// floor measured in the same run: the confined whole-document read of the
// unpacked file with the compiler's options, then its release.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <filesystem>
#include <memory>
#include <string>

#include "corpus/confined_xml.h"
#include "dicts/kanji_dict_compiler.h"
#include "dicts/unpacker.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/compile_step.h"
#include "support/local_http_server.h"

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

struct Source {
  velra_bench::BenchFolder folder;
  std::string unpacked;
  std::unique_ptr<velra_test::LocalHttpServer> server;

  Source() {
    std::filesystem::create_directories(folder.path() / "www");
    const std::string gz = (folder.path() / "www" / "kanjidic2.xml.gz").string();
    std::filesystem::copy_file("/usr/share/edict/kanjidic2.xml.gz", gz);
    unpacked = folder.file("kanjidic2.xml");
    if (!Unpacker{gz, GZ}.extract(unpacked)) std::exit(3);
    server = std::make_unique<velra_test::LocalHttpServer>((folder.path() / "www").string(),
                                                           velra_test::ServerTls{}, 200, 3600);
  }
};

// Made in the parent before any step forks; the children leave by _exit.
Source& source() {
  static Source s;
  return s;
}

void BM_KanjiDictCompiler(benchmark::State& state) {
  Source& s = source();
  for (auto _ : state) {
    const auto floor = velra_bench::inChild([&] { return ConfinedXml::readFile(s.unpacked, kParseOptions) ? 0 : 1; });
    const auto compile = velra_bench::compileInChild("KANJIDICT", {s.server->url("kanjidic2.xml.gz")},
                                                     [] { return KanjiDictCompilerPtr(""); });
    velra_bench::reportCompile(state, compile);
    state.counters["floor_read_s"] = floor.seconds;
    state.counters["floor_read_peak_MiB"] = floor.peakMiB;
    state.counters["peak_over_floor_MiB"] = compile.peakMiB - floor.peakMiB;
    state.counters["ratio_to_floor"] = compile.seconds / floor.seconds;
  }
}

BENCHMARK(BM_KanjiDictCompiler)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
