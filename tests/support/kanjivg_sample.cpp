/*
 * Reads stroke data out of KanjiVG SVG files and lists the sample files to read.
 * readKanjiVgStrokes parses one file, and collectPaths walks its tree depth first, so the strokes
 * come out in document order.
 */
#include "support/kanjivg_sample.h"

#include <algorithm>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "support/temp_dir.h"

namespace velra_test {

namespace {

// kvg: is declared through the DTD's fixed attributes, so the parser may
// or may not resolve it; match the qualified name either way.
std::string attribute(xmlNode* node, const char* qualifiedName) {
  for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
    std::string name = reinterpret_cast<const char*>(attr->name);
    // A resolved prefix is held in the namespace and not in the name, so it is put back: type with
    // prefix kvg becomes kvg:type.
    if (attr->ns && attr->ns->prefix) name = std::string(reinterpret_cast<const char*>(attr->ns->prefix)) + ":" + name;
    if (name != qualifiedName) continue;
    xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return {};
}

void collectPaths(xmlNode* node, KanjiVgStrokes& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(reinterpret_cast<const char*>(node->name), "path") == 0) {
      // Both lists grow together, even when a missing attribute yields an empty string, so
      // paths[i] and types[i] describe the same stroke.
      out.paths.push_back(attribute(node, "d"));
      out.types.push_back(attribute(node, "kvg:type"));
    }
    collectPaths(node->children, out);
  }
}

}  // namespace

KanjiVgStrokes readKanjiVgStrokes(std::filesystem::path const& svgFile) {
  KanjiVgStrokes strokes;
  xmlDoc* doc = xmlReadFile(svgFile.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return strokes;
  collectPaths(xmlDocGetRootElement(doc), strokes);
  xmlFreeDoc(doc);
  return strokes;
}

std::vector<std::filesystem::path> kanjiVgSampleFiles() {
  std::vector<std::filesystem::path> files;
  // With ec, a folder that cannot be opened gives an empty list instead of an exception.
  std::error_code ec;
  for (auto const& entry : std::filesystem::directory_iterator(fixturePath("kanjivg/sample"), ec))
    if (entry.path().extension() == ".svg") files.push_back(entry.path());
  // Directory order is unspecified, so sorting keeps runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velra_test
