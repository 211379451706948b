/*
 * Checks how XML text becomes a std::string and who releases the libxml2 buffer, by counting calls
 * to a replaced free function. Tests that count must call countFrees before libxml2 allocates the
 * strings they measure.
 */
#include "corpus/xml_content.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int frees = 0;
void countingFree(void* block) {
  // Freeing null is legal and releases nothing, so it is left out of the count.
  if (block) ++frees;
  std::free(block);
}

// Counts libxml2's releases; each test runs in its own process.
void countFrees() {
  // libxml2 takes the hooks in the order free, malloc, realloc, strdup. They must belong together,
  // as countingFree passes blocks on to std::free.
  xmlMemSetup(countingFree, std::malloc, std::realloc, strdup);
  frees = 0;
}

TEST(XmlContent, OwnedTextIsCopiedAndReleased) {
  countFrees();
  EXPECT_EQ(xmlContent(static_cast<xmlChar*>(nullptr)), "");
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(xmlContent(xmlStrdup(BAD_CAST "")), "");
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(xmlContent(xmlStrdup(BAD_CAST "明白 \"x\"")), "明白 \"x\"");
  EXPECT_EQ(frees, 2);
}

TEST(XmlContent, NodeContentOnlyForTheExactName) {
  const std::string text = "<r><gloss>clear</gloss><glossary>no</glossary><glos>no</glos><gloss/></r>";
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  // The document has no white space between elements, so children and next step straight from
  // gloss to glossary, glos and the empty gloss without text nodes between them.
  xmlNode* node = xmlDocGetRootElement(doc)->children;
  struct Case {
    xmlNode* node;
    const char* expected;
  };
  const Case cases[] = {{node, "clear"}, {node->next, ""}, {node->next->next, ""},
                        {node->next->next->next, ""}, {nullptr, ""}};
  for (const auto& c : cases) EXPECT_EQ(xmlContent(c.node, "gloss"), c.expected);
  EXPECT_EQ(xmlContent(node->next, "glossary"), "no");
  xmlFreeDoc(doc);
}

TEST(XmlContent, CopyKeepsTheLibrarysString) {
  countFrees();
  xmlChar* kept = xmlStrdup(BAD_CAST "eng");
  EXPECT_EQ(xmlContentCopy(kept), "eng");
  EXPECT_EQ(xmlContentCopy(nullptr), "");
  EXPECT_EQ(frees, 0);
  xmlFree(kept);
}

TEST(XmlError, CarriesItsMessage) {
  EXPECT_STREQ(XMLerror("").what(), "");
  try {
    throw XMLerror("Failed to parse XML stream");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Failed to parse XML stream");
  }
}

}  // namespace
