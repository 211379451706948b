// The KanjiVG SVG stroke readers over every real single-kanji file of
// kanjivg-all.zip (11,662), next to libxml2 parsing the same files alone;
// and the graphics search answering stroke paths and radical strokes for
// every kanji from the stored SVGs, as a corpus compiled here must.
// Counters give µs per kanji.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <archive.h>
#include <archive_entry.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "corpus/kanji_vg/update_graphics.h"
#include "encoding/base64.h"
#include "search/dict_search_kanjivg.h"
#include "support/data_file.h"

namespace {

// Measures reading stroke data out of KanjiVG SVG files at two levels. The archive is unpacked
// once into memory, and the first three benchmarks run over those texts: libxml2 alone as the
// baseline, then the two stroke readers. The last two go through the graphics search, which needs
// a temporary database filled from the same texts, with the stroke table left empty. Both data
// sets are built on first use and must be requested before the timed loop, or their construction
// would be measured.
struct Svg {
  std::string key;  // 04e00, 04f11-Kaisho
  std::string text;
};

// Returns an empty list if the archive cannot be opened. The loop stops at the first header result
// other than ARCHIVE_OK, be it the end or an error, and what was read until then is kept.
std::vector<Svg> readArchive(const std::string& path) {
  std::vector<Svg> files;
  archive* zip = archive_read_new();
  archive_read_support_format_zip(zip);
  if (archive_read_open_filename(zip, path.c_str(), 1 << 16) != ARCHIVE_OK) {
    archive_read_free(zip);
    return files;
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
    const std::filesystem::path name = archive_entry_pathname(entry);
    if (name.extension() != ".svg") continue;
    // The buffer is sized from the entry's header and filled by one call. A short read or a
    // negative error code fails the comparison, and the entry is left out rather than stored
    // truncated.
    std::string text(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    if (archive_read_data(zip, text.data(), text.size()) != static_cast<la_ssize_t>(text.size())) continue;
    // The stem drops folder and extension, so a path ending in 04f11-Kaisho.svg gets the key
    // 04f11-Kaisho.
    files.push_back({name.stem().string(), std::move(text)});
  }
  archive_read_free(zip);
  return files;
}

const std::vector<Svg>& svgs() {
  static const std::vector<Svg> files = readArchive(velra_bench::requireDataFile("kanjivg/kanjivg-all.zip"));
  return files;
}

// xmlGetProp ignores namespaces, so "radical" also finds a prefixed attribute such as kvg:radical.
// It returns an allocated copy that must be freed here, or null if the attribute is absent, which
// callers see as an empty string.
std::string prop(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The radical groups of one file, as the compiler would store them.
void insertGroups(xmlNode* node, SQLite::Statement& insert) {
  // Walks the siblings in this loop and the children by recursion, so rows are inserted in
  // document order, a group before the groups nested in it.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string id = prop(node, "id");
    const std::string radical = prop(node, "radical");
    if (id.rfind("kvg:", 0) == 0 && id.find('_') == std::string::npos && !radical.empty()) {
      // For kvg:04f11-g1 the dash is at 9, so substr(4, 5) gives 04f11 and atoi reads the 1 after
      // "-g". For kvg:04e00 there is no dash: the length becomes huge, substr stops at the end of
      // the string and the number is 0.
      const auto g = id.find("-g");
      insert.bind(1, id.substr(4, id.find('-') - 4));
      insert.bind(2, g == std::string::npos ? 0 : std::atoi(id.c_str() + g + 2));
      insert.bind(3, prop(node, "element"));
      insert.bind(4, radical);
      insert.exec();
      // SQLite refuses new bindings on a statement that has run until it is reset. Old values stay
      // bound after a reset, but all four are replaced each time.
      insert.reset();
    }
    // Reached for skipped elements too, since a group without a radical can contain one that has
    // it.
    insertGroups(node->children, insert);
  }
}

// A corpus with every kanji's SVG and radical groups but no stroke rows.
struct Corpus {
  std::filesystem::path dir;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::KANJI_SVG> kanjiSvg;
  // One entry for each file without a variant suffix, the kanji that the search benchmarks ask
  // for.
  std::vector<std::uint32_t> codePoints;

  Corpus() {
    // The process id keeps runs at the same time from sharing a folder.
    dir = std::filesystem::temp_directory_path() / ("velra-kanjivg-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "corpus.db3").string();
    {
      // The enclosing block closes this connection before the access point opens the same path.
      SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      // The stroke table is created but gets no rows, which makes the search fall back to the
      // stored SVG.
      for (Table t : {Table::KanjiVG, Table::KanjiVG_group, Table::KanjiVG_stroke}) db.exec(createTableSql(t, true));
      // One transaction spares a commit for each of the thousands of inserts. If an exception
      // leaves the block before commit, the destructor rolls back.
      SQLite::Transaction transaction(db);
      SQLite::Statement kanji(db, "INSERT INTO KanjiVG(KVG,SVG) VALUES (?,?)");
      SQLite::Statement group(db, "INSERT INTO KanjiVG_group(groupID,groupNUM,element,radical) VALUES (?,?,?,?)");
      for (const Svg& svg : svgs()) {
        kanji.bind(1, svg.key);
        kanji.bind(2, base64Encode(svg.text.data(), svg.text.size()));
        kanji.exec();
        kanji.reset();
        // The check comes after the KanjiVG insert, so a variant has its SVG stored but adds no
        // groups and no code point. stoul stops at the dash, so 04f11-Kaisho would otherwise list
        // 04f11 a second time.
        if (svg.key.find('-') != std::string::npos) continue;  // variants share their kanji's key
        // The key is hexadecimal: 04e00 becomes 0x4E00, or 19968. stoul throws if a name does not
        // start with a number.
        codePoints.push_back(static_cast<std::uint32_t>(std::stoul(svg.key, nullptr, 16)));
        xmlDoc* doc = xmlReadMemory(svg.text.data(), static_cast<int>(svg.text.size()), "kanjivg.svg",
                                    nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc) continue;
        insertGroups(xmlDocGetRootElement(doc), group);
        xmlFreeDoc(doc);
      }
      transaction.commit();
    }
    corpus = std::make_unique<Razudud::CorpusAccessPoint>(path);
    corpus->ensureIndexes();
    kanjiSvg = std::make_unique<Search::DictSearch::KANJI_SVG>(corpus.get());
  }
  // Members outlive the destructor's body, so both are released by hand to close the database
  // before its folder is removed. kanjiSvg goes first because it was given a raw pointer to the
  // corpus.
  ~Corpus() {
    kanjiSvg.reset();
    corpus.reset();
    std::filesystem::remove_all(dir);
  }
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

// Time per kanji, shown with an SI prefix (u: µs).
void perKanji(benchmark::State& state, std::size_t kanjiPerPass, std::size_t items, const char* itemName) {
  const double kanji = static_cast<double>(kanjiPerPass);
  state.counters["kanji"] = kanji;
  // kIsRate divides the total by the elapsed time and kInvert flips the result: 11,662 files in
  // each of 2 passes taking 1.1662 s together give 50u. items is already a total over all passes,
  // so below it is divided by the iterations.
  state.counters["s/kanji"] = benchmark::Counter(kanji * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters[itemName] = static_cast<double>(items) / state.iterations();
}

void BM_Libxml2ParseAlone(benchmark::State& state) {
  svgs();  // read the archive outside the timing
  std::size_t nodes = 0;
  for (auto _ : state)
    for (const Svg& svg : svgs()) {
      xmlDoc* doc = xmlReadMemory(svg.text.data(), static_cast<int>(svg.text.size()), "kanjivg.svg",
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      // Adds one for each document that parsed; xmlFreeDoc accepts the null of one that did not.
      // Freeing is part of the measured time.
      nodes += doc != nullptr;
      xmlFreeDoc(doc);
    }
  perKanji(state, svgs().size(), nodes, "documents");
}
BENCHMARK(BM_Libxml2ParseAlone)->Unit(benchmark::kMillisecond);

void BM_StrokePathsFromKanjiVgSvg(benchmark::State& state) {
  svgs();
  std::size_t strokes = 0;
  for (auto _ : state)
    for (const Svg& svg : svgs()) strokes += DictManagement::strokePathsFromKanjiVgSvg(svg.text).size();
  // The divisor is every file read, variants included.
  perKanji(state, svgs().size(), strokes, "strokes");
}
BENCHMARK(BM_StrokePathsFromKanjiVgSvg)->Unit(benchmark::kMillisecond);

void BM_StrokeGroupsFromKanjiVgSvg(benchmark::State& state) {
  svgs();
  std::size_t strokes = 0;
  for (auto _ : state)
    for (const Svg& svg : svgs()) strokes += DictManagement::strokeGroupsFromKanjiVgSvg(svg.text).size();
  perKanji(state, svgs().size(), strokes, "strokes");
}
BENCHMARK(BM_StrokeGroupsFromKanjiVgSvg)->Unit(benchmark::kMillisecond);

// The search's fallback: the stored SVG decoded and read for each kanji.
void BM_SearchStrokePathsFromSvg(benchmark::State& state) {
  Corpus& c = corpus();
  std::size_t strokes = 0;
  for (auto _ : state)
    for (std::uint32_t cp : c.codePoints) strokes += c.kanjiSvg->stroke_paths_for_code_point(cp).d.size();
  // Here the divisor leaves variants out, so this pass covers fewer items than the reader
  // benchmarks above, and only the time per kanji can be set beside theirs.
  perKanji(state, c.codePoints.size(), strokes, "strokes");
}
BENCHMARK(BM_SearchStrokePathsFromSvg)->Unit(benchmark::kMillisecond);

void BM_SearchRadicalStrokeAnswersFromSvg(benchmark::State& state) {
  // Whichever search benchmark runs first pays for building the corpus, here before the timed
  // loop.
  Corpus& c = corpus();
  std::size_t answers = 0;
  for (auto _ : state)
    for (std::uint32_t cp : c.codePoints) answers += c.kanjiSvg->radical_stroke_answers_for_code_point(cp).size();
  perKanji(state, c.codePoints.size(), answers, "answers");
}
BENCHMARK(BM_SearchRadicalStrokeAnswersFromSvg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
