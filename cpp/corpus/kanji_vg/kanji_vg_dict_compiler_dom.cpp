/*
 * Fills the three KanjiVG tables from a gzip XML and a zip of SVG pictures, holding the whole XML
 * as a libxml2 tree. Control runs from compile, which fetches both downloads, to parseDictionary,
 * which unpacks and reads the XML, then to iterateDoc, which loads the SVGs the XML names and
 * passes the kanji elements on to the entry, group and stroke handlers. graphicsArchive has to be
 * set before the parse, because iterateDoc loads svgs_ from it. Group and stroke rows go in with
 * their key alone and are then completed by one UPDATE per attribute.
 */
#include "dicts/kanji_vg_dict_compiler_dom.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/parser.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "corpus/kanji_vg/kanji_vg_tables.h"
#include "corpus/progress_log.h"
#include "corpus/unpacked_file.h"
#include "corpus/xml_content.h"
#include "dicts/unpacker.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

namespace {

const std::string kName = "KANJI_VG";

// NONET keeps libxml2 from fetching anything over the network, and NOBLANKS drops blank text
// nodes, which the walks below would step over in any case.
constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;

// The cast relies on xmlAttr beginning with the same fields as xmlNode, which is how libxml2 lets
// attributes pass as nodes.
std::string valueOf(xmlAttr* attribute) { return xmlContent(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute))); }

// Reads the decimal digits right after the first marker, so "04e00-g12" with "-g" gives 12. A
// missing marker, nothing after it, no digit or a value past 32 bits all give 0, so callers can't
// tell these from a real zero.
std::uint32_t numberAfter(std::string const& id, std::string_view marker) {
  const auto at = id.find(marker);
  // npos is tested first, because adding the marker's length to it would wrap around.
  if (at == std::string::npos || at + marker.size() == id.size()) return 0;
  const std::string_view rest = std::string_view(id).substr(at + marker.size());
  std::uint32_t value = 0;
  // from_chars stops at the first non-digit without an error, so "3-x" still yields 3, while a
  // sign or a blank in front counts as an error.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc()) {
    VLOG_DEBUG("Failed to convert the number {} [{}]\n", id, rest);
    return 0;
  }
  return value;
}

}  // namespace

std::unique_ptr<KanjiVgDictCompilerDom> KanjiVgDictCompilerPtr(std::string const& fileName) {
  VELRA_TIMED_AS("KanjiVgDictCompilerPtr");
  return std::make_unique<KanjiVgDictCompilerDom>(fileName);
}

KanjiVgDictCompilerDom::KanjiVgDictCompilerDom(std::string const& dbPath)
    : BaseDictCompiler(dbPath, "KanjiVG", KanjiVg::tables()) {
  VELRA_TIMED_AS("KanjiVgDictCompilerDom");
}

KanjiVgDictCompilerDom::~KanjiVgDictCompilerDom() {
  VELRA_TIMED_AS("~KanjiVgDictCompilerDom");
  statements_.clear();
}

std::string KanjiVgDictCompilerDom::getSelfName() {
  VELRA_TIMED_AS("getSelfName");
  return kName;
}

bool KanjiVgDictCompilerDom::drop() {
  VELRA_TIMED_AS("drop");
  return dropTables(KanjiVg::tables());
}

bool KanjiVgDictCompilerDom::createTables() {
  VELRA_TIMED_AS("createTables");
  return createOwnTables(KanjiVg::tables()) && KanjiVg::createLookupIndexes(*corpus->database());
}

std::uint32_t KanjiVgDictCompilerDom::getGroupID(std::string const& id) {
  VELRA_TIMED_AS("getGroupID");
  return numberAfter(id, "-g");
}

std::uint32_t KanjiVgDictCompilerDom::getStrokeID(std::string const& id) {
  VELRA_TIMED_AS("getStrokeID");
  return numberAfter(id, "-s");
}


CompileStatus KanjiVgDictCompilerDom::compile(bool force) {
  VELRA_TIMED_AS("compile");
  Settings::DictionaryEntry entry;
  if (const auto end = readSettings(force, 2, entry)) return *end;
  long serverTime = 0;
  if (const auto end = checkServerDate(force, entry, entry.urls[0], serverTime)) return *end;
  if (const auto end = openAndCreateTables()) return *end;
  // urls[0] is the SVG archive and urls[1] the XML. The path goes into a member because iterateDoc
  // opens the archive only once the XML is parsed.
  graphicsArchive = downloadToScratch(entry.urls[0]);
  if (graphicsArchive.empty()) return DownloadFailed;
  const std::string xml = downloadToScratch(entry.urls[1]);
  if (xml.empty()) return DownloadFailed;  // the archive stays in the scratch job
  const CompileStatus status = parseInTransaction([&] {
    const bool parsed = parseDictionary(xml);
    // Drops the cached statements inside the callback, so that none is left when
    // parseInTransaction gets the result.
    statements_.clear();
    return parsed;
  });
  if (status != Compiled) return status;  // both downloads stay in the scratch job
  std::remove(xml.c_str());
  std::remove(graphicsArchive.c_str());
  return Compiled;
}

// The failures caught here become a false return. SQLite::Exception derives from
// std::runtime_error, so its handler must stay ahead of the general one, or a rejected row would
// be logged as a failed decompression.
bool KanjiVgDictCompilerDom::parseDictionary(std::string const& download) {
  VELRA_TIMED_AS("parseDictionary");
  const auto start = std::chrono::steady_clock::now();
  VLOG_DEBUG("Loading the archive {}\n", download);
  const UnpackedFile unpacked(download);
  try {
    if (!Unpacker(download, ArchiveFormat::GZ).extract(unpacked.path)) {
      VLOG_DEBUG("Could not extract file {}\n", download);
      return false;
    }
    const ConfinedXml::Document document = ConfinedXml::readFile(unpacked.path, kParseOptions);
    if (!document) throw XMLerror("Failed to parse XML");
    VLOG_DEBUG("Iterating the dict\n");
    xmlNode* root = xmlDocGetRootElement(document.get());
    xmlNs* found = nullptr;
    if (root) {
      // The caller owns the null-terminated list but not the namespaces in it. Those belong to the
      // document, so found stays valid after the list is freed.
      if (xmlNs** list = xmlGetNsList(document.get(), root)) {
        for (xmlNs** ns = list; *ns && !found; ++ns)
          if ((*ns)->prefix && std::string_view(reinterpret_cast<const char*>((*ns)->prefix)) == "kvg") found = *ns;
        xmlFree(list);
      }
    }
    bool walked = true;
    if (found) {
      VLOG_DEBUG("Found namespace: {}\n", reinterpret_cast<const char*>(found->href));
      walked = iterateDoc(document.get(), found);
    }
    svgs_.clear();
    VLOG_DEBUG("Operation took {0}s\n", secondsSince(start));
    return walked;
  } catch (const SQLite::Exception&) {
    // A rejected row, logged where it happened, fails the parse.
  } catch (const XMLerror& error) {
    VLOG_DEBUG("XML error: {0}\n", error.what());
  } catch (const std::runtime_error& error) {
    VLOG_DEBUG("Decompression failed: {}\n", error.what());
  } catch (const std::bad_alloc& error) {
    VLOG_DEBUG("Allocation exception: {0}\n", error.what());
  }
  svgs_.clear();
  return false;
}

// Gives false only when the SVG archive is refused; a document with no root or no kanji elements
// stores nothing and counts as success.
bool KanjiVgDictCompilerDom::iterateDoc(xmlDoc* document, xmlNs*) {
  VELRA_TIMED_AS("iterateDoc");
  if (!document) {
    VLOG_DEBUG("Empty document passed\n");
    return true;
  }
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    VLOG_DEBUG("Empty document\n");
    return true;
  }
  // This first pass counts the kanji for the progress percentage and collects the picture names,
  // so the archive is read once for all of them instead of once per kanji.
  std::uint32_t total = 0;
  std::set<std::string> entries;
  for (xmlNode* node = root->children; node; node = node->next) {
    if (!isElementNamed(node, "kanji")) continue;
    ++total;
    entries.insert(KanjiVg::svgEntryName(attributeOf(node, "id")));
  }
  if (total == 0) {
    VLOG_DEBUG("Nothing found in the KanjiVG XML\n");
    return true;
  }
  VLOG_DEBUG("Total nodes: {}\n", total);
  // Loaded before the second pass, since handleKanjiEntry starts with the kanji's graphics.
  if (!svgs_.load(graphicsArchive, entries)) return false;
  std::uint32_t count = 0;
  ProgressLog progress;
  for (xmlNode* node = root->children; node; node = node->next) {
    if (!isElementNamed(node, "kanji")) continue;
    handleKanjiEntry(node);
    progress.log(++count, total);
  }
  return true;
}

void KanjiVgDictCompilerDom::handleKanjiEntry(xmlNode* kanji) {
  VELRA_TIMED_AS("handleKanjiEntry");
  updateGraphics(attributeOf(kanji, "id"));
  for (xmlNode* child = kanji->children; child; child = child->next)
    if (isElementNamed(child, "g")) handleKanjiGroup(child);
}

// Stores the strokes and nested groups found inside the group, going down depth first in document
// order. The group passed in gets no row itself, so the outermost g that handleKanjiEntry hands
// over only serves as a container.
void KanjiVgDictCompilerDom::handleKanjiGroup(xmlNode* group) {
  VELRA_TIMED_AS("handleKanjiGroup");
  for (xmlNode* child = group->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (isElementNamed(child, "path")) {
      handleStrokeGroup(child);
      continue;
    }
    if (!isElementNamed(child, "g")) {
      VLOG_DEBUG("Skipping {}\n", reinterpret_cast<const char*>(child->name));
      continue;
    }
    std::string id = attributeOf(child, "id");
    if (id.empty()) {
      VLOG_DEBUG("Failed to get the group ID\n");
      continue;
    }
    // "kvg:04e00-g1" becomes "04e00-g1", which is stored as groupID "04e00" and groupNUM 1. An id
    // without a hyphen is kept whole, with number 0.
    if (id.starts_with("kvg:")) id.erase(0, 4);
    const std::uint32_t number = getGroupID(id);
    const std::string groupId = id.substr(0, id.find('-'));
    try {
      // The row must exist before the attribute loop, whose UPDATEs find it by groupID and
      // groupNUM.
      SQLite::Statement& insert = statements_(*corpus->database(), "INSERT INTO KanjiVG_group (groupID,groupNUM) VALUES (?,?);");
      // Bound without a copy, so groupId has to outlive the exec calls that use it.
      insert.bindNoCopy(1, groupId);
      insert.bind(2, number);
      insert.exec();
      for (xmlAttr* a = child->properties; a; a = a->next) {
        const std::string name = xmlContentCopy(a->name);
        if (name == "id" || !KanjiVg::isGroupAttribute(name)) continue;
        const std::string value = valueOf(a);
        // SQLite can't bind a column name, so it is written into the SQL text. The
        // isGroupAttribute test above limits it to the known columns and has to come first.
        SQLite::Statement& update =
            statements_(*corpus->database(), "UPDATE KanjiVG_group SET " + name + "=? WHERE groupID=? AND groupNUM=?;");
        update.bindNoCopy(1, value);
        update.bindNoCopy(2, groupId);
        update.bind(3, number);
        update.exec();
      }
    } catch (const SQLite::Exception& error) {
      Razudud::logDatabaseError("Exception", error, "handleKanjiGroup");
      throw;
    }
    // Recursing outside the try block means an error from a deeper group is logged once, where it
    // happened, and not again at each level above.
    handleKanjiGroup(child);
  }
}

// Stores one stroke row under the id without its first four characters, so "kvg:04e00-s1" becomes
// "04e00-s1". An id of four characters or fewer gives an empty strokeID, and the row is still
// inserted.
void KanjiVgDictCompilerDom::handleStrokeGroup(xmlNode* path) {
  VELRA_TIMED_AS("handleStrokeGroup");
  const std::string id = attributeOf(path, "id");
  const std::string strokeId = id.size() > 4 ? id.substr(4) : std::string();
  try {
    SQLite::Statement& insert = statements_(*corpus->database(), "INSERT INTO KanjiVG_stroke (strokeID) VALUES (?);");
    insert.bindNoCopy(1, strokeId);
    insert.exec();
    for (xmlAttr* a = path->properties; a; a = a->next) {
      const std::string name = xmlContentCopy(a->name);
      // Only these two names reach the SQL text below, where the attribute name serves as the
      // column name.
      if (name != "type" && name != "d") continue;
      const std::string value = valueOf(a);
      SQLite::Statement& update = statements_(*corpus->database(), "UPDATE KanjiVG_stroke SET " + name + "=? WHERE strokeID=?;");
      update.bindNoCopy(1, value);
      update.bindNoCopy(2, strokeId);
      update.exec();
    }
  } catch (const SQLite::Exception& error) {
    Razudud::logDatabaseError("Exception", error, "handleStrokeGroup");
    throw;
  }
}
