/*
 * Checks that XML is read with its simple internal entities usable while documents that reach
 * outside or expand too far are refused. readAll flattens what the streaming reader yields into a
 * list of strings, so one comparison covers order, text and refusal. The whole-document functions
 * readFile and parseMemory are held to the same rule, with null as their refusal.
 */
#include "corpus/confined_xml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/hostile_xml.h"
#include "support/temp_dir.h"

namespace {

// XML_PARSE_NOENT is left out, so libxml2 reports references as nodes of their own instead of
// replacing them with their text.
constexpr int kReaderOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT;

// What a confined reader gives for a file: "t:" text and "e:" expanded
// references, or "refused" when the read fails or a reference is refused.
std::vector<std::string> readAll(const std::string& path) {
  ConfinedXml::Reader reader(path, kReaderOptions);
  if (!reader.ok()) return {"refused"};
  std::vector<std::string> seen;
  int status;
  // The read gives 1 for a node, 0 at the end and a negative value on an error. After an error the
  // pieces already gathered are dropped, so the result is "refused" alone.
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_TEXT) {
      seen.push_back("t:" + std::string(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()))));
    } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      const auto text = reader.expand(xmlTextReaderConstName(reader.get()));
      if (!text) return {"refused"};
      seen.push_back("e:" + std::string(*text));
    }
  }
  if (status < 0) return {"refused"};
  return seen;
}

const char* kDtd =
    "<!DOCTYPE r [<!ENTITY n \"noun (common) (futsuumeishi)\"><!ENTITY uk \"word usually written "
    "using kana alone\"><!ENTITY vt \"transitive verb\">]>";

// A declared entity splits the text around it, so "x &uk; y" gives three pieces. The predefined
// &amp; does not, and "a & b" arrives as one.
TEST(ConfinedXmlReader, ReportsReferencesAndExpandsSimpleEntities) {
  velra_test::TempDir dir;
  const std::string path = dir.file("doc.xml");
  velra_test::writeFile(path, std::string(kDtd) + "<r><p>&n;</p><m>x &uk; y</m><p>&n;&vt;</p><g>a &amp; b</g></r>");
  const std::vector<std::string> expected = {
      "e:noun (common) (futsuumeishi)", "t:x ", "e:word usually written using kana alone", "t: y",
      "e:noun (common) (futsuumeishi)", "e:transitive verb", "t:a & b"};
  EXPECT_EQ(readAll(path), expected);
}

TEST(ConfinedXmlReader, EntityBudgetIsTheDocumentsSize) {
  velra_test::TempDir dir;
  const std::string path = dir.file("doc.xml");
  // A 100-byte entity in a file of about 1,300 bytes: 40 uses pass its size, 10 do not.
  const std::string padding = "<pad>" + std::string(1100, 'p') + "</pad>";
  // Forty uses would expand to 4,000 bytes and ten to 1,000, while the padding keeps the file
  // itself between the two.
  const auto document = [&](int uses) {
    std::string refs;
    for (int i = 0; i < uses; ++i) refs += "&e;";
    return "<!DOCTYPE r [<!ENTITY e \"" + std::string(100, 'e') + "\">]><r>" + padding + refs + "</r>";
  };
  velra_test::writeFile(path, document(40));
  EXPECT_EQ(readAll(path), std::vector<std::string>{"refused"});
  velra_test::writeFile(path, document(10));
  // One piece for the padding text and ten for the references.
  EXPECT_EQ(readAll(path).size(), 11u);
}

void expectHostileRefused(bool flipDefaults) {
  velra_test::HostileHarness harness;
  if (flipDefaults) velra_test::flipHostParserDefaults();
  velra_test::TempDir dir;
  const std::string path = dir.file("hostile.xml");
  for (const auto& c : harness.documents("r", [](const std::string& ref) { return "<p>" + ref + "</p>"; })) {
    SCOPED_TRACE(c.name);
    velra_test::writeFile(path, c.text);
    // All three ways in must refuse the document, and do so without libxml2 printing to stderr.
    const std::string errors = velra_test::stderrOf([&] {
      EXPECT_EQ(readAll(path), std::vector<std::string>{"refused"});
      EXPECT_EQ(ConfinedXml::readFile(path, kReaderOptions), nullptr);
      EXPECT_EQ(ConfinedXml::parseMemory(c.text, kReaderOptions), nullptr);
    });
    EXPECT_EQ(errors, "");
  }
  EXPECT_TRUE(harness.untouched());
}

TEST(ConfinedXml, HostileDocumentsAreRefusedWithoutOpeningAnything) { expectHostileRefused(false); }
TEST(ConfinedXml, HostileDocumentsIgnoreTheHostsParserDefaults) { expectHostileRefused(true); }

TEST(ConfinedXmlDocument, KeepsReferencesWithinTheRule) {
  const std::string text = std::string(kDtd) + "<r><p>&n;</p><m a=\"&vt;\">x &uk; y</m></r>";
  const ConfinedXml::Document doc = ConfinedXml::parseMemory(text, kReaderOptions);
  ASSERT_NE(doc, nullptr);
  // The content covers text and expanded references but not attributes, so "transitive verb" is
  // absent from the expected string. libxml2 allocates the result, which the caller frees with
  // xmlFree.
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc.get()));
  EXPECT_STREQ(reinterpret_cast<char*>(content),
               "noun (common) (futsuumeishi)x word usually written using kana alone y");
  xmlFree(content);
}

TEST(ConfinedXmlDocument, RefusesFilesAboveTheSizeBound) {
  velra_test::TempDir dir;
  const std::string path = dir.file("big.xml");
  velra_test::writeFile(path, "<r/>");
  // Shows that the file is accepted while small, before it is grown to one byte over the bound.
  ASSERT_NE(ConfinedXml::readFile(path, kReaderOptions), nullptr);
  std::filesystem::resize_file(path, ConfinedXml::kMaxDocumentBytes + 1);  // sparse
  EXPECT_EQ(ConfinedXml::readFile(path, kReaderOptions), nullptr);
  EXPECT_EQ(ConfinedXml::readFile(dir.file("missing.xml"), kReaderOptions), nullptr);
}

TEST(ConfinedXml, OptionsLoseWhatLoadsOrExpands) {
  EXPECT_EQ(ConfinedXml::confinedOptions(0x9090A), kReaderOptions);
  // Neither flag survives, and XML_PARSE_NONET is added though it was not asked for.
  EXPECT_EQ(ConfinedXml::confinedOptions(XML_PARSE_HUGE | XML_PARSE_DTDVALID), XML_PARSE_NONET);
}

}  // namespace
