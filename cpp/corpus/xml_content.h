// XMLerror, with which an XML compiler leaves its reading loop, and the
// helpers that turn libxml2's strings into owned ones.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <exception>
#include <string>
#include <string_view>

class XMLerror : public std::exception {
 public:
  explicit XMLerror(const std::string& message) : message_(message) {}
  ~XMLerror() override = default;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The text of a string the caller owns (xmlNodeGetContent, xmlGetProp,
// xmlNodeGetLang), released with xmlFree; null gives "".
std::string xmlContent(xmlChar* text);
// The content of node when it is named exactly `name`; "" otherwise.
std::string xmlContent(const xmlNode* node, std::string_view name);
// A copy of a library string the caller keeps (not released); null gives "".
std::string xmlContentCopy(const xmlChar* text);
// A view of a library string the caller keeps; null gives an empty view.
std::string_view xmlView(const xmlChar* text);
// Whether node is an element named exactly `name`.
bool isElementNamed(const xmlNode* node, std::string_view name);
// The attribute of element by plain name (namespaces not looked at); ""
// when it has none.
std::string attributeOf(const xmlNode* element, const char* name);
