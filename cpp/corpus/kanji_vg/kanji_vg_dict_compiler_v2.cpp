/*
 * Fills the KanjiVG tables in one streaming pass over the XML, without building a tree. While the
 * reader runs, groupStep and strokeStep put rows into batches, and the kanji ids and picture names
 * are only noted; once the pass is over, the SVGs are loaded and updateGraphics writes the kanji
 * rows. prepareStatements has to run after the tables exist and before the parse, and
 * clearStatements releases what it made. groupKeys_ remembers the group keys already written in
 * this run and decides between the batch and the slower insert-then-update path.
 */
#include "dicts/kanji_vg_dict_compiler_v2.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "corpus/step_notes.h"
#include "corpus/kanji_vg/kanji_vg_tables.h"
#include "corpus/unpacked_file.h"
#include "corpus/xml_content.h"
#include "dicts/dict_mgmt.h"
#include "dicts/sqlite_pragma_tuner.h"
#include "dicts/unpacker.h"
#include "encoding/base64.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

const std::string kName = "KANJI_VG";

constexpr int kReaderOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;
// Rows a multi-row INSERT of groups or strokes holds.
constexpr std::size_t kBatchRows = 64;

// A linear search. The result points into the vector, so it is valid only until the vector is next
// changed.
const std::string* find(const std::vector<std::pair<std::string, std::string>>& attributes,
                        std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

// The element's attributes by local name, the first of a repeated name kept,
// into `kept` (reused, so its strings keep their storage).
void collectAttributes(ConfinedXml::Reader& reader, std::vector<std::pair<std::string, std::string>>& kept) {
  auto all = reader.attributes();
  if (!all) throw XMLerror("Failed to parse XML stream");
  kept.clear();
  for (auto& [name, value] : *all) {
    if (name.empty() || find(kept, name)) continue;
    kept.emplace_back(std::move(name), std::move(value));
  }
}

// The number after the first "-g": white space, a sign and digits, read up to
// the first other character; none gives 0, past 32 bits throws.
std::int32_t groupNumber(std::string_view id) {
  const auto at = id.find("-g");
  if (at == std::string_view::npos) return 0;
  std::string_view rest = id.substr(at + 2);
  // find_first_not_of gives npos when the rest is empty or all blanks; the min turns that into the
  // full length, as remove_prefix must not go past the end.
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\n\v\f\r"), rest.size()));
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Lets 2147483648 through, because "-2147483648" is a valid 32-bit number; without a minus
    // sign the check after the loop rejects it. Throwing inside the loop also keeps a long run of
    // digits from overflowing the 64-bit value.
    if (value > std::int64_t{INT32_MAX} + 1) throw std::out_of_range("group number " + std::string(id));
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) throw std::out_of_range("group number " + std::string(id));
  return static_cast<std::int32_t>(value);
}

// Null and empty text are both stored as NULL. Other text is bound without a copy, so it has to
// stay alive and unchanged until the statement has run.
void bindText(SQLite::Statement& statement, int index, const std::string* text) {
  if (!text || text->empty()) statement.bind(index);
  else statement.bindNoCopy(index, *text);
}

// A kanji element in document order: the id its SVG is stored under (none
// without an id attribute) and whether it ended before the next one began,
// which is where a progress step falls.
struct KanjiMark {
  std::optional<std::string> id;
  bool ended = false;
};

}  // namespace

std::unique_ptr<KanjiVgDictCompilerV2> KanjiVgDictCompilerV2::Create(std::string const& fileName) {
  VELRA_TIMED_AS("Create");
  return std::make_unique<KanjiVgDictCompilerV2>(fileName);
}

KanjiVgDictCompilerV2::KanjiVgDictCompilerV2(std::string const& dbPath)
    : BaseDictCompiler(dbPath, "KanjiVG", KanjiVg::tables()) {
  VELRA_TIMED_AS("KanjiVgDictCompilerV2");
}

KanjiVgDictCompilerV2::~KanjiVgDictCompilerV2() {
  VELRA_TIMED_AS("~KanjiVgDictCompilerV2");
  clearStatements();
}

std::string KanjiVgDictCompilerV2::getSelfName() {
  VELRA_TIMED_AS("getSelfName");
  return kName;
}

bool KanjiVgDictCompilerV2::drop() {
  VELRA_TIMED_AS("drop");
  // The keys stand for rows that go with the tables. Left in place, they would send the first
  // group of a new run down the path for repeated keys.
  groupKeys_.clear();
  return dropTables(KanjiVg::tables());
}

bool KanjiVgDictCompilerV2::createTables() {
  VELRA_TIMED_AS("createTables");
  return createOwnTables(KanjiVg::tables()) && KanjiVg::createLookupIndexes(*corpus->database());
}

// Compiling a statement needs its table, so this works only after createTables. On an error the
// statements already made are released, leaving none or all of them.
bool KanjiVgDictCompilerV2::prepareStatements() {
  VELRA_TIMED_AS("prepareStatements");
  try {
    SQLite::Database& db = *corpus->database();
    kanji_ = std::make_unique<SQLite::Statement>(db, "INSERT INTO KanjiVG(KVG,SVG) VALUES (?,?)");
    group_ = std::make_unique<SQLite::Statement>(db, "INSERT INTO KanjiVG_group(groupID,groupNUM) VALUES (?,?)");
    // The two key columns come first, so attribute i of groupAttributes() is batch column i + 2,
    // the offset groupStep adds.
    std::vector<std::string> columns{"groupID", "groupNUM"};
    for (std::string_view name : KanjiVg::groupAttributes()) columns.emplace_back(name);
    groups_ = std::make_unique<KanjiVg::RowBatch>(db, "KanjiVG_group", columns, kBatchRows);
    const std::vector<std::string> strokeColumns{"strokeID", "type", "d"};
    strokes_ = std::make_unique<KanjiVg::RowBatch>(db, "KanjiVG_stroke", strokeColumns, kBatchRows);
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "prepareStatements");
    clearStatements();
    return false;
  }
}

// Can be called repeatedly, and before anything was prepared. Rows still held in a batch are
// dropped, not written, so a parse that is to succeed must flush both batches first.
void KanjiVgDictCompilerV2::clearStatements() {
  VELRA_TIMED_AS("clearStatements");
  updates_.clear();
  groupKeys_.clear();
  kanji_.reset();
  group_.reset();
  groups_.reset();
  strokes_.reset();
}

// Makes the UPDATE for a column on first use and keeps it for the run. The name becomes part of
// the SQL text, so callers must have checked it with isGroupAttribute.
SQLite::Statement& KanjiVgDictCompilerV2::updateStatement(std::string const& name) {
  auto& cached = updates_[name];
  if (!cached)
    cached = std::make_unique<SQLite::Statement>(
        *corpus->database(), "UPDATE KanjiVG_group SET " + name + "=? WHERE groupID=? AND groupNUM=?;");
  return *cached;
}

// With a known total, logs only when the whole percentage changes: of 6700 entries, the 66th is
// still at 0% and logs nothing, and the 67th logs 1%. With a total of 0 it logs every 500 entries
// instead.
void KanjiVgDictCompilerV2::logProgress(std::uint32_t count, std::uint32_t total) {
  if (count == 0) return;
  if (total == 0) {
    if (count % 500 != 0 || static_cast<std::int32_t>(count) == lastProgress_) return;
    lastProgress_ = static_cast<std::int32_t>(count);
    VLOG_DEBUG("Processed {} KanjiVG entries\n", count);
    return;
  }
  // Multiplied in 64 bits, as count * 100 would wrap in 32 bits above 42949672.
  const auto percentage = static_cast<std::int32_t>(std::uint64_t{count} * 100 / total);
  if (percentage == lastProgress_) return;
  lastProgress_ = percentage;
  VLOG_DEBUG("Progress: {}%\n", percentage);
  DictManagement::noteStepPercent(percentage);
}

// Looks in svgs_, so load must have run. A missing entry and one without bytes both give an empty
// string, which updateGraphics takes as failure.
std::string KanjiVgDictCompilerV2::file2base64(std::string const& entry) {
  VELRA_TIMED_AS("file2base64");
  const std::string* bytes = svgs_.find(entry);
  if (!bytes) {
    VLOG_DEBUG("Could not extract file {}\n", entry);
    return {};
  }
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
}

// From "kvg:kanji_04e00" come the code "04e00" and the entry "kanji/04e00.svg". A kanji without a
// picture throws, so no row is stored for it.
void KanjiVgDictCompilerV2::updateGraphics(std::string const& id) {
  VELRA_TIMED_AS("updateGraphics");
  const std::string code = KanjiVg::kanjiCode(id);
  const std::string entry = KanjiVg::svgEntryName(id);
  const std::string svg = file2base64(entry);
  if (svg.empty()) throw SQLerror(fmt::format("Failed to open the file {}\n", entry));
  kanji_->clearBindings();
  bindText(*kanji_, 1, &code);
  kanji_->bindNoCopy(2, svg);
  kanji_->exec();
  kanji_->reset();
}

// Stores one group, by batch for a new key and by direct insert and updates for a repeated one.
// "kvg:04e00-g1" gives the key "04e00" and 1; an element with no id, or with nothing before the
// hyphen, is skipped.
void KanjiVgDictCompilerV2::groupStep(Attributes const& attributes) {
  const std::string* id = find(attributes, "id");
  if (!id) return;
  const std::string text = id->starts_with("kvg:") ? id->substr(4) : *id;
  const std::int32_t number = groupNumber(text);
  const std::string groupId = text.substr(0, text.find('-'));
  if (groupId.empty()) return;
  // A key not seen before names only the row made here, so its attributes go
  // in with it; a repeated key keeps the row-then-updates of every row of it,
  // after the rows held back.
  if (groupKeys_.emplace(groupId, number).second) {
    groups_->text(0, groupId);
    groups_->integer(1, number);
    for (const auto& [name, value] : attributes) {
      // "id" is not among the attribute columns, so it gets -1 and is left out. Columns without a
      // value stay NULL.
      const int column = KanjiVg::groupAttributeIndex(name);
      if (column >= 0 && !value.empty()) groups_->text(static_cast<std::size_t>(column) + 2, value);
    }
    groups_->endRow();
    return;
  }
  // The earlier row with this key may still be held in the batch. It has to be in the table first,
  // both to keep the row order and for the UPDATEs below to reach it.
  groups_->flush();
  group_->clearBindings();
  group_->bindNoCopy(1, groupId);
  group_->bind(2, number);
  group_->exec();
  group_->reset();
  // Each UPDATE changes every row with the key: if a second "04e00-g1" brings a new element value,
  // both rows end up with it. An empty value sets the column to NULL in all of them.
  for (const auto& [name, value] : attributes) {
    if (name == "id" || !KanjiVg::isGroupAttribute(name)) continue;
    SQLite::Statement& update = updateStatement(name);
    update.clearBindings();
    bindText(update, 1, &value);
    update.bindNoCopy(2, groupId);
    update.bind(3, number);
    update.exec();
    update.reset();
  }
}

// Queues one stroke under its id without the first four characters, or skips it if nothing would
// remain. The columns 0, 1 and 2 follow the order given in prepareStatements, and the row counts
// only once endRow is called.
void KanjiVgDictCompilerV2::strokeStep(Attributes const& attributes) {
  const std::string* id = find(attributes, "id");
  if (!id || id->size() <= 4) return;
  strokes_->text(0, std::string_view(*id).substr(4));
  if (const std::string* type = find(attributes, "type"); type && !type->empty()) strokes_->text(1, *type);
  if (const std::string* d = find(attributes, "d"); d && !d->empty()) strokes_->text(2, *d);
  strokes_->endRow();
}

// Needs graphicsArchive set and the statements prepared. The handler for SQLite::Exception must
// stay before the one for std::runtime_error, its base class.
bool KanjiVgDictCompilerV2::parseDictionary(std::string const& download) {
  VELRA_TIMED_AS("parseDictionary");
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive {}\n", download);
  const UnpackedFile unpacked(download);
  try {
    if (!Unpacker(download, ArchiveFormat::GZ).extract(unpacked.path)) {
      VLOG_DEBUG("Could not extract file {}\n", download);
      return false;
    }
    // The SVGs go in after the one pass over the XML, when the entries it
    // names are known and the archive has been read once for them.
    std::set<std::string> entries;
    std::vector<KanjiMark> kanji;
    lastProgress_ = 0;
    ConfinedXml::Reader reader(unpacked.path, kReaderOptions);
    if (!reader.ok()) throw XMLerror("Failed to create XML reader");
    xmlTextReader* r = reader.get();
    bool inKanji = false;
    std::uint32_t ended = 0;
    // Asks about cancellation only at every 64th count. Both callers raise their counter first, so
    // the first check falls on 64 and not on 0.
    const auto cancelled = [](std::uint32_t count) { return count % 64 == 0 && DictManagement::isUpdateCancelled(); };
    // Closes the open kanji. It is called for an end tag and also for an empty element, because
    // the reader reports no end event for a form such as <kanji/>.
    const auto endElement = [&](std::string_view name) {
      if (name != "kanji" || !inKanji) return;
      inKanji = false;
      kanji.back().ended = true;
      if (cancelled(++ended)) throw XMLerror("KanjiVG import cancelled");
    };
    int status;
    Attributes attributes;
    while ((status = xmlTextReaderRead(r)) == 1) {
      const int type = xmlTextReaderNodeType(r);
      const std::string_view name = xmlView(xmlTextReaderConstLocalName(r));
      if (type == XML_READER_TYPE_END_ELEMENT) {
        endElement(name);
        continue;
      }
      // A reference is held to the entity rule though its text is not stored.
      if (type == XML_READER_TYPE_ENTITY_REFERENCE && !reader.expand(xmlTextReaderConstName(r)))
        throw XMLerror("Failed to parse XML stream");
      // Text, comments and other nodes carry nothing that is stored.
      if (type != XML_READER_TYPE_ELEMENT) continue;
      // The vector is refilled for each element, so pointers from find must not be kept past the
      // current turn of the loop; the kanji id is copied for that reason.
      collectAttributes(reader, attributes);
      if (name == "kanji") {
        inKanji = true;
        const std::string* id = find(attributes, "id");
        kanji.push_back({id ? std::optional<std::string>(*id) : std::nullopt});
        if (auto named = reader.attribute("id"); named && !named->empty())
          entries.insert(KanjiVg::svgEntryName(*named));
      } else if (name == "g" && inKanji) {
        groupStep(attributes);
      } else if (name == "path" && inKanji) {
        strokeStep(attributes);
      }
      if (xmlTextReaderIsEmptyElement(r) == 1) endElement(name);
    }
    // The loop ends on 0 at the end of the document and on a negative status after an error.
    // Without this test a broken XML would pass for a complete one.
    if (status < 0) throw XMLerror("Failed to parse XML stream");
    // Stores the last, partly filled batches. Otherwise up to 63 rows of each table would be lost
    // when clearStatements drops them.
    groups_->flush();
    strokes_->flush();
    if (!svgs_.load(graphicsArchive, entries)) return false;
    const auto total = static_cast<std::uint32_t>(kanji.size());
    std::uint32_t counter = 0;
    // Every kanji with an id gets its row, but only those that ended before the next one began
    // advance the counter.
    for (const KanjiMark& mark : kanji) {
      if (mark.id) updateGraphics(*mark.id);
      if (!mark.ended) continue;
      logProgress(++counter, total);
      if (cancelled(counter)) throw XMLerror("KanjiVG import cancelled");
    }
    VLOG_DEBUG("Operation took {}s\n", secondsSince(start));
    svgs_.clear();
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "parseDictionary");
  } catch (const XMLerror& error) {
    VLOG_DEBUG("XML error: {}\n", error.what());
  } catch (const std::runtime_error& error) {
    VLOG_DEBUG("Parse error: {}\n", error.what());
  }
  svgs_.clear();
  return false;
}

CompileStatus KanjiVgDictCompilerV2::compile(bool force) {
  VELRA_TIMED_AS("compile");
  Settings::DictionaryEntry entry;
  if (const auto end = readSettings(force, 2, entry)) return *end;
  long serverTime = 0;
  if (const auto end = checkServerDate(force, entry, entry.urls[0], serverTime)) return *end;
  if (const auto end = openAndCreateTables()) return *end;
  // From here on each return path has to call clearStatements.
  if (!prepareStatements()) return TablesFailed;
  SQLite::Database& db = *corpus->database();
  const SqlitePragmaTuner tuner(db);
  graphicsArchive = downloadToScratch(entry.urls[0]);
  if (graphicsArchive.empty()) {
    clearStatements();
    return DownloadFailed;
  }
  const std::string xml = downloadToScratch(entry.urls[1]);
  if (xml.empty()) {
    clearStatements();
    std::remove(graphicsArchive.c_str());
    return DownloadFailed;
  }
  CompileStatus result = ParseFailed;
  try {
    // parseDictionary handles the database errors of the parse itself. The handler below is for
    // one that still gets out of parseInTransaction, and reports it as TablesFailed.
    result = parseInTransaction([&] { return parseDictionary(xml); });
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "compile");
    result = TablesFailed;
  }
  // The statements go first, then both downloads, whether or not the parse succeeded.
  clearStatements();
  std::remove(xml.c_str());
  std::remove(graphicsArchive.c_str());
  return result;
}
