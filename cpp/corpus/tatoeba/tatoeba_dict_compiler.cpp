/*
 * Fills the seven Tatoeba tables from seven downloads: three sentence lists, two link lists,
 * transcriptions and word indices. compile checks the settings and the server date, prepares the
 * tables, fetches every source and only then parses them all within one parseInTransaction call.
 * Each parse method for a source describes its file in a FileLayout and hands TatoebaReader::read
 * a function that binds one row, so unpacking, cancellation and SQL errors are handled in one
 * place. The Source values index both the settings' urls and the local files.
 */
#include "dicts/tatoeba_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <array>
#include <cstdio>

#include "corpus/corpus_access_point.h"
#include "corpus/tatoeba/index_segment.h"
#include "corpus/tatoeba/tatoeba_reader.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

constexpr const char kKey[] = "TATOEBA";
constexpr std::size_t kSources = 7;
// The sources' meanings by index of the settings' urls.
enum Source : std::size_t { JpnSentences, Transcriptions, Indices, RusSentences, EngSentences, JpnEngLinks, JpnRusLinks };
// Holds Source values, not positions: the second download is EngSentences, index 4, and its file
// goes to files[4]. Each source must appear once, or its entry in files stays empty.
constexpr std::array<std::size_t, kSources> kDownloadOrder = {JpnSentences, EngSentences, RusSentences,
                                                              Transcriptions, Indices, JpnRusLinks, JpnEngLinks};

const std::vector<Table> kCreationOrder = {Table::TatoebaJPNExamples, Table::TatoebaENGExamples,
                                           Table::TatoebaRUSExamples, Table::TatoebaJPNRUSLinks,
                                           Table::TatoebaJPNENGLinks, Table::TatoebaTranscriptions,
                                           Table::TatoebaIndices};
const std::vector<Table> kDropOrder = {Table::TatoebaJPNExamples, Table::TatoebaRUSExamples,
                                       Table::TatoebaENGExamples, Table::TatoebaJPNRUSLinks,
                                       Table::TatoebaJPNENGLinks, Table::TatoebaTranscriptions,
                                       Table::TatoebaIndices};

// fmt::runtime is needed because the format arrives as a parameter, which fmt cannot check at
// compile time. A table absent from tableNameById makes at throw.
std::string insertInto(const char* format, Table table) {
  return fmt::format(fmt::runtime(format), tableNameById.at(table));
}

// The two ids of a link line.
void insertLink(DelimitedRow const& row, TextInsert& insert) {
  // An unsigned 32-bit id always fits the signed 64-bit parameter: 4294967295 stays positive.
  insert.bind(1, static_cast<std::int64_t>(row.u32(0)));
  insert.bind(2, static_cast<std::int64_t>(row.u32(1)));
  insert.exec();
}

}  // namespace

std::unique_ptr<TatoebaDictCompiler> TatoebaCompilerPtr(std::string const& fileName) {
  return std::make_unique<TatoebaDictCompiler>(fileName);
}

TatoebaDictCompiler::TatoebaDictCompiler(std::string const& fileName)
    : BaseDictCompiler(fileName, "Tatoeba", kCreationOrder) {}

std::string TatoebaDictCompiler::getSelfName() { return kKey; }

bool TatoebaDictCompiler::drop() { return dropTables(kDropOrder); }

bool TatoebaDictCompiler::createTables() { return createOwnTables(kCreationOrder); }

// Nothing to do for a single file, since compile runs the seven parses itself.
bool TatoebaDictCompiler::parseDictionary(std::string const&) { return true; }

CompileStatus TatoebaDictCompiler::compile(bool force) {
  VELRA_TIMED();
  Settings::DictionaryEntry entry;
  // A status that is set ends the run with that value; an empty one means go on. The code below
  // indexes entry.urls up to 6, so it relies on all seven addresses being there.
  if (auto status = readSettings(force, kSources, entry, true)) return *status;
  long serverTime = 0;
  // Only the Japanese sentences' address is passed to the date check; it stands for all seven
  // sources.
  if (auto status = checkServerDate(force, entry, entry.urls[JpnSentences], serverTime)) return *status;
  if (auto status = openAndCreateTables()) return *status;
  std::array<std::string, kSources> files;
  for (std::size_t source : kDownloadOrder) {
    files[source] = downloadToScratch(entry.urls[source]);
    // An empty path means the download failed. Every source is fetched before the first parse, so
    // no rows have been inserted by then.
    if (files[source].empty()) {
      VLOG_DEBUG("Could not download file {}\n", entry.urls[source]);
      return DownloadFailed;
    }
  }
  const CompileStatus status = parseInTransaction([&] {
    // The chain stops at the first parse that returns false, so the later files are not read and
    // the whole step yields false.
    return parseSentences(files[JpnSentences], Table::TatoebaJPNExamples) &&
           parseSentences(files[EngSentences], Table::TatoebaENGExamples) &&
           parseSentences(files[RusSentences], Table::TatoebaRUSExamples) &&
           parseJPNRUSLinks(files[JpnRusLinks]) && parseJPNENGLinks(files[JpnEngLinks]) &&
           parseTranscriptions(files[Transcriptions]) && parseIndices(files[Indices]);
  });
  if (status == Compiled)
    for (auto const& file : files) std::remove(file.c_str());
  return status;
}

bool TatoebaDictCompiler::parseSentences(std::string const& file, Table table) {
  VELRA_TIMED();
  const TatoebaReader::FileLayout layout{"Sentence", "parseSentences", BZ2, nullptr, true,
                                 insertInto("INSERT OR REPLACE INTO {}(ID, example) VALUES (?, ?);", table)};
  // TextInsert does not copy text, so the views into row must last until exec returns; read
  // fetches the next row only after this function is done.
  return TatoebaReader::read(*corpus->database(), file, layout, [](DelimitedRow const& row, TextInsert& insert) {
    insert.bind(1, static_cast<std::int64_t>(row.u32(0)));
    row.text(1);  // the language: read, not stored
    insert.bind(2, row.text(2));
    insert.exec();
  });
}

bool TatoebaDictCompiler::parseJPNENGLinks(std::string const& file) {
  VELRA_TIMED();
  const TatoebaReader::FileLayout layout{
      "Links", "parseJPNENGLinks", BZ2, nullptr, false,
      insertInto("INSERT OR REPLACE INTO {}(JPNID, ENGID) VALUES (?, ?);", Table::TatoebaJPNENGLinks)};
  return TatoebaReader::read(*corpus->database(), file, layout, insertLink);
}

bool TatoebaDictCompiler::parseJPNRUSLinks(std::string const& file) {
  VELRA_TIMED();
  const TatoebaReader::FileLayout layout{
      "Links", "parseJPNRUSLinks", BZ2, nullptr, false,
      insertInto("INSERT OR REPLACE INTO {}(JPNID, RUSID) VALUES (?, ?);", Table::TatoebaJPNRUSLinks)};
  return TatoebaReader::read(*corpus->database(), file, layout, insertLink);
}

bool TatoebaDictCompiler::parseTranscriptions(std::string const& file) {
  VELRA_TIMED();
  const TatoebaReader::FileLayout layout{
      "Transcriptions", "parseTranscriptions", BZ2, nullptr, false,
      insertInto("INSERT OR REPLACE INTO {}(TatoebaID, transcription) VALUES (?, ?);", Table::TatoebaTranscriptions)};
  // Only cells 0 and 4 are stored, so a row needs at least five cells.
  return TatoebaReader::read(*corpus->database(), file, layout, [](DelimitedRow const& row, TextInsert& insert) {
    insert.bind(1, static_cast<std::int64_t>(row.u32(0)));
    for (std::size_t cell = 1; cell <= 3; ++cell) row.text(cell);  // language, script, user: not stored
    insert.bind(2, row.text(4));
    insert.exec();
  });
}

bool TatoebaDictCompiler::parseIndices(std::string const& file) {
  VELRA_TIMED();
  // The only source here packed as a tar, so its layout names the entry to extract; the others
  // pass null.
  const TatoebaReader::FileLayout layout{
      "Indices", "parseIndices", TAR_BZ2, "jpn_indices.csv", false,
      insertInto("INSERT OR REPLACE INTO {}(TatoebaID, plain_form, reading, sense, as_written, good_example) "
                 "VALUES (?, ?, ?, ?, ?, ?);",
                 Table::TatoebaIndices)};
  // One row yields one insert per segment, all with the same sentence id. A third cell of
  // aru(aru)[01]{atta}~ hito gives two: aru, aru, 01, atta, 1 and then hito with three empty texts
  // and 0.
  return TatoebaReader::read(*corpus->database(), file, layout, [](DelimitedRow const& row, TextInsert& insert) {
    const std::int64_t sentence = row.integer(0);
    // Every stretch between blanks is a segment, an empty one too.
    for (auto const& text : splitString(std::string(row.text(2)), ' ')) {
      // The segment's views point into text, which must therefore outlive exec. An empty stretch
      // matches nothing, yet still runs the insert, with empty texts and 0.
      const IndexSegment segment = matchIndexSegment(text);
      insert.bind(1, sentence);
      insert.bind(2, segment.plainForm);
      insert.bind(3, segment.reading);
      insert.bind(4, segment.sense);
      insert.bind(5, segment.asWritten);
      insert.bind(6, static_cast<std::int64_t>(segment.goodExample ? 1 : 0));
      insert.exec();
    }
  });
}
