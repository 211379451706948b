/*
 * Parses XML through libxml2 with outside loading and entity substitution switched off, either as
 * a whole tree or as a stream. The tree path creates a parser under held defaults, confines it,
 * parses, then walks the result and refuses it if its entity references cost too much. The
 * streaming path applies the same limits lazily, as the caller asks for an entity or an attribute.
 * Both charge an EntityBudget that starts at the input's size and is never refilled, so each
 * expansion leaves less for later ones.
 */
#include "corpus/confined_xml.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace ConfinedXml {

namespace {

constexpr int kDropped = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                         XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE | XML_PARSE_HUGE;

// libxml2 copies the calling thread's defaults into every new parser, and
// options alone do not undo all of them: hold them at 0 while one is made.
class HeldParserDefaults {
 public:
  // Each initializer stores the old global value while setting it to 0, so the destructor can put
  // back exactly what the host had.
  HeldParserDefaults()
      : substitute_(xmlSubstituteEntitiesDefault(0)),
        loadDtd_(std::exchange(xmlLoadExtDtdDefaultValue, 0)),
        validate_(std::exchange(xmlDoValidityCheckingDefaultValue, 0)) {}
  ~HeldParserDefaults() {
    xmlSubstituteEntitiesDefault(substitute_);
    xmlLoadExtDtdDefaultValue = loadDtd_;
    xmlDoValidityCheckingDefaultValue = validate_;
  }
  HeldParserDefaults(const HeldParserDefaults&) = delete;
  HeldParserDefaults& operator=(const HeldParserDefaults&) = delete;

 private:
  int substitute_;
  int loadDtd_;
  int validate_;
};

struct FreeParser {
  void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
using Parser = std::unique_ptr<xmlParserCtxt, FreeParser>;

// A null input tells libxml2 that there is nothing to read for the entity.
xmlParserInputPtr refuseExternalEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
void dropReport(void*, xmlErrorPtr) {}

// Must run between creating the parser and xmlParseDocument, since the handlers and switches set
// here act during the parse.
void confine(xmlParserCtxt* parser, int options) {
  xmlCtxtUseOptions(parser, options);
  parser->options = options;  // drops defaulted NOENT, DTDLOAD, DTDATTR, DTDVALID
  parser->replaceEntities = 0;
  parser->loadsubset = 0;
  parser->validate = 0;
  parser->sax->resolveEntity = refuseExternalEntity;
  parser->sax->externalSubset = nullptr;
  parser->sax->serror = dropReport;
  // The name is a heap copy because libxml2 frees it together with the input.
  if (parser->input && !parser->input->filename)
    parser->input->filename = reinterpret_cast<char*>(xmlStrdup(BAD_CAST "document.xml"));
}

Document parseConfined(Parser parser, int options, std::uint64_t bytes) {
  if (!parser || !parser->sax) return nullptr;
  confine(parser.get(), confinedOptions(options));
  if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8"))
    xmlSwitchToEncoding(parser.get(), utf8);
  xmlParseDocument(parser.get());
  // Freeing a parser context does not free its tree, so the tree gets its own owner here, before
  // any check. A rejected document is then released on return, and clearing myDoc leaves it a
  // single owner.
  Document doc(parser->myDoc);
  parser->myDoc = nullptr;
  if (!parser->wellFormed || !doc || !entitiesWithinBounds(doc.get(), bytes)) return nullptr;
  return doc;
}

std::uint64_t fileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // An unreadable size counts as 0, which leaves a budget that admits no declared entity with
  // text.
  return error ? 0 : static_cast<std::uint64_t>(size);
}

// The length of one value made of a list of text nodes and references.
bool valueWithinBounds(xmlNode* node, xmlDoc* doc, EntityBudget& budget) {
  // Child elements and comments add nothing here; the caller visits each element as a value of its
  // own.
  std::uint64_t length = 0;
  for (; node; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      length += static_cast<std::uint64_t>(xmlStrlen(node->content));
    } else if (node->type == XML_ENTITY_REF_NODE) {
      // Looking the text up also charges the budget, so this check spends it just as a real
      // expansion would.
      const auto text = budget.expand(doc, node->name);
      if (!text) return false;
      length += text->size();
    }
    if (length > kMaxValueBytes) return false;
  }
  return true;
}

}  // namespace

// NONET is added after the mask, so it is set whatever the caller passes: NOENT | NOBLANKS (2 +
// 256) becomes NOBLANKS | NONET (256 + 2048 = 2304).
int confinedOptions(int options) { return (options & ~kDropped) | XML_PARSE_NONET; }

Document parseMemory(const std::string& text, int options) {
  // The INT_MAX test guards the cast below, as libxml2 takes the length as an int.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX) ||
      text.size() > kMaxDocumentBytes)
    return nullptr;
  Parser parser;
  {
    // The inner scope restores the host's defaults before parsing starts; from there on the
    // parser's own fields, set by confine, decide.
    const HeldParserDefaults held;
    parser.reset(xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
  }
  return parseConfined(std::move(parser), options, text.size());
}

Document readFile(const std::string& path, int options) {
  std::error_code error;
  // Measured before opening, so an oversized file is never handed to the parser; the same figure
  // becomes the entity budget.
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxDocumentBytes) return nullptr;
  Parser parser;
  {
    const HeldParserDefaults held;
    parser.reset(xmlCreateFileParserCtxt(path.c_str()));
  }
  return parseConfined(std::move(parser), options, size);
}

bool entitiesWithinBounds(xmlDoc* doc, std::uint64_t documentBytes) {
  if (!doc) return false;
  EntityBudget budget(documentBytes);
  // An explicit stack replaces recursion, so deeply nested elements cannot exhaust the call stack.
  // The visiting order does not matter, because all values draw on one total.
  std::vector<xmlNode*> pending;
  for (xmlNode* node = doc->children; node; node = node->next)
    if (node->type == XML_ELEMENT_NODE) pending.push_back(node);
  while (!pending.empty()) {
    xmlNode* element = pending.back();
    pending.pop_back();
    if (!valueWithinBounds(element->children, doc, budget)) return false;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
      if (!valueWithinBounds(attribute->children, doc, budget)) return false;
    for (xmlNode* child = element->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
  }
  return true;
}

std::optional<std::string_view> EntityBudget::expand(xmlDoc* doc, const xmlChar* name) {
  if (!doc || !name) return std::nullopt;
  const xmlEntity* entity = xmlGetDocEntity(doc, name);
  if (!entity) return std::nullopt;
  const char* content = entity->content ? reinterpret_cast<const char*>(entity->content) : "";
  // The view points into the entity held by doc, so it is valid only while that document lives.
  const std::string_view text(content, std::strlen(content));
  // This must come before the markup test, because the text of lt or amp is itself a refused
  // character. Predefined entities are not charged.
  if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return text;
  if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) return std::nullopt;
  // Refusing '&' rules out entities that refer to others, so one lookup gives the full text and no
  // recursion is needed.
  if (text.find_first_of("<&") != std::string_view::npos) return std::nullopt;
  // With a 100-byte document and a 40-byte entity, two references leave 20 and the third is
  // refused.
  if (text.size() > left_) return std::nullopt;
  left_ -= text.size();
  return text;
}

// An empty list gives an empty string, which differs from the nullopt of a refusal.
std::optional<std::string> EntityBudget::text(xmlDoc* doc, const xmlNode* node) {
  std::string value;
  for (; node; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content) value += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ENTITY_REF_NODE) {
      const auto expanded = expand(doc, node->name);
      if (!expanded) return std::nullopt;
      value += *expanded;
    }
    if (value.size() > kMaxValueBytes) return std::nullopt;
  }
  return value;
}

Reader::Reader(const std::string& path, int options) : budget_(fileSize(path)) {
  {
    const HeldParserDefaults held;
    reader_ = xmlReaderForFile(path.c_str(), "UTF-8", confinedOptions(options));
  }
  // A failed open leaves reader_ null, which ok() reports and the other methods check before using
  // it.
  if (!reader_) return;
  // confine() needs a parser context; on a reader the same switches are reached through its
  // properties.
  xmlTextReaderSetParserProp(reader_, XML_PARSER_SUBST_ENTITIES, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_LOADDTD, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_DEFAULTATTRS, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_VALIDATE, 0);
  xmlTextReaderSetStructuredErrorHandler(reader_, dropReport, nullptr);
}

Reader::~Reader() {
  // The reader goes first, since it still refers to the document until it is freed.
  if (reader_) xmlFreeTextReader(reader_);
  // Taking the document from the reader makes it ours; its nodes are
  // already released as the reader moved on, so only the DTD is left.
  if (dtdOwner_) xmlFreeDoc(dtdOwner_);
}

std::optional<std::string_view> Reader::expand(const xmlChar* name) {
  if (!reader_) return std::nullopt;
  // Fetched on first need and then kept, because asking for the document also passes its ownership
  // to this object. A null result is simply asked for again on the next call.
  if (!dtdOwner_) dtdOwner_ = xmlTextReaderCurrentDoc(reader_);
  return budget_.expand(dtdOwner_, name);
}

}  // namespace ConfinedXml

namespace ConfinedXml {

namespace {

std::string_view nameOf(const xmlChar* name) {
  return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

bool hasQualifiedName(const xmlAttr* attribute, std::string_view qualified) {
  const std::string_view local = nameOf(attribute->name);
  const std::string_view prefix = attribute->ns ? nameOf(attribute->ns->prefix) : std::string_view();
  if (prefix.empty()) return qualified == local;
  // For "xml:lang" the sizes are 3 + 1 + 4 = 8. Comparing them first keeps the index of the colon
  // in range and stops prefix and local name from overlapping.
  return qualified.size() == prefix.size() + 1 + local.size() && qualified.starts_with(prefix) &&
         qualified[prefix.size()] == ':' && qualified.ends_with(local);
}

}  // namespace

std::optional<std::string> Reader::attribute(std::string_view qualifiedName) {
  xmlNode* element = reader_ ? xmlTextReaderCurrentNode(reader_) : nullptr;
  // Off an element the answer is the same empty string as for an absent attribute.
  if (!element || element->type != XML_ELEMENT_NODE) return std::string();
  if (!dtdOwner_) dtdOwner_ = xmlTextReaderCurrentDoc(reader_);
  // Each call expands the value anew, so reading an attribute with references twice charges the
  // budget twice.
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
    if (hasQualifiedName(attribute, qualifiedName)) return budget_.text(dtdOwner_, attribute->children);
  return std::string();
}

std::optional<std::vector<std::pair<std::string, std::string>>> Reader::attributes() {
  std::vector<std::pair<std::string, std::string>> found;
  xmlNode* element = reader_ ? xmlTextReaderCurrentNode(reader_) : nullptr;
  if (!element || element->type != XML_ELEMENT_NODE) return found;
  if (!dtdOwner_) dtdOwner_ = xmlTextReaderCurrentDoc(reader_);
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    auto value = budget_.text(dtdOwner_, attribute->children);
    // One refused value discards the whole list, so a caller never sees a partial set.
    if (!value) return std::nullopt;
    // The prefix is dropped, so lang and xml:lang both appear as "lang"; attribute() can tell them
    // apart.
    found.emplace_back(std::string(nameOf(attribute->name)), std::move(*value));
  }
  return found;
}

}  // namespace ConfinedXml
