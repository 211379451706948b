// Both JMdict compilers end to end on the real JMdict.gz served on
// 127.0.0.1, each step in a child process of its own with its peak memory,
// next to the floors measured in the same run: (a) one confined text-reader
// pass over the unpacked file reading each node's type, name and value, (b)
// raw SQLite inserting the compile's row counts with short fixed texts (same
// schema, the tuner's pragmas, one transaction), (c) gunzip; and for the
// whole-document compiler, the confined whole-document read alone.
// With CI set, the DTD header and the first 20,000 entries stand in.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corpus/confined_xml.h"
#include "corpus/corpus_tables.h"
#include "dicts/jm_dict_compiler.h"
#include "dicts/jm_dict_compiler_v2.h"
#include "dicts/sqlite_pragma_tuner.h"
#include "dicts/unpacker.h"
#include "support/bench_folder.h"
#include "support/child_step.h"
#include "support/compile_step.h"
#include "support/data_file.h"
#include "support/local_http_server.h"

namespace {

constexpr int kReaderOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;
const Table kTables[] = {Table::KanjiElement, Table::ReadElement, Table::SenseElement,
                         Table::POS,          Table::GLOSS,       Table::MISC};

struct Source {
  velra_bench::BenchFolder folder;
  std::string gz;
  std::string unpacked;
  std::array<std::int64_t, 6> rows{};  // k_ele, r_ele, sense, pos, gloss, misc
  std::unique_ptr<velra_test::LocalHttpServer> server;

  Source() {
    const std::string real = velra_bench::requireDataFile("jmdict/JMdict.gz");
    std::filesystem::create_directories(folder.path() / "www");
    gz = (folder.path() / "www" / "JMdict.gz").string();
    if (std::getenv("CI")) {
      const std::string cut = "python3 -c \"import gzip; t=gzip.open('" + real +
                              "').read(); end=0\nfor _ in range(20000): end=t.index(b'</entry>', end)+8\n"
                              "gzip.open('" + gz + "','wb').write(t[:end]+b'\\n</JMdict>\\n')\"";
      if (std::system(cut.c_str()) != 0) std::exit(3);
    } else {
      std::filesystem::copy_file(real, gz);
    }
    unpacked = folder.file("JMdict.xml");
    if (!Unpacker{gz, GZ}.extract(unpacked)) std::exit(3);
    countRows();
    server = std::make_unique<velra_test::LocalHttpServer>((folder.path() / "www").string(), velra_test::ServerTls{}, 200, 3600);
  }

  void countRows() {
    const char* names[] = {"k_ele", "r_ele", "sense", "pos", "gloss", "misc"};
    ConfinedXml::Reader reader(unpacked, kReaderOptions);
    while (xmlTextReaderRead(reader.get()) == 1) {
      if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
      const std::string name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
      for (std::size_t i = 0; i < 6; ++i)
        if (name == names[i]) ++rows[i];
    }
  }
};

// Made in the parent before any step forks; the children leave by _exit.
Source& source() {
  static Source s;
  return s;
}

velra_bench::StepResult compileStep(bool streaming) {
  const std::vector<std::string> urls{source().server->url("JMdict.gz")};
  if (streaming) return velra_bench::compileInChild("JMDICT", urls, [] { return JmdictCompilerV2::Create(""); });
  return velra_bench::compileInChild("JMDICT", urls, [] { return JmdictCompilerPtr(""); });
}

velra_bench::StepResult readerPass() {
  return velra_bench::inChild([] {
    ConfinedXml::Reader reader(source().unpacked, kReaderOptions);
    std::size_t bytes = 0;
    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
      bytes += static_cast<std::size_t>(xmlTextReaderNodeType(reader.get()));
      if (const xmlChar* name = xmlTextReaderConstName(reader.get())) bytes += name[0];
      if (const xmlChar* value = xmlTextReaderConstValue(reader.get())) bytes += value[0];
    }
    benchmark::DoNotOptimize(bytes);
    return status == 0 ? 0 : 1;
  });
}

velra_bench::StepResult rawInserts() {
  return velra_bench::inChild([] {
    Source& s = source();
    const std::string path = s.folder.file("raw.db");
    std::filesystem::remove(path);
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (Table t : kTables) db.exec(createTableSql(t, false));
    const SqlitePragmaTuner tuner(db);
    SQLite::Transaction load(db);
    const char* inserts[] = {
        "INSERT INTO KanjiElement(entry_id,keb,ke_inf,ke_pri) VALUES (?,'keb',NULL,'news1')",
        "INSERT INTO ReadElement(entry_id,reb,re_nokanji,re_restr,re_inf,re_pri) VALUES (?,'reb',NULL,NULL,NULL,NULL)",
        "INSERT INTO SenseElement(entry_id,stagk,stagr,xref,ant,field,s_inf,lsource,ls_lang,ls_wasei,ls_type,dial,"
        "sense_no) VALUES (?,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,1)",
        "INSERT INTO POS(pos,entry_id) VALUES ('noun',?)",
        "INSERT INTO GLOSS(entry_id,gloss,g_lang,g_gend,g_type,sense_no) VALUES (?,'gloss','eng',NULL,NULL,1)",
        "INSERT INTO MISC(misc,entry_id,sense_no) VALUES ('uk',?,1)"};
    for (std::size_t t = 0; t < 6; ++t) {
      SQLite::Statement insert(db, inserts[t]);
      for (std::int64_t i = 0; i < s.rows[t]; ++i) {
        insert.bind(1, static_cast<std::uint32_t>(1000000 + i));
        insert.exec();
        insert.reset();
      }
    }
    load.commit();
    return 0;
  });
}

velra_bench::StepResult gunzip() {
  return velra_bench::inChild([] {
    Source& s = source();
    return Unpacker{s.gz, GZ}.extract(s.folder.file("gunzip.xml")) ? 0 : 1;
  });
}

velra_bench::StepResult wholeDocumentRead() {
  return velra_bench::inChild([] {
    return ConfinedXml::readFile(source().unpacked, kReaderOptions) ? 0 : 1;
  });
}

// compile(true) of the streaming compiler against (a) + (b) + (c), and (a) alone.
void BM_JmdictCompilerV2(benchmark::State& state) {
  source();
  for (auto _ : state) {
    const auto a = readerPass();
    const auto b = rawInserts();
    const auto c = gunzip();
    const auto compile = compileStep(true);
    velra_bench::reportCompile(state, compile);
    state.counters["floor_reader_s"] = a.seconds;
    state.counters["floor_sqlite_s"] = b.seconds;
    state.counters["floor_gunzip_s"] = c.seconds;
    state.counters["ratio_to_floors"] = compile.seconds / (a.seconds + b.seconds + c.seconds);
    state.counters["ratio_to_reader"] = compile.seconds / a.seconds;
  }
  const auto& rows = source().rows;
  state.counters["rows"] = static_cast<double>(rows[0] + rows[1] + rows[2] + rows[3] + rows[4] + rows[5]);
}

// The whole-document compiler against the streaming one and the whole-document read.
void BM_JmdictCompiler(benchmark::State& state) {
  source();
  for (auto _ : state) {
    const auto floor = wholeDocumentRead();
    const auto streaming = compileStep(true);
    const auto whole = compileStep(false);
    velra_bench::reportCompile(state, whole);
    state.counters["floor_read_s"] = floor.seconds;
    state.counters["floor_read_peak_MiB"] = floor.peakMiB;
    state.counters["streaming_s"] = streaming.seconds;
    state.counters["ratio_to_streaming"] = whole.seconds / streaming.seconds;
    state.counters["peak_over_floor_MiB"] = whole.peakMiB - floor.peakMiB;
  }
}

BENCHMARK(BM_JmdictCompilerV2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_JmdictCompiler)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
