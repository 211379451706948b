#include "corpus/kanji_vg/update_graphics.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "corpus/confined_xml.h"
#include "corpus/corpus_access_point.h"
#include "corpus/database_error_log.h"
#include "dicts/kanji_vg_dict_compiler_dom.h"
#include "encoding/base64.h"
#include "metrics/metrics.h"
#include "tinylog/tinylog.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

namespace DictManagement {

namespace {

// No error or warning reports, no network access (0x860).
constexpr int kParseOptions = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;
// A kanji's tree is a few levels deep; never walk deeper than the parser
// itself accepts by default, whatever a host sets process-wide.
constexpr int kMaxDepth = 256;

// The SVG is outside input: the confined parse opens and fetches nothing,
// substitutes no entity and reports nowhere.
ConfinedXml::Document parse(const std::string& svg) { return ConfinedXml::parseMemory(svg, kParseOptions); }

// The attribute by plain name (namespaces not looked at); empty when missing.
std::string getProp(xmlNode* element, const char* name) {
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool named(const xmlNode* element, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(element->name), name) == 0;
}

bool isKanjiVgId(std::string_view id) { return id.size() > 3 && id.substr(0, 4) == "kvg:"; }

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stroke number after the id's last "-s": digits only, above 0.
bool strokeNumber(std::string_view id, std::uint64_t& number) {
  const auto at = id.rfind("-s");
  if (at == std::string_view::npos) return false;
  const std::string_view digits = id.substr(at + 2);
  if (digits.empty() || !allDigits(digits)) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() && number > 0;
}

// The number of a group id written in decimal without leading zeros: "0"
// without "-g" or with nothing after it; false when the group is not numbered.
bool groupNumber(std::string_view id, std::string& number) {
  if (!isKanjiVgId(id) || id.find('_') != std::string_view::npos) return false;
  const auto at = id.rfind("-g");
  std::string_view digits = at == std::string_view::npos ? std::string_view() : id.substr(at + 2);
  if (!allDigits(digits)) return false;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  number = digits.empty() ? "0" : std::string(digits);
  return true;
}

struct NumberedPath {
  std::uint64_t number;
  KanjiVgStrokePath path;
};

void collectStrokePaths(xmlNode* node, int depth, std::vector<NumberedPath>& found) {
  if (depth > kMaxDepth) return;
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (!named(node, "path")) {
      collectStrokePaths(node->children, depth + 1, found);
      continue;
    }
    const std::string id = getProp(node, "id");
    std::uint64_t number = 0;
    if (!isKanjiVgId(id) || !strokeNumber(id, number)) continue;
    std::string type = getProp(node, "type");
    if (type.empty()) type = getProp(node, "kvg:type");
    found.push_back({number, {getProp(node, "d"), std::move(type)}});
  }
}

void collectStrokeGroups(xmlNode* node, int depth, std::string& groups,
                         std::vector<KanjiVgStrokeGroup>& found) {
  if (depth > kMaxDepth) return;
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (named(node, "path")) {
      const std::string id = getProp(node, "id");
      if (isKanjiVgId(id) && id.find("-s") != std::string::npos && !groups.empty())
        found.push_back({id.substr(4), groups + ","});
      continue;
    }
    std::string number;
    if (named(node, "g") && groupNumber(getProp(node, "id"), number)) {
      const std::size_t length = groups.size();
      groups += ",";
      groups += number;
      collectStrokeGroups(node->children, depth + 1, groups, found);
      groups.resize(length);
      continue;
    }
    collectStrokeGroups(node->children, depth + 1, groups, found);
  }
}

}  // namespace

std::vector<KanjiVgStrokePath> strokePathsFromKanjiVgSvg(const std::string& svg) {
  try {
    const ConfinedXml::Document doc = parse(svg);
    if (!doc) return {};
    std::vector<NumberedPath> found;
    collectStrokePaths(xmlDocGetRootElement(doc.get()), 0, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const NumberedPath& a, const NumberedPath& b) { return a.number < b.number; });
    std::vector<KanjiVgStrokePath> paths;
    paths.reserve(found.size());
    for (NumberedPath& item : found) paths.push_back(std::move(item.path));
    return paths;
  } catch (const std::exception&) {
    return {};  // out of memory: the promise is an empty list, not a throw
  }
}

std::vector<KanjiVgStrokeGroup> strokeGroupsFromKanjiVgSvg(const std::string& svg) {
  try {
    const ConfinedXml::Document doc = parse(svg);
    if (!doc) return {};
    std::vector<KanjiVgStrokeGroup> found;
    std::string groups;
    collectStrokeGroups(xmlDocGetRootElement(doc.get()), 0, groups, found);
    return found;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace DictManagement

// --- The whole-document KanjiVG compiler's store of one kanji's SVG. ---

std::string KanjiVgDictCompilerDom::file2base64(std::string const& entry) {
  VELRA_TIMED_AS("file2base64");
  const std::string* bytes = svgs_.find(entry);
  if (!bytes) {
    VLOG_DEBUG("Could not extract file {}\n", entry);
    return {};
  }
  return base64Encode(bytes->data(), bytes->size());
}

void KanjiVgDictCompilerDom::updateGraphics(std::string const& id) {
  VELRA_TIMED_AS("updateGraphics");
  kanjiCode_ = KanjiVg::kanjiCode(id);
  const std::string entry = KanjiVg::svgEntryName(id);
  const std::string svg = file2base64(entry);
  if (svg.empty()) throw SQLerror(fmt::format("Failed to open the file {}\n", entry));
  try {
    SQLite::Statement& insert = statements_(*corpus->database(), "INSERT INTO KanjiVG(KVG,SVG) VALUES (?,?);");
    insert.bindNoCopy(1, kanjiCode_);
    insert.bindNoCopy(2, svg);
    insert.exec();
  } catch (const SQLite::Exception& error) {
    // A rejected row fails the parse (the whole-document compiler used to
    // log it and commit the rest).
    Razudud::logDatabaseError("Exception", error, "updateGraphics");
    throw;
  }
}
