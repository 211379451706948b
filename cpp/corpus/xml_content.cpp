/*
 * Turns libxml2 strings into std::string or views, with null becoming empty. The helpers differ in
 * ownership: both xmlContent overloads free the buffer they read, while xmlContentCopy and xmlView
 * leave theirs alone.
 */
#include "corpus/xml_content.h"

#include <libxml/xmlmemory.h>

#include <cstring>

#include "metrics/metrics.h"

std::string xmlContent(xmlChar* text) {
  VELRA_TIMED_AS("xmlContent");
  if (!text) return {};
  std::string owned(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return owned;
}

std::string xmlContent(const xmlNode* node, std::string_view name) {
  VELRA_TIMED_AS("xmlContent");
  if (!node || !node->name) return {};
  const char* own = reinterpret_cast<const char*>(node->name);
  if (std::string_view(own, std::strlen(own)) != name) return {};
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return {};
  std::string owned(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return owned;
}

std::string xmlContentCopy(const xmlChar* text) {
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text));
}

std::string_view xmlView(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

bool isElementNamed(const xmlNode* node, std::string_view name) {
  // The type is checked first because text nodes carry a name too, "text", and would match an
  // element called that.
  return node->type == XML_ELEMENT_NODE && node->name &&
         std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

std::string attributeOf(const xmlNode* element, const char* name) {
  // xmlGetProp returns a new buffer or null, and the one-argument xmlContent handles both.
  return xmlContent(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
}
