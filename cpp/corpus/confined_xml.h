// The one way the library reads outside XML: parsers and text readers that
// open nothing but the document, fetch nothing, substitute no entity and
// report nowhere, whatever a host set in libxml2's process-wide defaults, and
// a bounded expansion of the document's own simple entities.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ConfinedXml {

// A whole document read into memory is refused above this size.
inline constexpr std::uint64_t kMaxDocumentBytes = 256ull << 20;
// One value (an element's text, an attribute) never grows past libxml2's own
// text limit through entity references.
inline constexpr std::uint64_t kMaxValueBytes = 10'000'000;

struct FreeDocument {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// The options a confined parse keeps of those asked for: entity substitution,
// DTD loading, attribute defaulting, validation, XInclude and XML_PARSE_HUGE
// are dropped and XML_PARSE_NONET is added.
int confinedOptions(int options);

// Parses text held in memory; null when it is not well formed or breaks the
// entity rule (see EntityBudget).
Document parseMemory(const std::string& text, int options);

// Reads a file as one document (encoding UTF-8); null when the file is larger
// than kMaxDocumentBytes, cannot be read, is not well formed or breaks the
// entity rule over the parsed tree.
Document readFile(const std::string& path, int options);

// Whether every entity reference of the tree (content and attributes) is one
// that EntityBudget expands, within a budget of documentBytes.
bool entitiesWithinBounds(xmlDoc* doc, std::uint64_t documentBytes);

// The entity rule: only internal general entities whose text holds no markup
// and no reference are expanded, and the texts substituted in one document
// add up to no more than the document's own size.
class EntityBudget {
 public:
  explicit EntityBudget(std::uint64_t documentBytes) : left_(documentBytes) {}

  // The text of a node list of text and references (an attribute's value);
  // none when a reference is refused or the value passes kMaxValueBytes.
  std::optional<std::string> text(xmlDoc* doc, const xmlNode* first);

  // The replacement text of the entity named `name` declared in doc, charged
  // to the budget; none when it is undeclared, external, nested, holds markup
  // or the budget is spent.
  std::optional<std::string_view> expand(xmlDoc* doc, const xmlChar* name);

 private:
  std::uint64_t left_;
};

// A streaming text reader over one file. Entity references are reported as
// nodes of type 5 with their name; expand() gives their text by the rule.
class Reader {
 public:
  // Opens the file (encoding UTF-8); check ok() before reading.
  Reader(const std::string& path, int options);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ok() const { return reader_ != nullptr; }
  xmlTextReader* get() const { return reader_; }
  // The text of the entity reference named `name`, by the rule.
  std::optional<std::string_view> expand(const xmlChar* name);

  // The value of the current element's attribute by qualified name (such as
  // "xml:lang"): "" when absent, none when a reference in it is refused.
  std::optional<std::string> attribute(std::string_view qualifiedName);
  // Every attribute of the current element as (local name, value), in
  // document order; none when a reference in a value is refused.
  std::optional<std::vector<std::pair<std::string, std::string>>> attributes();

 private:
  xmlTextReader* reader_ = nullptr;
  xmlDoc* dtdOwner_ = nullptr;  // taken from the reader once, freed after it
  EntityBudget budget_;
};

}  // namespace ConfinedXml
