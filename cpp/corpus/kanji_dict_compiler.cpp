/*
 * Reads a gzip-packed kanji XML download as a whole document tree and stores it in one main table
 * and four tables of readings and meanings. compile fetches the file and runs parseDictionary
 * under parseInTransaction. For each character element, iterateXmlDoc has character gather the
 * main columns and the readings, then writes the main row before the others. kanjiNumber_ ties the
 * readings to their character, so it may advance only once they are stored. A database error in an
 * insert comes back as a failure value and stops the load.
 */
#include "dicts/kanji_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/parser.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "corpus/progress_log.h"
#include "corpus/xml_content.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"

namespace {

const std::string kName = "KANJIDICT";

const std::vector<Table> kTables = {Table::KanjiDict, Table::KanjiDictMeaning, Table::KanjiDictNanori,
                                    Table::KanjiDictOn, Table::KanjiDictKun};

// Debian's file parses within libxml2's default limits: no XML_PARSE_HUGE.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// insertMainRow binds these columns as integers and the rest as text, so a new numeric column has
// to be added here.
constexpr std::string_view kIntegerColumns[] = {"grade", "stroke_count", "freq", "jlpt"};

// xmlNodeGetContent joins the text of all nodes below the element into a newly allocated string,
// which goes straight to xmlContent.
std::string text(const xmlNode* element) {
  return xmlContent(xmlNodeGetContent(element));
}

bool isIntegerColumn(std::string_view column) {
  for (const auto name : kIntegerColumns)
    if (name == column) return true;
  return false;
}

// The text as a base-10 signed 64-bit integer after trimming white space;
// none unless the number takes the whole remainder.
std::optional<std::int64_t> integerOf(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  // For " 12 " the first kept position is 1 and the last is 2, so the length is 2 - 1 + 1 = 2. At
  // least one character remains, which makes the front() call below valid.
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  // One optional sign, then digits; from_chars takes no "+".
  const bool plus = text.front() == '+';
  if (plus) text.remove_prefix(1);
  // A minus is skipped only if no plus came before it, so "+-5" fails the digit test while "-5"
  // passes. A lone sign fails because no character is left at digitsAt.
  const std::size_t digitsAt = !plus && !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() <= digitsAt || text[digitsAt] < '0' || text[digitsAt] > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test turns down trailing text such as "12a", and the error test numbers beyond the
  // signed 64-bit range, such as 9223372036854775808.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::unique_ptr<KanjiDictCompiler> KanjiDictCompilerPtr(std::string const& fileName) {
  VELRA_TIMED_AS("KanjiDictCompilerPtr");
  return std::make_unique<KanjiDictCompiler>(fileName);
}

KanjiDictCompiler::KanjiDictCompiler(std::string const& dbPath)
    : BaseDictCompiler(dbPath, "", kTables) {
  VELRA_TIMED_AS("KanjiDictCompiler");
}

KanjiDictCompiler::~KanjiDictCompiler() {
  VELRA_TIMED_AS("~KanjiDictCompiler");
  statements_.clear();
}

std::string KanjiDictCompiler::getSelfName() {
  VELRA_TIMED_AS("getSelfName");
  return kName;
}

bool KanjiDictCompiler::drop() {
  VELRA_TIMED_AS("drop");
  return dropTables(kTables);
}

bool KanjiDictCompiler::createTables() {
  VELRA_TIMED_AS("createTables");
  return createOwnTables(kTables);
}

CompileStatus KanjiDictCompiler::compile(bool force) {
  VELRA_TIMED_AS("compile");
  Settings::DictionaryEntry entry;
  if (const auto end = readSettings(force, 1, entry)) return *end;
  const std::string& url = entry.urls.front();
  long serverTime = 0;
  if (const auto end = checkServerDate(force, entry, url, serverTime)) return *end;
  if (const auto end = openAndCreateTables()) return *end;
  const std::string download = downloadToScratch(url);
  if (download.empty()) {
    VLOG_DEBUG("Failed to download the dictionary file\n");
    return DownloadFailed;
  }
  // The statements are released inside the callback, after success and failure alike, so none from
  // this load is left when parseInTransaction takes over again.
  const CompileStatus status = parseInTransaction([&] {
    const bool parsed = parseDictionary(download);
    statements_.clear();
    return parsed;
  });
  // The download is deleted only after a successful load; with another status it stays on disk.
  if (status == Compiled) std::remove(download.c_str());
  return status;
}

bool KanjiDictCompiler::parseDictionary(std::string const& download) {
  VELRA_TIMED_AS("parseDictionary");
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive\n");
  const std::string unpacked = download + ".unpacked";
  try {
    if (!Unpacker(download, ArchiveFormat::GZ).extract(unpacked)) {
      VLOG_DEBUG("Could not extract file {}\n", download);
      std::remove(unpacked.c_str());
      return false;
    }
    // The whole tree is held in memory, and iterateXmlDoc borrows it through a plain pointer. What
    // is gathered from it is copied into strings, so nothing has to outlive the document.
    const ConfinedXml::Document document = ConfinedXml::readFile(unpacked, kParseOptions);
    if (!document) throw XMLerror("Failed to parse XML");
    VLOG_DEBUG("Opening the XML DOM\n");
    const bool stored = iterateXmlDoc(document.get());
    std::remove(unpacked.c_str());
    if (!stored) return false;
    VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
    return true;
  } catch (const XMLerror& error) {
    VLOG_DEBUG("XML error: {0}\n", error.what());
  } catch (const std::runtime_error& error) {
    VLOG_DEBUG("Decompression failed: {}\n", error.what());
  } catch (const std::bad_alloc& error) {
    VLOG_DEBUG("Exception: {0}\n", error.what());
  }
  std::remove(unpacked.c_str());
  return false;
}

// Counts the characters first to have a total for the progress log, then stores them in document
// order. A document without a root or without characters returns true with nothing written.
bool KanjiDictCompiler::iterateXmlDoc(xmlDoc* document) {
  VELRA_TIMED_AS("iterateXmlDoc");
  const xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return true;
  std::uint32_t total = 0;
  for (const xmlNode* node = root->children; node; node = node->next)
    if (isElementNamed(node, "character")) ++total;
  if (total == 0) {
    VLOG_DEBUG("Nothing found in the KanjiDict XML\n");
    return true;
  }
  // Counts characters with a stored main row, starting again at 1 for each document. If the second
  // of three characters is ignored, the first has number 1 and the third has number 2.
  kanjiNumber_ = 1;
  std::uint32_t done = 0;
  ProgressLog progress;
  SQLite::Database& db = *corpus->database();
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!isElementNamed(node, "character")) continue;
    Fields fields;
    std::vector<Reading> readings;
    // Only collects; nothing is written until both the columns and the readings of this character
    // are complete.
    character(node, fields, readings);
    // A character without a main row keeps none of its readings either.
    if (fields.empty()) continue;
    const int stored = insertMainRow(fields);
    if (stored < 0) return false;
    if (stored == 0) continue;  // ignored: the character has no row to carry its readings
    for (const Reading& reading : readings) {
      // Meanings carry a language and need their own insert. The other three kinds differ only in
      // the table name and share one.
      const bool stored = reading.table == Table::KanjiDictMeaning
                              ? insertMeaningRecord(db, reading.text, reading.language, kanjiNumber_)
                              : insertReadingRecord(db, reading.table, reading.text, kanjiNumber_);
      if (!stored) return false;
    }
    ++kanjiNumber_;
    progress.log(++done, total);
  }
  return true;
}

// Builds the column list from the fields present, so two fields give two names and "?,?", and
// columns left out get their defaults. Returns 1 for a stored row, 0 for one ignored and -1 for a
// database error. The column names are fixed in this code; text from the XML goes in only as bound
// values.
int KanjiDictCompiler::insertMainRow(const Fields& fields) {
  std::string columns;
  std::string values;
  for (const auto& [column, value] : fields) {
    columns += (columns.empty() ? "" : ",") + column;
    values += values.empty() ? "?" : ",?";
  }
  const std::string sql = "INSERT OR IGNORE INTO KanjiDict(" + columns + ") VALUES (" + values + ")";
  try {
    SQLite::Statement& insert = statements_(*corpus->database(), sql);
    insert.clearBindings();
    int index = 1;
    // Walks the same unchanged map as the loop above, so each value meets the placeholder of its
    // own column. bindNoCopy relies on fields staying alive until the statement has run.
    for (const auto& [column, value] : fields) {
      // An integer column whose text is not a whole number is bound as NULL, and the row is still
      // stored.
      if (!isIntegerColumn(column)) insert.bindNoCopy(index++, value);
      else if (const auto number = integerOf(value)) insert.bind(index++, *number);
      else insert.bind(index++);
    }
    // OR IGNORE makes a constraint conflict, such as a duplicate key, a change count of 0 instead
    // of an exception.
    const int changes = insert.exec();
    insert.reset();
    return changes > 0 ? 1 : 0;
  } catch (const SQLite::Exception& error) {
    VLOG_DEBUG("KanjiDict SQL exception: {} in query: {}:{}\n", error.what(), "iterateXmlDoc", __LINE__);
    return -1;
  }
}

// Looks at direct children only and passes over elements it does not know. Main columns go to
// fields and readings to the list, because a character has one main row but many readings.
void KanjiDictCompiler::character(const xmlNode* element, Fields& fields, std::vector<Reading>& readings) {
  VELRA_TIMED_AS("character");
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (isElementNamed(child, "literal")) fields["literal"] = text(child);
    else if (isElementNamed(child, "codepoint")) codepoint(child, fields);
    else if (isElementNamed(child, "radical")) radical(child, fields);
    else if (isElementNamed(child, "misc")) misc_group(child, fields);
    else if (isElementNamed(child, "reading_meaning")) reading_meaning(child, readings);
  }
}

void KanjiDictCompiler::codepoint(const xmlNode* element, Fields& fields) {
  VELRA_TIMED_AS("codepoint");
  // Other code types are skipped. If several values of type ucs appear, the last one stays.
  for (const xmlNode* child = element->children; child; child = child->next)
    if (isElementNamed(child, "cp_value") && attributeOf(child, "cp_type") == "ucs") fields["cp_value"] = text(child);
}

void KanjiDictCompiler::radical(const xmlNode* element, Fields& fields) {
  VELRA_TIMED_AS("radical");
  for (const xmlNode* child = element->children; child; child = child->next)
    if (isElementNamed(child, "rad_value") && attributeOf(child, "rad_type") == "classical")
      fields["rad_value"] = text(child);
}

void KanjiDictCompiler::misc_group(const xmlNode* element, Fields& fields) {
  VELRA_TIMED_AS("misc_group");
  for (const xmlNode* child = element->children; child; child = child->next) {
    // The element name doubles as the column name, limited to the three names tested here, and a
    // later value replaces an earlier one. For stroke_count the first value is kept: 7 followed by
    // 8 stays 7.
    if (isElementNamed(child, "grade") || isElementNamed(child, "freq") || isElementNamed(child, "jlpt"))
      fields[reinterpret_cast<const char*>(child->name)] = text(child);
    else if (isElementNamed(child, "stroke_count") && !fields.count("stroke_count"))
      fields["stroke_count"] = text(child);
  }
}

void KanjiDictCompiler::reading_meaning(const xmlNode* element, std::vector<Reading>& readings) {
  VELRA_TIMED_AS("reading_meaning");
  // nanori elements are taken directly below this element, while readings and meanings are one
  // level deeper, inside rmgroup. Several groups run together into one list in document order.
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (isElementNamed(child, "nanori")) {
      readings.push_back({Table::KanjiDictNanori, text(child), {}});
      continue;
    }
    if (!isElementNamed(child, "rmgroup")) continue;
    for (const xmlNode* item = child->children; item; item = item->next) {
      if (isElementNamed(item, "reading")) {
        // Readings of types other than ja_kun and ja_on have no table here and are dropped.
        const std::string type = attributeOf(item, "r_type");
        if (type == "ja_kun") readings.push_back({Table::KanjiDictKun, text(item), {}});
        else if (type == "ja_on") readings.push_back({Table::KanjiDictOn, text(item), {}});
      } else if (isElementNamed(item, "meaning")) {
        // A meaning without a language is stored as "eng", so m_lang is not left empty.
        std::string language = attributeOf(item, "m_lang");
        readings.push_back({Table::KanjiDictMeaning, text(item), language.empty() ? "eng" : language});
      }
    }
  }
}

bool KanjiDictCompiler::insertReadingRecord(SQLite::Database&, Table table, std::string const& read,
                                            std::uint32_t kanji) {
  // SQL takes no table name as a parameter, so the name becomes part of the statement text, and
  // each of the three reading tables has its own text.
  try {
    SQLite::Statement& insert =
        statements_(*corpus->database(), "INSERT INTO " + tableNameById.at(table) + "(read, kanjiID) VALUES (?, ?)");
    // Drops pointers that an earlier use may have left bound, since bindNoCopy does not keep the
    // strings alive.
    insert.clearBindings();
    insert.bindNoCopy(1, read);
    insert.bind(2, kanji);
    insert.exec();
    insert.reset();
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "insertReadingRecord");
    return false;
  }
}

// Expects the language default to be set already by reading_meaning. A database error is logged
// and returned as false, which iterateXmlDoc passes on to end the load.
bool KanjiDictCompiler::insertMeaningRecord(SQLite::Database&, std::string const& translation,
                                            std::string const& language, std::uint32_t kanji) {
  try {
    SQLite::Statement& insert = statements_(*corpus->database(), "INSERT INTO " + tableNameById.at(Table::KanjiDictMeaning) +
                                          "(translation, m_lang, kanjiID) VALUES (?, ?, ?)");
    insert.clearBindings();
    insert.bindNoCopy(1, translation);
    insert.bindNoCopy(2, language);
    insert.bind(3, kanji);
    insert.exec();
    insert.reset();
    return true;
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "insertMeaningRecord");
    return false;
  }
}

