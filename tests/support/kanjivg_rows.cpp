/*
 * Parses one KanjiVG SVG with libxml2 and flattens its tree into table rows. compiledKanjiVgRows
 * starts the list with the row holding the whole file; walk then goes through the elements depth
 * first and appends a row for each group and stroke it accepts. The rows therefore follow document
 * order, and a group comes before what it contains. Attribute names are compared without their
 * kvg: prefix.
 */
#include "support/kanjivg_rows.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "encoding/base64.h"
#include "support/temp_dir.h"

namespace velra_test {

namespace {

using Rows = std::vector<std::pair<Table, Row>>;

// KanjiVG_group's data columns, which take the group attributes of the same local name.
std::set<std::string> groupAttributeNames() {
  // Taking the names from the table definition limits a row to columns that exist. Of the three
  // left out, addGroup works out groupID and groupNUM itself from the element's id.
  std::set<std::string> names;
  for (const auto& [column, name] : tableColumnNames.at(Table::KanjiVG_group))
    if (name != "ID" && name != "groupID" && name != "groupNUM") names.insert(name);
  return names;
}

std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

// Attributes by local name: "kvg:" is bound through the files' DTD defaults.
std::vector<std::pair<std::string, std::string>> attributes(xmlNode* node) {
  std::vector<std::pair<std::string, std::string>> found;
  for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
    xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string name = text(attr->name);
    // An unresolved prefix stays part of the attribute name, so it is cut here and kvg:type
    // becomes type either way.
    if (name.rfind("kvg:", 0) == 0) name.erase(0, 4);
    found.emplace_back(name, text(value));
    xmlFree(value);
  }
  return found;
}

std::string attribute(xmlNode* node, const std::string& name) {
  for (const auto& [n, v] : attributes(node))
    if (n == name) return v;
  return {};
}

// groupID is the id without "kvg:" up to its first "-"; the number follows the first "-g".
void addGroup(xmlNode* node, Rows& rows) {
  static const std::set<std::string> names = groupAttributeNames();
  std::string id = attribute(node, "id");
  if (id.rfind("kvg:", 0) == 0) id.erase(0, 4);
  const auto g = id.find("-g");
  // For example, kvg:04e00-g3 gives groupID 04e00 and groupNUM 3, while kvg:04e00, which has no
  // dash, gives 04e00 and 0.
  Row row = {{"groupID", id.substr(0, id.find('-'))},
             {"groupNUM", g == std::string::npos ? "0" : std::to_string(std::stoi(id.substr(g + 2)))}};
  for (const auto& [name, value] : attributes(node))
    if (names.count(name) && !value.empty()) row.emplace_back(name, value);
  rows.emplace_back(Table::KanjiVG_group, row);
}

void addStroke(xmlNode* node, Rows& rows) {
  // Dropping four characters removes "kvg:", so kvg:04e00-s1 is stored as 04e00-s1. The check in
  // walk that the id is longer than 4 keeps substr in range.
  Row row = {{"strokeID", attribute(node, "id").substr(4)}};
  for (const char* name : {"type", "d"})
    if (std::string value = attribute(node, name); !value.empty()) row.emplace_back(name, value);
  rows.emplace_back(Table::KanjiVG_stroke, row);
}

// The files wrap the kanji in a "StrokePaths_" group and add "StrokeNumbers_";
// neither is in the combined file.
void walk(xmlNode* node, Rows& rows) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = text(node->name);
    const std::string id = attribute(node, "id");
    // An underscore in the id marks a wrapper: the children of StrokePaths_ are walked without a
    // row for the wrapper itself, and any other is passed over with all it contains.
    if (name == "g" && id.find('_') != std::string::npos) {
      if (id.find("StrokePaths_") != std::string::npos) walk(node->children, rows);
      continue;
    }
    if (name == "g") addGroup(node, rows);
    if (name == "path" && id.size() > 4) addStroke(node, rows);
    walk(node->children, rows);
  }
}

}  // namespace

std::vector<std::pair<Table, Row>> compiledKanjiVgRows(const std::filesystem::path& svgFile) {
  const std::string svg = readFile(svgFile);
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "kanjivg.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) throw std::runtime_error("not a KanjiVG file: " + svgFile.string());
  Rows rows = {{Table::KanjiVG,
                {{"KVG", svgFile.stem().string()}, {"SVG", base64Encode(svg.data(), svg.size())}}}};
  walk(xmlDocGetRootElement(doc), rows);
  xmlFreeDoc(doc);
  return rows;
}

}  // namespace velra_test
