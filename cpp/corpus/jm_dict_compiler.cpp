/*
 * Loads a gzip-compressed JMdict XML file into SQLite tables. compile first settles whether there
 * is work to do, then downloads the archive and runs parseDictionary in a transaction; that
 * unpacks the file, builds the whole DOM in memory and passes each entry to entryNode. The current
 * entry's number is kept in entryId_, and the kanji, reading and sense handlers write it into
 * their rows. Inserts go through the prepared statements held in statements_. A database error is
 * logged where it arises, rethrown, and turned into a false result by parseDictionary.
 */
#include "dicts/jm_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "corpus/progress_log.h"
#include "corpus/unpacked_file.h"
#include "corpus/xml_content.h"
#include "dicts/jm_dict_compiler_v2.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

const std::string kName = "JMDICT";

const std::vector<Table> kTables = {Table::KanjiElement, Table::ReadElement, Table::SenseElement,
                                    Table::POS,          Table::GLOSS,       Table::MISC};

// XML_PARSE_COMPACT requires that the tree is not modified after parsing, and the code here only
// reads it. XML_PARSE_NONET keeps the parser off the network.
constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;

// The element names double as column names and are pasted into the SQL text, so a name added here
// needs a column of the same name in its table. Elements not listed are passed over.
constexpr std::string_view kKanjiColumns[] = {"keb", "ke_inf", "ke_pri"};
constexpr std::string_view kReadingColumns[] = {"reb", "re_nokanji", "re_restr", "re_inf", "re_pri"};
// The sense texts taken as they are; a later element replaces an earlier one.
constexpr std::string_view kSenseColumns[] = {"stagk", "stagr", "xref", "field", "s_inf", "dial"};

std::string nameOf(const xmlNode* node) { return xmlContentCopy(node->name); }

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

using Columns = std::vector<std::pair<std::string, std::string>>;

// A repeated element (two ke_pri) adds its value to the column's, as the
// streaming compiler does; the column is named once.
void addColumn(Columns& columns, std::string const& name, std::string value) {
  // Columns keep the order in which they were first met, so entries with the same elements in the
  // same order produce the same SQL text.
  for (auto& [column, text] : columns)
    if (column == name) return appendField(text, value);
  columns.emplace_back(name, std::move(value));
}

// xmlNodeGetLang also looks at the ancestors, so an xml:lang on an enclosing element applies to
// the node.
std::string languageOf(const xmlNode* node) {
  std::string language = xmlContent(xmlNodeGetLang(node));
  return language.empty() ? "eng" : language;
}

// The ent_seq digits: reading stops at the first other character; none, or
// a value past 32 bits, gives 0.
std::uint32_t entrySequence(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps value within 32 bits before the next multiplication by ten,
    // so the 64-bit sum cannot overflow. "4294967295" is accepted, "4294967296" gives 0.
    if (value > UINT32_MAX) return 0;
    ++digits;
  }
  return digits == 0 ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

std::unique_ptr<JmdictCompiler> JmdictCompilerPtr(std::string const& fileName) {
  VELRA_TIMED_AS("JmdictCompilerPtr");
  return std::make_unique<JmdictCompiler>(fileName);
}

JmdictCompiler::JmdictCompiler(std::string const& dbPath) : BaseDictCompiler(dbPath, "JMDict", kTables) {
  VELRA_TIMED_AS("JmdictCompiler");
}

JmdictCompiler::~JmdictCompiler() {
  VELRA_TIMED_AS("~JmdictCompiler");
  // Prepared statements have to be finalised before their connection closes, so they go while
  // corpus still exists.
  statements_.clear();
}

std::string JmdictCompiler::getSelfName() {
  VELRA_TIMED_AS("getSelfName");
  return kName;
}

bool JmdictCompiler::drop() {
  VELRA_TIMED_AS("drop");
  VLOG_DEBUG("Removing {}\n", kName);
  return dropTables(kTables);
}

bool JmdictCompiler::createTables() {
  VELRA_TIMED_AS("createTables");
  return createOwnTables(kTables, "\r\n");
}


// Each preparatory step returns a status only when the compile must end there. Their order
// matters: entry.urls may be used only after readSettings has let the compile go on, and the date
// check comes before the download so that an early end costs no transfer.
CompileStatus JmdictCompiler::compile(bool force) {
  VELRA_TIMED_AS("compile");
  Settings::DictionaryEntry entry;
  if (const auto end = readSettings(force, 1, entry)) return *end;
  long serverTime = 0;
  if (const auto end = checkServerDate(force, entry, entry.urls.front(), serverTime)) return *end;
  if (const auto end = openAndCreateTables()) return *end;
  const std::string download = downloadToScratch(entry.urls.front());
  if (download.empty()) return DownloadFailed;
  const CompileStatus status = parseInTransaction([&] {
    const bool parsed = parseDictionary(download);
    // Cleared inside the callback, after a failed parse as well, so that no insert prepared for
    // this run is left when the callback returns.
    statements_.clear();
    return parsed;
  });
  // A failed parse leaves the download for the scratch job to remove.
  if (status == Compiled) std::remove(download.c_str());
  return status;
}

bool JmdictCompiler::parseDictionary(std::string const& download) {
  VELRA_TIMED_AS("parseDictionary");
  VLOG_DEBUG("Opening {0} for parsing\n", download);
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive\n");
  const UnpackedFile unpacked(download);
  try {
    if (!Unpacker(download, ArchiveFormat::GZ).extract(unpacked.path)) {
      VLOG_DEBUG("Could not extract file {}\n", download);
      return false;
    }
    const ConfinedXml::Document document = ConfinedXml::readFile(unpacked.path, kParseOptions);
    // Thrown only to reach the handler below; as in the other handlers, the failure is logged and
    // the method returns false.
    if (!document) throw XMLerror("Failed to parse XML\n");
    VLOG_DEBUG("Opening the XML DOM\n");
    iterateXmlDoc(document.get());
    VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
    return true;
  } catch (const SQLite::Exception& error) {
    // A rejected row fails the load (this compiler used to skip it and commit the rest).
    VLOG_DEBUG("exception: {0}\n", error.what());
  } catch (const std::runtime_error& error) {
    // SQLite::Exception is itself a std::runtime_error, so its handler has to stand before this
    // one; otherwise a rejected row would be logged as a failed decompression.
    VLOG_DEBUG("Decompression failed: {}\n", error.what());
  } catch (const std::bad_alloc& error) {
    VLOG_DEBUG("Memory exception: {0}\n", error.what());
  } catch (const XMLerror& error) {
    VLOG_DEBUG("XML error: {0}\n", error.what());
  }
  return false;
}

void JmdictCompiler::iterateXmlDoc(xmlDoc* document) {
  VELRA_TIMED_AS("iterateXmlDoc");
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return;
  std::uint32_t total = 0;
  // A first pass counts the entries so that progress can be shown against a total. Both passes use
  // the same test, so processed ends equal to total.
  for (xmlNode* node = root->children; node; node = node->next)
    if (isElementNamed(node, "entry")) ++total;
  std::uint32_t processed = 0;
  ProgressLog progress;
  for (xmlNode* node = root->children; node; node = node->next) {
    if (!isElementNamed(node, "entry")) continue;
    entryNode(node);
    progress.log(++processed, total);
  }
}

void JmdictCompiler::entryNode(xmlNode* entry) {
  VELRA_TIMED_AS("entryNode");
  for (xmlNode* child = entry->children; child; child = child->next) {
    // ent_seq has to precede the entry's other elements, because their rows take whatever entryId_
    // holds at that moment. A k_ele placed before it would be stored under the previous entry's
    // number.
    if (isElementNamed(child, "ent_seq")) entryId_ = entrySequence(xmlContent(child, "ent_seq"));
    else if (isElementNamed(child, "k_ele")) kanjiNode(child->children);
    else if (isElementNamed(child, "r_ele")) readNode(child->children);
    else if (isElementNamed(child, "sense")) senseNode(child->children);
  }
}

// Writes one row with the given columns plus entry_id. For keb and ke_pri the text is INSERT INTO
// KanjiElement(keb,ke_pri,entry_id) VALUES (?,?,?); the trailing commas are completed by entry_id
// and the last mark. Table and column names are not escaped, so they must come from fixed names in
// the code, while values are bound.
void JmdictCompiler::insertColumns(std::string const& table,
                                   std::vector<std::pair<std::string, std::string>> const& columns,
                                   std::uint32_t entryId) {
  std::string names;
  std::string marks;
  for (const auto& column : columns) {
    names += column.first + ",";
    marks += "?,";
  }
  SQLite::Statement& insert =
      statements_(*corpus->database(), "INSERT INTO " + table + "(" + names + "entry_id) VALUES (" + marks + "?)");
  int index = 1;
  // bindNoCopy leaves the statement pointing into columns, so the strings must stay unchanged
  // until exec has run. After the loop index is the position of entry_id: 3 for two columns.
  for (const auto& column : columns) insert.bindNoCopy(index++, column.second);
  insert.bind(index, entryId);
  insert.exec();
}

// Turns the children of one k_ele into at most one row. first may be null for an element without
// children; the loop then does nothing and no row is written.
void JmdictCompiler::kanjiNode(xmlNode* first) {
  VELRA_TIMED_AS("kanjiNode");
  Columns columns;
  for (xmlNode* node = first; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = nameOf(node);
    if (!listed(kKanjiColumns, name)) continue;
    std::string value = xmlContent(node, name);
    if (!value.empty()) addColumn(columns, name, std::move(value));
  }
  if (columns.empty()) return;
  try {
    insertColumns("KanjiElement", columns, entryId_);
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "kanjiNode");
    // Rethrown so that parseDictionary fails the whole load; swallowing it would let the load go
    // on without this row.
    throw;
  }
}

// Works as kanjiNode does with the reading columns: an r_ele with one reb and two re_pri gives one
// row, in which both priorities share the re_pri column.
void JmdictCompiler::readNode(xmlNode* first) {
  VELRA_TIMED_AS("readNode");
  Columns columns;
  for (xmlNode* node = first; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = nameOf(node);
    if (!listed(kReadingColumns, name)) continue;
    std::string value = xmlContent(node, name);
    if (!value.empty()) addColumn(columns, name, std::move(value));
  }
  if (columns.empty()) return;
  try {
    insertColumns("ReadElement", columns, entryId_);
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "readNode");
    throw;
  }
}

// Splits one sense over several tables. Each gloss, pos and misc becomes a row at once, while the
// remaining texts are gathered and written as one SenseElement row at the end. Two pos and three
// gloss elements thus give two POS rows and three GLOSS rows, tied together by entry_id alone.
void JmdictCompiler::senseNode(xmlNode* first) {
  VELRA_TIMED_AS("senseNode");
  SQLite::Database& db = *corpus->database();
  // The map sorts by column name, so the SQL text depends on which columns are present and not on
  // their order in the XML.
  std::map<std::string, std::string> sense;
  for (xmlNode* node = first; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = nameOf(node);
    if (listed(kSenseColumns, name)) {
      std::string value = xmlContent(node, name);
      if (!value.empty()) sense[name] = std::move(value);
    } else if (name == "lsource") {
      // Language and text are set together, so a later lsource replaces both and the pair stays
      // matched. Unlike the listed columns, an empty text is stored too, which keeps the language
      // of an lsource without content.
      sense["ls_lang"] = languageOf(node);
      sense["lsource"] = xmlContent(node, name);
    } else if (name == "gloss") {
      insertMappedValues(db, "GLOSS",
                         {{"g_lang", languageOf(node)},
                          {"g_gend", attributeOf(node, "g_gend")},
                          {"g_type", attributeOf(node, "g_type")},
                          {"gloss", xmlContent(node, name)}},
                         entryId_);
    } else if (name == "pos" || name == "misc") {
      insertSingleColumn(db, name == "pos" ? "POS" : "MISC", name, xmlContent(node, name), entryId_);
    }
  }
  // A sense holding only gloss, pos or misc leaves the map empty, and no SenseElement row is
  // written for it.
  insertMappedValues(db, "SenseElement", sense, entryId_);
}

void JmdictCompiler::insertMappedValues(SQLite::Database&, std::string const& table,
                                        std::map<std::string, std::string> const& values,
                                        std::uint32_t entryId) {
  // Without this test insertColumns would store a row holding nothing but the entry number.
  if (values.empty()) return;
  try {
    // The map is copied into a temporary vector that lives until the call returns, long enough for
    // the values bound without a copy.
    insertColumns(table, {values.begin(), values.end()}, entryId);
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "insertMappedValues");
    throw;
  }
}

// Used for POS and MISC, where each element gets a row of its own, even when its text is empty.
// The database argument is ignored and the row goes to corpus.
void JmdictCompiler::insertSingleColumn(SQLite::Database&, std::string const& table, std::string const& column,
                                        std::string const& value, std::uint32_t entryId) {
  try {
    SQLite::Statement& insert = statements_(*corpus->database(), "INSERT INTO " + table + "(" + column + ", entry_id) VALUES (?,?)");
    // value is bound by pointer; senseNode passes a temporary, which lasts until this call has
    // ended and so outlives exec.
    insert.bindNoCopy(1, value);
    insert.bind(2, entryId);
    insert.exec();
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "insertSingleColumn");
    throw;
  }
}
