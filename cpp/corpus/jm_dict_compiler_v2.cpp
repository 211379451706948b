#include "dicts/jm_dict_compiler_v2.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "corpus/step_notes.h"
#include "corpus/xml_content.h"
#include "dicts/dict_mgmt.h"
#include "dicts/sqlite_pragma_tuner.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"

namespace {

const std::string kName = "JMDICT";

// The constructor, drop and createTables work from this list. A table added here also needs an
// insert in prepareStatements, a write in flushEntryData and a row in kChecks.
const std::vector<Table> kTables = {Table::KanjiElement, Table::ReadElement, Table::SenseElement,
                                    Table::POS,          Table::GLOSS,       Table::MISC};

// Entity references come back as references and are expanded by the
// confined reader (see ConfinedXml), never by libxml2.
constexpr int kReaderOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;

constexpr const char* kStreamFailed = "Failed to parse XML stream";

// The last logged percentage is process-wide: one compile goes on from the
// value the previous one left.
std::atomic<std::uint32_t> lastPercentage{0};

// Ties an element name to the member that takes its text, so that one lookup routine serves the
// kanji, reading and sense records.
template <typename Record>
struct Field {
  const char* name;
  std::string Record::*member;
};

constexpr Field<KanjiElementData> kKanjiFields[] = {
    {"keb", &KanjiElementData::keb}, {"ke_inf", &KanjiElementData::ke_inf}, {"ke_pri", &KanjiElementData::ke_pri}};
constexpr Field<ReadElementData> kReadingFields[] = {
    {"reb", &ReadElementData::reb},         {"re_nokanji", &ReadElementData::re_nokanji},
    {"re_restr", &ReadElementData::re_restr}, {"re_inf", &ReadElementData::re_inf},
    {"re_pri", &ReadElementData::re_pri}};
// The texts of a sense that its elements carry.
constexpr Field<SenseData> kSenseTextFields[] = {
    {"stagk", &SenseData::stagk}, {"stagr", &SenseData::stagr},   {"xref", &SenseData::xref},
    {"ant", &SenseData::ant},     {"field", &SenseData::field},   {"s_inf", &SenseData::s_inf},
    {"lsource", &SenseData::lsource}, {"dial", &SenseData::dial}};
// The eleven SenseElement texts in column order.
constexpr std::string SenseData::*kSenseColumns[] = {
    &SenseData::stagk,   &SenseData::stagr,   &SenseData::xref,     &SenseData::ant,
    &SenseData::field,   &SenseData::s_inf,   &SenseData::lsource,  &SenseData::ls_lang,
    &SenseData::ls_wasei, &SenseData::ls_type, &SenseData::dial};

// The result tells whether the name was known, not whether the text changed: appendField may skip
// a repeat and the answer is still true.
template <typename Record, std::size_t N>
bool appendNamed(const Field<Record> (&fields)[N], Record& record, std::string_view name,
                 std::string_view value) {
  for (const auto& field : fields) {
    if (name != field.name) continue;
    appendField(record.*field.member, value);
    return true;
  }
  return false;
}

// The statements bind values that outlive the step; empty texts are NULL.
void bindText(SQLite::Statement& statement, int index, const std::string& text) {
  // bindNoCopy gives SQLite a bare pointer, so the string must stay unchanged until the statement
  // has run. The entry being flushed meets this, since it is cleared only after the flush.
  if (text.empty()) statement.bind(index);
  else statement.bindNoCopy(index, text);
}

// The reset must follow the exec, because SQLite refuses to bind to a statement that was stepped
// and not reset. Old bindings survive a reset, which is why the writers begin with clearBindings.
void runOnce(SQLite::Statement& statement) {
  statement.exec();
  statement.reset();
}

// ent_seq in the manner of strtoul (leading white space, a sign, digits;
// overflow gives the largest value), kept in its low 32 bits.
std::uint32_t entrySequence(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
    // Tests before multiplying whether the next value still fits 64 bits. At 1844674407370955161 a
    // digit 5 just fits, while a 6 sets the flag; from then on the wrapped value no longer
    // matters.
    if (value > (UINT64_MAX - digit) / 10) overflow = true;
    value = value * 10 + digit;
  }
  if (overflow) return UINT32_MAX;
  // "4294967297" becomes 1 and "-1" becomes 4294967295. Text without digits gives 0, which
  // flushEntryData takes as no entry id.
  return static_cast<std::uint32_t>(negative ? 0 - value : value);
}

std::string attributeOrEnglish(ConfinedXml::Reader& reader) {
  std::string language = readAttribute(reader, "xml:lang");
  return language.empty() ? "eng" : language;
}

// The text steps of one run of text and references inside one element.
void takeText(JmdictParseState& state, std::string_view value) {
  // The innermost open element owns the text. The flags are tested from the inside out, because
  // inSense is still set while a gloss is open. Text in a child element of a gloss has another
  // name on top of the stack and so does not become the gloss text.
  if (value.empty() || state.names.empty()) return;
  const std::string& inner = state.names.back();
  if (state.inGloss && inner == "gloss") {
    state.gloss.gloss = value;
  } else if (state.inSense) {
    if (appendNamed(kSenseTextFields, state.sense, inner, value)) return;
    if (inner == "pos") state.entry.pos.emplace_back(value);
    else if (inner == "misc") state.entry.misc.push_back({std::string(value), state.entry.senseCounter});
  } else if (state.inKanji) {
    appendNamed(kKanjiFields, state.kanji, inner, value);
  } else if (state.inReading) {
    appendNamed(kReadingFields, state.reading, inner, value);
  } else if (state.inEntry && inner == "ent_seq") {
    state.entry.entryId = entrySequence(value);
  }
}

// The element-start steps; true when the element is empty and ends an entry.
bool startElement(JmdictParseState& state, ConfinedXml::Reader& reader, std::string_view name) {
  state.names.emplace_back(name);
  if (name == "entry") {
    state.inEntry = true;
    state.entry.clear();
  } else if (name == "k_ele") {
    state.inKanji = true;
    state.kanji = {};
  } else if (name == "r_ele") {
    state.inReading = true;
    state.reading = {};
  } else if (name == "sense") {
    state.inSense = true;
    state.sense = {};
    // Raised before use, so the first sense of an entry is 1. Glosses and misc texts copy the
    // counter, which gives their rows the same sense_no as the sense they belong to.
    state.sense.sense_no = ++state.entry.senseCounter;
  } else if (name == "gloss") {
    state.inGloss = true;
    state.gloss = {};
    state.gloss.sense_no = state.entry.senseCounter;
    state.gloss.g_lang = attributeOrEnglish(reader);
    state.gloss.g_gend = readAttribute(reader, "g_gend");
    state.gloss.g_type = readAttribute(reader, "g_type");
  }
  if (state.inSense && name == "lsource") {
    state.sense.ls_lang = attributeOrEnglish(reader);
    state.sense.ls_type = readAttribute(reader, "ls_type");
    state.sense.ls_wasei = readAttribute(reader, "ls_wasei");
  }
  // libxml2 reports no closing node for a self-closed element, so its end is handled at once;
  // otherwise its name would stay on the stack and claim later text.
  return xmlTextReaderIsEmptyElement(reader.get()) == 1 && endElement(state, name);
}

// A first pass that serves only the percentage. A reader that cannot start gives 0 and a read
// error ends the count early; readEntries opens the file again and throws on such errors itself.
std::uint32_t countEntries(const std::string& unpacked) {
  ConfinedXml::Reader reader(unpacked, kReaderOptions);
  if (!reader.ok()) return 0;
  std::uint32_t total = 0;
  while (xmlTextReaderRead(reader.get()) == 1) {
    if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT &&
        xmlView(xmlTextReaderConstName(reader.get())) == "entry")
      ++total;
  }
  return total;
}

}  // namespace

// Joins the texts of repeated elements with line breaks. The comparison is with the whole field,
// so "a", "a", "b" gives "a" and "b" on two lines.
void appendField(std::string& field, std::string_view value) {
  if (field.empty()) {
    field = value;
  } else if (field != value) {
    field += '\n';
    field += value;
  }
}

// Moves the finished record into the entry, then empties the working record and its flag. The
// result is true only when an open entry closes; inEntry stays set until the caller has flushed
// the entry.
bool endElement(JmdictParseState& state, std::string_view name) {
  bool ended = false;
  // The five names handled here all have five letters, so one length test skips the comparisons
  // for other lengths. A name of another length would have to be handled outside this block.
  if (name.size() == 5) {
    if (name == "gloss" && state.inGloss) {
      state.entry.glosses.push_back(std::move(state.gloss));
      state.gloss = {};
      state.inGloss = false;
    } else if (name == "sense" && state.inSense) {
      state.entry.senses.push_back(std::move(state.sense));
      state.sense = {};
      state.inSense = false;
    } else if (name == "k_ele" && state.inKanji) {
      state.entry.kanji.push_back(std::move(state.kanji));
      state.kanji = {};
      state.inKanji = false;
    } else if (name == "r_ele" && state.inReading) {
      state.entry.readings.push_back(std::move(state.reading));
      state.reading = {};
      state.inReading = false;
    } else if (name == "entry") {
      ended = state.inEntry;
    }
  }
  if (!state.names.empty()) state.names.pop_back();
  return ended;
}

// An empty optional counts as a broken stream and ends the parse, while an empty string is passed
// on as a value.
std::string readAttribute(ConfinedXml::Reader& reader, std::string_view name) {
  std::optional<std::string> value = reader.attribute(name);
  if (!value) throw XMLerror(kStreamFailed);
  return std::move(*value);
}

void EntryData::clear() {
  entryId = 0;
  kanji.clear();
  readings.clear();
  senses.clear();
  glosses.clear();
  pos.clear();
  misc.clear();
  senseCounter = 0;
}

void EntryData::flushEntryData(JmdictStatements& statements) const {
  // An entry without ent_seq, or with one that reads as 0, writes no rows at all, though
  // readEntries still counts it as processed.
  if (entryId == 0) return;
  try {
    for (const auto& k : kanji) {
      SQLite::Statement& s = statements.kanji;
      s.clearBindings();
      s.bind(1, entryId);
      bindText(s, 2, k.keb);
      bindText(s, 3, k.ke_inf);
      bindText(s, 4, k.ke_pri);
      runOnce(s);
    }
    for (const auto& r : readings) {
      SQLite::Statement& s = statements.reading;
      s.clearBindings();
      s.bind(1, entryId);
      bindText(s, 2, r.reb);
      bindText(s, 3, r.re_nokanji);
      bindText(s, 4, r.re_restr);
      bindText(s, 5, r.re_inf);
      bindText(s, 6, r.re_pri);
      runOnce(s);
    }
    for (const auto& sense : senses) {
      SQLite::Statement& s = statements.sense;
      s.clearBindings();
      s.bind(1, entryId);
      int index = 2;
      // Fills parameters 2 to 12 from the eleven members and leaves index at 13 for sense_no. The
      // order of kSenseColumns must match the column list in prepareStatements.
      for (auto column : kSenseColumns) bindText(s, index++, sense.*column);
      s.bind(index, sense.sense_no);
      runOnce(s);
    }
    for (const auto& g : glosses) {
      SQLite::Statement& s = statements.gloss;
      s.clearBindings();
      s.bind(1, entryId);
      bindText(s, 2, g.gloss);
      if (g.g_lang.empty()) s.bind(3, "eng");
      else s.bindNoCopy(3, g.g_lang);
      bindText(s, 4, g.g_gend);
      bindText(s, 5, g.g_type);
      s.bind(6, g.sense_no);
      runOnce(s);
    }
    for (const auto& text : pos) {
      SQLite::Statement& s = statements.pos;
      s.clearBindings();
      // The POS and MISC inserts name their text column first, so the entry id is parameter 2 here
      // and not 1 as in the four inserts above.
      bindText(s, 1, text);
      s.bind(2, entryId);
      runOnce(s);
    }
    for (const auto& m : misc) {
      SQLite::Statement& s = statements.misc;
      s.clearBindings();
      bindText(s, 1, m.misc);
      s.bind(2, entryId);
      s.bind(3, m.sense_no);
      runOnce(s);
    }
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "flushEntryData");
    // Passed on so that parseDictionary reports failure and the rows already written for this
    // entry are not committed.
    throw;
  }
}

std::unique_ptr<JmdictCompilerV2> JmdictCompilerV2::Create(std::string const& fileName) {
  VELRA_TIMED_AS("Create");
  return std::make_unique<JmdictCompilerV2>(fileName);
}

JmdictCompilerV2::JmdictCompilerV2(std::string const& dbPath)
    : BaseDictCompiler(dbPath, "JMDICT", kTables) {
  VELRA_TIMED_AS("JmdictCompilerV2");
}

JmdictCompilerV2::~JmdictCompilerV2() {
  VELRA_TIMED_AS("~JmdictCompilerV2");
  clearStatements();
}

std::string JmdictCompilerV2::getSelfName() {
  VELRA_TIMED_AS("getSelfName");
  return kName;
}

bool JmdictCompilerV2::drop() {
  VELRA_TIMED_AS("drop");
  VLOG_DEBUG("Removing {}\n", kName);
  return dropTables(kTables);
}

bool JmdictCompilerV2::createTables() {
  VELRA_TIMED_AS("createTables");
  return createOwnTables(kTables);
}

// SQLite checks the SQL against the schema while preparing, so the tables must already exist. The
// order of the placeholders must match the fixed indexes in flushEntryData. A failure releases the
// statements made so far, which leaves either all six or none.
bool JmdictCompilerV2::prepareStatements() {
  VELRA_TIMED_AS("prepareStatements");
  try {
    SQLite::Database& db = *corpus->database();
    kanji_ = std::make_unique<SQLite::Statement>(
        db, "INSERT INTO KanjiElement(entry_id,keb,ke_inf,ke_pri) VALUES (?,?,?,?)");
    reading_ = std::make_unique<SQLite::Statement>(
        db, "INSERT INTO ReadElement(entry_id,reb,re_nokanji,re_restr,re_inf,re_pri) VALUES (?,?,?,?,?,?)");
    sense_ = std::make_unique<SQLite::Statement>(
        db,
        "INSERT INTO SenseElement(entry_id,stagk,stagr,xref,ant,field,s_inf,lsource,ls_lang,ls_wasei,"
        "ls_type,dial,sense_no) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    gloss_ = std::make_unique<SQLite::Statement>(
        db, "INSERT INTO GLOSS(entry_id,gloss,g_lang,g_gend,g_type,sense_no) VALUES (?,?,?,?,?,?)");
    pos_ = std::make_unique<SQLite::Statement>(db, "INSERT INTO POS(pos,entry_id) VALUES (?,?)");
    misc_ = std::make_unique<SQLite::Statement>(db, "INSERT INTO MISC(misc,entry_id,sense_no) VALUES (?,?,?)");
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "prepareStatements");
    clearStatements();
    return false;
  }
}

void JmdictCompilerV2::clearStatements() {
  VELRA_TIMED_AS("clearStatements");
  kanji_.reset();
  reading_.reset();
  sense_.reset();
  gloss_.reset();
  pos_.reset();
  misc_.reset();
}

void JmdictCompilerV2::logProgress(std::uint32_t processed, std::uint32_t total) {
  if (processed == 0) return;
  if (total == 0) {
    if (processed % 1000 == 0) VLOG_DEBUG("Processed {} JMdict entries\n", processed);
    return;
  }
  // The product needs 64 bits, since processed * 100 passes the 32-bit range from 42949673 on.
  // With a total of 200000, both 50000 and 50001 processed give 25.
  const auto percentage = static_cast<std::uint32_t>(std::uint64_t{processed} * 100 / total);
  // exchange stores the new value and returns the old one, so a percentage is reported when it
  // changes and not for each entry.
  if (lastPercentage.exchange(percentage, std::memory_order_relaxed) != percentage) {
    VLOG_DEBUG("Progress: {}%\n", percentage);
    DictManagement::noteStepPercent(static_cast<int>(percentage));
  }
}

// Returns false only on cancellation; a reader that cannot start, a broken stream or an oversized
// value throws. The statement pointers are dereferenced unchecked, so prepareStatements must have
// succeeded.
bool JmdictCompilerV2::readEntries(std::string const& unpacked, std::uint32_t total) {
  ConfinedXml::Reader reader(unpacked, kReaderOptions);
  if (!reader.ok()) throw XMLerror("Failed to create XML reader");
  xmlTextReader* r = reader.get();
  JmdictStatements statements{*kanji_, *reading_, *sense_, *gloss_, *pos_, *misc_};
  JmdictParseState state;
  state.names.reserve(16);
  // A run of text and references inside one element is one value.
  std::string run;
  // The flush comes before the clear because the bound texts point into state.entry. Cancellation
  // is looked up at each 512th entry, and the false result travels up to compile, which then does
  // not commit.
  const auto completeEntry = [&] {
    state.entry.flushEntryData(statements);
    ++state.processed;
    logProgress(static_cast<std::uint32_t>(state.processed), total);
    state.inEntry = false;
    state.entry.clear();
    return !(state.processed % 512 == 0 && DictManagement::isUpdateCancelled());
  };
  int status;
  while ((status = xmlTextReaderRead(r)) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
        type == XML_READER_TYPE_ENTITY_REFERENCE) {
      if (state.names.empty()) continue;
      if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
        const auto text = reader.expand(xmlTextReaderConstName(r));
        if (!text) throw XMLerror(kStreamFailed);
        run += *text;
      } else if (const xmlChar* value = xmlTextReaderConstValue(r)) {
        run += reinterpret_cast<const char*>(value);
      }
      // Tested after each piece, so that many short pieces or expansions cannot add up past the
      // limit.
      if (run.size() > ConfinedXml::kMaxValueBytes) throw XMLerror(kStreamFailed);
      continue;
    }
    // The run belongs to the element still on top of the stack, so it must be delivered before
    // startElement pushes a name or endElement pops one.
    if (!run.empty()) {
      takeText(state, run);
      run.clear();
    }
    bool ended = false;
    if (type == XML_READER_TYPE_ELEMENT)
      ended = startElement(state, reader, xmlView(xmlTextReaderConstName(r)));
    else if (type == XML_READER_TYPE_END_ELEMENT)
      ended = endElement(state, xmlView(xmlTextReaderConstName(r)));
    if (ended && !completeEntry()) return false;
  }
  // The reader gives 0 at the normal end and a negative value on error. Without this test a
  // damaged file would pass as complete.
  if (status < 0) throw XMLerror(kStreamFailed);
  return true;
}

// The unpacked copy is deleted after a failed extraction, after reading and after a caught
// exception. The download itself is left for compile to remove.
bool JmdictCompilerV2::parseDictionary(std::string const& download) {
  VELRA_TIMED_AS("parseDictionary");
  VLOG_DEBUG("Opening {} for parsing\n", download);
  const auto start = std::chrono::steady_clock::now();
  const std::string unpacked = download + ".unpacked";
  VLOG_DEBUG("Loading the archive\n");
  try {
    if (!Unpacker(download, ArchiveFormat::GZ).extract(unpacked)) {
      VLOG_DEBUG("Could not extract file {}\n", download);
      std::remove(unpacked.c_str());
      return false;
    }
    const std::uint32_t total = countEntries(unpacked);
    const bool finished = readEntries(unpacked, total);
    std::remove(unpacked.c_str());
    if (!finished) return false;
    VLOG_DEBUG("Operation took {}s\n", secondsSince(start));
    return true;
  } catch (const SQLite::Exception& error) {
    // SQLite::Exception derives from std::runtime_error, so its handler must stand before the next
    // one or database errors would be reported as failed decompression.
    Razudud::logDatabaseError("Exception", error, "parseDictionary");
  } catch (const std::runtime_error& error) {
    VLOG_DEBUG("Decompression failed: {}\n", error.what());
  } catch (const std::bad_alloc& error) {
    VLOG_DEBUG("Memory exception: {}\n", error.what());
  } catch (const XMLerror& error) {
    VLOG_DEBUG("XML error: {}\n", error.what());
  }
  std::remove(unpacked.c_str());
  return false;
}

// Runs on the connection that holds the open load transaction, so it sees rows that are not yet
// committed.
bool JmdictCompilerV2::validatePopulatedTables() {
  VELRA_TIMED_AS("validatePopulatedTables");
  struct Check {
    const char* table;
    const char* column;
    bool content;
  };
  static constexpr Check kChecks[] = {
      {"KanjiElement", "keb", true}, {"ReadElement", "reb", true}, {"SenseElement", "entry_id", false},
      {"GLOSS", "gloss", true},      {"POS", "pos", true},         {"MISC", "misc", true}};
  try {
    SQLite::Database& db = *corpus->database();
    for (const auto& check : kChecks) {
      std::string sql = std::string("SELECT COUNT(*) FROM ") + check.table;
      // Rows with NULL, empty or all-space text do not count. SenseElement goes without this
      // filter and needs just one row, because each of its texts may be NULL.
      if (check.content)
        sql += std::string(" WHERE ") + check.column + " IS NOT NULL AND LENGTH(TRIM(" + check.column + ")) > 0";
      SQLite::Statement query(db, sql);
      if (!query.executeStep()) {
        VLOG_ERROR("JMdict validation query failed for table {}", check.table);
        return false;
      }
      if (query.getColumn(0).getInt64() == 0) {
        VLOG_ERROR("JMdict validation failed: column {} in table {} is empty", check.column, check.table);
        return false;
      }
    }
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "validatePopulatedTables");
    return false;
  }
}

// The steps that return an optional end compile at once when it holds a status; an empty one means
// go on.
CompileStatus JmdictCompilerV2::compile(bool force) {
  VELRA_TIMED_AS("compile");
  Settings::DictionaryEntry entry;
  if (const auto end = readSettings(force, 1, entry)) return *end;
  const std::string& url = entry.urls.front();
  long serverTime = 0;
  if (const auto end = checkServerDate(force, entry, url, serverTime)) return *end;
  if (const auto end = openAndCreateTables()) return *end;
  if (!prepareStatements()) return TablesFailed;
  SQLite::Database& db = *corpus->database();
  // Restores the saved pragmas as compile's last act, after the load
  // transaction and the statements are gone.
  const SqlitePragmaTuner tuner(db);
  const std::string download = downloadToScratch(url);
  if (download.empty()) {
    clearStatements();
    return DownloadFailed;
  }
  CompileStatus result = ParseFailed;
  try {
    // If commit is not reached, the destructor of load rolls the rows back, and that happens
    // before the statements are cleared. ParseFailed stays the result after a failed or cancelled
    // parse and after a failed validation.
    SQLite::Transaction load(db);
    if (parseDictionary(download) && validatePopulatedTables()) {
      load.commit();
      result = Compiled;
    }
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "compile");
    // parseDictionary and the validation catch their own SQLite errors, so what arrives here comes
    // from beginning or committing the transaction.
    result = TablesFailed;
  }
  clearStatements();
  std::remove(download.c_str());
  return result;
}
