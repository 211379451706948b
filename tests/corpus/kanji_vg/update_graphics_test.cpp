/*
 * Tests two readers that each take the text of one KanjiVG SVG and return its strokes. One gives
 * path data and type sorted by stroke number; the other gives each stroke's id with the numbers of
 * the groups around it, in document order. Small inline documents pin down the rules for ids,
 * types and names, and the sample files and the release archive check the readers against real
 * data. Malformed and hostile texts must give an empty result from both, without output, file
 * access or network contact.
 */
#include "corpus/kanji_vg/update_graphics.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/data_file.h"
#include "support/hostile_xml.h"
#include "support/kanjivg_sample.h"
#include "support/temp_dir.h"

using DictManagement::KanjiVgStrokeGroup;
using DictManagement::KanjiVgStrokePath;
using DictManagement::strokeGroupsFromKanjiVgSvg;
using DictManagement::strokePathsFromKanjiVgSvg;

namespace {

// The root declares the kvg prefix, so kvg: attributes in the body belong to a namespace. Tests
// that need them undeclared, or another prefix for the SVG elements, write their own root.
std::string svg(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:kvg=\"http://kanjivg.tagaini.net\">" +
         body + "</svg>";
}

std::vector<std::string> dsOf(const std::vector<KanjiVgStrokePath>& paths) {
  std::vector<std::string> ds;
  for (const auto& p : paths) ds.push_back(p.d);
  return ds;
}

// Each stroke becomes one text, such as "04f11-s3 ,0,2," for a stroke in group 2 of the outermost
// group 0. The list of groups has a comma at both ends.
std::vector<std::string> idsOf(const std::vector<KanjiVgStrokeGroup>& groups) {
  std::vector<std::string> ids;
  for (const auto& g : groups) ids.push_back(g.strokeId + " " + g.groups);
  return ids;
}

// Every real sample: the paths reader gives each path's d and kvg:type in
// stroke order, which is the files' own document order.
TEST(StrokePathsFromKanjiVgSvg, RealSamplesGiveEveryStrokeInOrder) {
  const auto files = velra_test::kanjiVgSampleFiles();
  // Without a fixed count, an empty or partly copied sample folder would pass the loop below
  // unnoticed.
  ASSERT_EQ(files.size(), 14u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto expected = velra_test::readKanjiVgStrokes(file);
    const auto paths = strokePathsFromKanjiVgSvg(velra_test::readFile(file));
    // Both checks have to stop the test: the loop uses one index for both lists, and an empty
    // result would otherwise pass without comparing anything.
    ASSERT_EQ(paths.size(), expected.paths.size());
    ASSERT_FALSE(paths.empty());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(paths[i].d, expected.paths[i]);
      EXPECT_EQ(paths[i].type, expected.types[i]);
    }
  }
}

TEST(StrokePathsFromKanjiVgSvg, OrdersByStrokeNumberAndSkipsIdsWithoutOne) {
  const auto paths = strokePathsFromKanjiVgSvg(svg(
      "<g id=\"kvg:04e00\">"
      "<path id=\"kvg:04e00-s10\" d=\"ten\"/>"
      "<path id=\"kvg:04e00-s2\" d=\"two\"/>"
      "<path id=\"kvg:04e00-s1a\" d=\"letter\"/>"
      "<path id=\"kvg:04e00-s0\" d=\"zero\"/>"
      "<path id=\"kvg:04e00-s\" d=\"none\"/>"
      "<path id=\"04e00-s3\" d=\"no prefix\"/>"
      "<path id=\"kvg:04e00-s99999999999999999999999\" d=\"too big\"/>"
      "<path id=\"kvg:04e00-s1\" d=\"one\"/>"
      "<path id=\"kvg:04e00-s2\" d=\"two again\"/>"
      "</g>"));
  // Sorting is by number, so s10 comes after s2 although it is first in the text, and the two
  // paths numbered 2 keep their document order. Left out are the ids with a letter after the
  // number, with number 0, with no number, without the kvg: prefix, and with a number too big to
  // hold.
  EXPECT_EQ(dsOf(paths), (std::vector<std::string>{"one", "two", "two again", "ten"}));
}

TEST(StrokePathsFromKanjiVgSvg, TypeFallsBackToKvgTypeThenEmpty) {
  // Without a namespace declaration "kvg:type" is an attribute of that
  // plain name; with one, the plain lookup "type" finds it.
  const auto undeclared = strokePathsFromKanjiVgSvg(
      "<svg><path id=\"kvg:04e00-s1\" type=\"\" kvg:type=\"㇐\" d=\"a\"/>"
      "<path id=\"kvg:04e00-s2\" type=\"㇑\" kvg:type=\"㇐\" d=\"b\"/>"
      "<path id=\"kvg:04e00-s3\"/></svg>");
  ASSERT_EQ(undeclared.size(), 3u);
  // An empty type counts as missing, so kvg:type is used here. In the second path a non-empty type
  // wins over kvg:type. The third has neither attribute nor any path data, and is still returned,
  // with empty texts.
  EXPECT_EQ(undeclared[0].type, "㇐");
  EXPECT_EQ(undeclared[1].type, "㇑");
  EXPECT_EQ(undeclared[2].type, "");
  EXPECT_EQ(undeclared[2].d, "");
  const auto declared = strokePathsFromKanjiVgSvg(svg("<path id=\"kvg:04e00-s1\" kvg:type=\"㇒\" d=\"a\"/>"));
  ASSERT_EQ(declared.size(), 1u);
  EXPECT_EQ(declared[0].type, "㇒");
}

TEST(StrokePathsFromKanjiVgSvg, NamesAreLocalAndCaseSensitive) {
  const auto paths = strokePathsFromKanjiVgSvg(
      "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:g id=\"kvg:04e00\">"
      "<s:path id=\"kvg:04e00-s1\" d=\"prefixed\"/>"
      "<Path id=\"kvg:04e00-s2\" d=\"capital\"/>"
      "<path id=\"kvg:04e00-s3\" d=\"outer\"><path id=\"kvg:04e00-s4\" d=\"inner\"/></path>"
      "</s:g></s:svg>");
  // The prefix s: makes no difference, as elements are matched by their local name. Path with a
  // capital letter is another name, and a path inside a path is not visited, so "inner" is
  // missing.
  EXPECT_EQ(dsOf(paths), (std::vector<std::string>{"prefixed", "outer"}));
}

TEST(StrokeGroupsFromKanjiVgSvg, RealSampleListsEnclosingGroups) {
  const auto groups = strokeGroupsFromKanjiVgSvg(
      velra_test::readFile(velra_test::fixturePath("kanjivg/sample/04f11.svg")));
  // The outermost group counts as 0 and stands first in every list. Strokes 1 and 2 belong to the
  // left part and 3 to 6 to the right one.
  EXPECT_EQ(idsOf(groups), (std::vector<std::string>{
                               "04f11-s1 ,0,1,", "04f11-s2 ,0,1,", "04f11-s3 ,0,2,",
                               "04f11-s4 ,0,2,", "04f11-s5 ,0,2,", "04f11-s6 ,0,2,"}));
  // 語: stroke 8 lies in 吾 (3), 五 (4) and 二 (5).
  const auto go = strokeGroupsFromKanjiVgSvg(
      velra_test::readFile(velra_test::fixturePath("kanjivg/sample/08a9e.svg")));
  ASSERT_EQ(go.size(), 14u);
  EXPECT_EQ(go[7].strokeId, "08a9e-s8");
  EXPECT_EQ(go[7].groups, ",0,3,4,5,");
}

TEST(StrokeGroupsFromKanjiVgSvg, NumbersGroupsByTheirIds) {
  const auto groups = strokeGroupsFromKanjiVgSvg(svg(
      "<path id=\"kvg:04e00-s9\"/>"  // inside no numbered group
      "<g id=\"kvg:StrokePaths_04e00\"><g id=\"kvg:04e00\">"
      "<g id=\"kvg:04e00-g1\"><path id=\"kvg:04e00-s1\"/><path id=\"kvg:04e00-s1a\"/></g>"
      "<g id=\"kvg:04e00-g05\"><path id=\"kvg:04e00-s0\"/></g>"
      "<g id=\"kvg:04e00-g3x\"><path id=\"kvg:04e00-s\"/></g>"
      "<g id=\"kvg:04e00-g2_a\"><g id=\"kvg:04e00-g\"><path id=\"kvg:04e00-s4\"/></g></g>"
      "<g id=\"kvg:04e00-g7\"><path id=\"other-s5\"/><path id=\"kvg:04e00-x6\"/></g>"
      "</g></g>"));
  // The wrapper with the StrokePaths_ id adds no number, g05 is read as 5, and g3x adds nothing,
  // which leaves the stroke in it with 0 alone. Of the nested g2_a and g just one adds a number,
  // another 0. This reader keeps strokes the paths reader skips, such as s1a, s0 and a bare s, but
  // drops ids without the kvg: prefix or with no -s, and a path outside any numbered group.
  EXPECT_EQ(idsOf(groups), (std::vector<std::string>{"04e00-s1 ,0,1,", "04e00-s1a ,0,1,",
                                                     "04e00-s0 ,0,5,", "04e00-s ,0,",
                                                     "04e00-s4 ,0,0,"}));
}

// Text that is not a well-formed document gives nothing from either reader.
TEST(KanjiVgSvgReaders, MalformedOrEmptyTextGivesNothing) {
  // The unclosed and the mismatched document hold a complete stroke before their error. An empty
  // result for them means that strokes found ahead of an error are not handed out.
  const std::string cases[] = {
      "",
      "not xml at all",
      "<svg><path id=\"kvg:04e00-s1\" d=\"a\"/>",       // unclosed root
      "<svg><g id=\"kvg:04e00\"><path id=\"kvg:04e00-s1\" d=\"a\"/></svg>",  // mismatched
      std::string("<svg>\0<path id=\"kvg:04e00-s1\"/></svg>", 36),
      "\xff\xfe<svg/>",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(strokePathsFromKanjiVgSvg(text).empty());
    EXPECT_TRUE(strokeGroupsFromKanjiVgSvg(text).empty());
  }
}

// Every single-kanji file KanjiVG publishes: each of its <path> elements is
// a numbered stroke that both readers find, with its path data.
TEST(KanjiVgSvgReadersRealData, EveryFileOfTheReleaseArchiveGivesEveryStroke) {
  VELRA_REQUIRE_DATA_FILE(zip, "kanjivg/kanjivg-all.zip");
  // The owner frees the archive also when an ASSERT leaves the test early.
  const std::unique_ptr<archive, int (*)(archive*)> owner(archive_read_new(), archive_read_free);
  archive* reader = owner.get();
  archive_read_support_format_zip(reader);
  ASSERT_EQ(archive_read_open_filename(reader, zip.c_str(), 1 << 16), ARCHIVE_OK);
  archive_entry* entry = nullptr;
  std::size_t files = 0;
  // The loop ends at the end of the archive but also at a read error, and the number of files
  // checked at the end tells the two apart.
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry);
    if (!name.ends_with(".svg")) continue;
    SCOPED_TRACE(name);
    std::string text(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    // The buffer has the size the entry declares, so a shorter read would leave zero bytes at the
    // end of the text and is refused.
    ASSERT_EQ(archive_read_data(reader, text.data(), text.size()), static_cast<la_ssize_t>(text.size()));
    std::size_t expected = 0;
    // Strokes are counted by a plain text search, independent of any XML parser. The space after
    // the name keeps out longer element names that begin the same way.
    for (auto at = text.find("<path "); at != std::string::npos; at = text.find("<path ", at + 1)) ++expected;
    const auto paths = strokePathsFromKanjiVgSvg(text);
    ASSERT_EQ(paths.size(), expected);
    ASSERT_GT(expected, 0u);
    for (const auto& p : paths) ASSERT_FALSE(p.d.empty());
    ASSERT_EQ(strokeGroupsFromKanjiVgSvg(text).size(), expected);
    ++files;
  }
  EXPECT_EQ(files, 11662u);
}

// --- Hostile documents: nothing is opened, fetched or expanded. ---

// The SVG-only cases beside the shared ones: entities in an attribute, and
// nesting deeper than any walk goes.
std::vector<velra_test::HostileDocument> svgOnlyDocuments() {
  // Each entity repeats the one before: w is 10 times v, x is 100, y 1000, z 10000 and zz 100000,
  // and zzz with its eight references is 800000 times v. One reference to zzz in an attribute
  // would therefore expand to tens of millions of characters.
  const std::string laughs =
      "<!ENTITY v \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\">"
      "<!ENTITY w \"&v;&v;&v;&v;&v;&v;&v;&v;&v;&v;\"><!ENTITY x \"&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;\">"
      "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\"><!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">"
      "<!ENTITY zz \"&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;\"><!ENTITY zzz \"&zz;&zz;&zz;&zz;&zz;&zz;&zz;&zz;\">";
  std::string deep;
  // Opening and closing tags balance and a valid stroke sits in the middle, so depth is the one
  // thing for which the readers can refuse this document.
  for (int i = 0; i < 100000; ++i) deep += "<g id=\"kvg:04e00\">";
  deep += "<path id=\"kvg:04e00-s1\" d=\"deep\"/>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  return {
      {"billion laughs in an attribute",
       "<!DOCTYPE svg [" + laughs + "]><svg><g id=\"kvg:04e00\"><path id=\"kvg:04e00-s1&zzz;\" d=\"&zzz;\"/></g></svg>"},
      {"deep nesting", "<svg>" + deep + "</svg>"},
  };
}

void expectNothingLeaks(bool hostDefaultsLoadEverything) {
  // The planted markup is a numbered group with a complete stroke in it. If a reader loaded it
  // from outside the document, its result would not be empty and the checks below would fail.
  const velra_test::HostileHarness harness(
      "<g id=\"kvg:04e00-g1\"><path id=\"kvg:04e00-s1\" d=\"LEAK\"/></g>",
      "<!ENTITY leaked \"<g id='kvg:04e00-g1'><path id='kvg:04e00-s1' d='LEAK'/></g>\">"
      "<!ATTLIST g id CDATA 'kvg:04e00-g2'>");
  // A host may flip libxml2's process-wide defaults; the readers must not follow them.
  if (hostDefaultsLoadEverything) velra_test::flipHostParserDefaults();
  // The reference is placed inside a numbered group, where the groups reader would also report a
  // stroke that came out of it.
  auto documents = harness.documents(
      "svg", [](const std::string& ref) { return "<g id=\"kvg:04e00\">" + ref + "</g>"; });
  for (auto& extra : svgOnlyDocuments()) documents.push_back(std::move(extra));
  for (const auto& c : documents) {
    SCOPED_TRACE(c.name);
    // Both readers run with stderr captured, because libxml2 by default prints its parse errors
    // there. These documents must be refused silently.
    const std::string errors = velra_test::stderrOf([&] {
      EXPECT_TRUE(strokePathsFromKanjiVgSvg(c.text).empty());
      EXPECT_TRUE(strokeGroupsFromKanjiVgSvg(c.text).empty());
    });
    EXPECT_EQ(errors, "");
  }
  // This is checked once after all documents, so a failure here does not tell which of them caused
  // the access.
  EXPECT_TRUE(harness.untouched());
}

TEST(KanjiVgSvgReaders, HostileDocumentsOpenFetchAndExpandNothing) { expectNothingLeaks(false); }

TEST(KanjiVgSvgReaders, HostileDocumentsIgnoreTheHostsParserDefaults) { expectNothingLeaks(true); }

// The real files carry an internal DTD subset and a public DTD address; the
// readers still answer from the document alone.
TEST(KanjiVgSvgReaders, RealDoctypeFetchesNothing) {
  const velra_test::SilentListener net;
  std::string text = velra_test::readFile(velra_test::fixturePath("kanjivg/sample/065e5.svg"));
  const std::string published = "http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd";
  // The public address is swapped for a listener of the test, which would notice a request for the
  // DTD. If the sample no longer held the address, replace would throw, so the test cannot pass
  // without the swap.
  text.replace(text.find(published), published.size(), net.url("svg10.dtd"));
  EXPECT_EQ(strokePathsFromKanjiVgSvg(text).size(), 4u);
  EXPECT_EQ(strokeGroupsFromKanjiVgSvg(text).size(), 4u);
  // The answer counts only after both readers have run, and their four strokes each show that the
  // document was really parsed.
  EXPECT_FALSE(net.contacted());
}

}  // namespace
