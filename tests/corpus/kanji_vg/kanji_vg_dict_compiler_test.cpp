// Both KanjiVG compilers, the streaming one and the whole-document one, on
// the same fixtures: their rows differ where they are meant to.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/dict_update.h"
#include "dicts/dict_mgmt.h"
#include "dicts/kanji_vg_dict_compiler_dom.h"
#include "dicts/kanji_vg_dict_compiler_v2.h"
#include "encoding/base64.h"
#include "settings/paths.h"
#include "support/archive_maker.h"
#include "support/compiled_rows.h"
#include "support/compiler_env.h"
#include "support/data_file.h"
#include "support/hostile_xml.h"
#include "support/local_http_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::Rows;
const auto rows = velra_test::queryRows;
const auto count = velra_test::countRows;

// Tests of a failing compile loop over these three names and expect 0 rows in each, so a rollback
// that misses one table is noticed.
const char* kTables[] = {"KanjiVG", "KanjiVG_group", "KanjiVG_stroke"};

std::string sample(const std::string& code) {
  return velra_test::readFile(velra_test::fixturePath("kanjivg/sample/" + code + ".svg"));
}

// The three kanji carry the odd cases: an attribute with an unexpected name (kvg:foo), a path
// whose id has no kvg: prefix (abcd), an empty kvg:part, and group ids whose number ends in a
// letter (g1x) or is a letter (gx). The last group and its path stand outside any kanji element,
// and the expected rows of both compilers leave them out.
const char* kFixture =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kanjivg xmlns:kvg='http://kanjivg.tagaini.net'>\n"
    "<kanji id=\"kvg:kanji_04e00\"><g id=\"kvg:04e00\" kvg:element=\"一\" kvg:radical=\"general\">"
    "<path id=\"kvg:04e00-s1\" kvg:type=\"㇐\" d=\"M11,54.25c3.19,0.62\"/></g></kanji>\n"
    "<kanji id=\"kvg:kanji_04f11\"><g id=\"kvg:04f11\" kvg:element=\"休\">"
    "<g id=\"kvg:04f11-g1\" kvg:element=\"亻\" kvg:variant=\"true\" kvg:original=\"人\" kvg:position=\"left\" "
    "kvg:radical=\"general\" kvg:foo=\"bar\"><path id=\"kvg:04f11-s1\" kvg:type=\"㇒\" d=\"M1\"/></g>"
    "<g id=\"kvg:04f11-g2\" kvg:element=\"木\" kvg:part=\"\" kvg:position=\"right\">"
    "<path id=\"abcd\" d=\"M3\"/><path id=\"kvg:04f11-s2\" kvg:type=\"㇐\" d=\"M4\"/></g></g></kanji>\n"
    "<kanji id=\"kvg:kanji_053e3\"><g id=\"kvg:053e3\" kvg:element=\"口\">"
    "<g id=\"kvg:053e3-g1x\" kvg:element=\"a\"/><g id=\"kvg:053e3-gx\" kvg:element=\"b\"/></g></kanji>\n"
    "<g id=\"kvg:09999-g1\" kvg:element=\"outside\"><path id=\"kvg:09999-s1\" d=\"M9\"/></g>\n"
    "</kanjivg>\n";

// The archive also holds 06728, which the XML does not mention, so the three KanjiVG rows the
// tests expect show that rows follow the XML's kanji and not the archive's entries.
std::vector<std::pair<std::string, std::string>> fixtureZip() {
  return {{"kanji/04e00.svg", sample("04e00")}, {"kanji/04f11.svg", sample("04f11")},
          {"kanji/053e3.svg", sample("053e3")}, {"kanji/06728.svg", sample("06728")}};
}

// The archive and the XML served on 127.0.0.1, named by the settings.
struct Served : velra_test::ServedSources {
  // The zip is written into the served folder before its URL goes into the settings. The archive's
  // URL comes first and the XML's second, an order the tests that call setDictionary themselves
  // keep as well.
  Served(const std::string& xml, const std::vector<std::pair<std::string, std::string>>& zip) {
    velra_test::makeZip(site.file("kanjivg.zip"), zip);
    env.setDictionary("KANJI_VG", {server.url("kanjivg.zip"), gzip("kanjivg.xml.gz", xml)}, true, 0);
  }
};

// One compiler of either kind behind one interface for the table tests.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<BaseDictCompiler>()> make;
};
// The order matters, because tests tell the compilers apart by address: a kind whose address is
// &kKinds[0] is the streaming one. Loops must therefore take each Kind by reference, since a copy
// would have another address and fall into the wrong branch. Both entries return the base class
// pointer, so a test can drive either with the same calls.
const Kind kKinds[] = {
    {"streaming", [] { return std::unique_ptr<BaseDictCompiler>(KanjiVgDictCompilerV2::Create("")); }},
    {"whole document", [] { return std::unique_ptr<BaseDictCompiler>(KanjiVgDictCompilerPtr("")); }},
};

// Sorting by ID gives the rows in the order they were inserted, which lets a plain comparison of
// the lists check the order as well as the contents.
const char* kGroups =
    "SELECT groupID, groupNUM, element, variant, original, position, radical, part FROM KanjiVG_group ORDER BY ID";
const char* kStrokes = "SELECT strokeID, type, d FROM KanjiVG_stroke ORDER BY ID";

// The compilers differ in three ways here. Streaming stores the outermost group of each kanji as
// number 0 and the whole-document one leaves it out, giving 7 group rows against 4. Streaming
// drops the path abcd, while the other stores it with an empty strokeID. The empty kvg:part
// becomes NULL in the first and an empty text in the second.
TEST(KanjiVgCompilers, FixtureRowsOfBothCompilers) {
  struct Case {
    // This has to be a reference into kKinds, because the log checks at the end of the loop
    // compare its address with &kKinds[1].
    const Kind& kind;
    Rows groups;
    Rows strokes;
  };
  const Case cases[] = {
      {kKinds[0],
       {{"04e00", "0", "一", "NULL", "NULL", "NULL", "general", "NULL"},
        {"04f11", "0", "休", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"04f11", "1", "亻", "true", "人", "left", "general", "NULL"},
        {"04f11", "2", "木", "NULL", "NULL", "right", "NULL", "NULL"},
        // The UPDATE reaches every row of a groupID and number: -gx is 0 too.
        {"053e3", "0", "b", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"053e3", "1", "a", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"053e3", "0", "b", "NULL", "NULL", "NULL", "NULL", "NULL"}},
       {{"04e00-s1", "㇐", "M11,54.25c3.19,0.62"}, {"04f11-s1", "㇒", "M1"}, {"04f11-s2", "㇐", "M4"}}},
      {kKinds[1],
       {{"04f11", "1", "亻", "true", "人", "left", "general", "NULL"},
        {"04f11", "2", "木", "NULL", "NULL", "right", "NULL", ""},
        {"053e3", "1", "a", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"053e3", "0", "b", "NULL", "NULL", "NULL", "NULL", "NULL"}},
       {{"04e00-s1", "㇐", "M11,54.25c3.19,0.62"}, {"04f11-s1", "㇒", "M1"}, {"", "NULL", "M3"},
        {"04f11-s2", "㇐", "M4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind.name);
    Served served(kFixture, fixtureZip());
    tinylog::Capture capture;
    auto compiler = c.kind.make();
    ASSERT_EQ(compiler->compile(true), Compiled);
    const std::string& db = compiler->dbPath;
    EXPECT_EQ(rows(db, kGroups), c.groups);
    EXPECT_EQ(rows(db, kStrokes), c.strokes);
    const Rows svgs = rows(db, "SELECT KVG, SVG FROM KanjiVG ORDER BY ID");
    ASSERT_EQ(svgs.size(), 3u);
    // The SVG column is compared with the Base64 text of the sample's bytes, looked up by the code
    // in the same row, so a swapped pair of kanji would fail.
    for (const auto& row : svgs) EXPECT_EQ(row[1], base64Encode(sample(row[0]).data(), sample(row[0]).size())) << row[0];
    // These lines are expected of the whole-document compiler. The id 053e3-gx has no digits after
    // the g, so the conversion fails and the row is stored with number 0, as the expected groups
    // show. The count of 3 covers the kanji elements and leaves out the group beside them.
    if (&c.kind == &kKinds[1]) {
      EXPECT_TRUE(capture.contains("Failed to convert the number 053e3-gx [x]\n"));
      EXPECT_TRUE(capture.contains("Found namespace: http://kanjivg.tagaini.net\n"));
      EXPECT_TRUE(capture.contains("Total nodes: 3\n"));
    }
  }
}

TEST(KanjiVgCompilers, RootWithoutTheNamespace) {
  std::string xml = kFixture;
  // 39 is the length of the whole declaration with its leading space: 1 for the space, 11 for the
  // name with its equals sign and opening quote, 26 for the address and 1 for the closing quote.
  // The kvg: prefixes stay on the attributes, now bound to no namespace. Should the fixture's text
  // change so that find fails, replace throws and the test stops.
  xml.replace(xml.find(" xmlns:kvg='http://kanjivg.tagaini.net'"), 39, "");
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Served served(xml, fixtureZip());
    auto compiler = kind.make();
    // Element names and the plain id and d attributes need no namespace, so streaming still stores
    // its 7 groups. The attributes with the kvg: prefix are no longer recognised, which leaves
    // element and type NULL in every row.
    if (&kind == &kKinds[0]) {
      ASSERT_EQ(compiler->compile(true), Compiled);
      EXPECT_EQ(count(compiler->dbPath, "KanjiVG_group"), 7);
      EXPECT_EQ(rows(compiler->dbPath, "SELECT COUNT(*) FROM KanjiVG_group WHERE element IS NOT NULL"), (Rows{{"0"}}));
      EXPECT_EQ(rows(compiler->dbPath, "SELECT COUNT(*) FROM KanjiVG_stroke WHERE type IS NOT NULL"), (Rows{{"0"}}));
    } else {
      // The whole-document walk stores nothing without the namespace: no row, so no merge.
      EXPECT_EQ(compiler->compile(true), ParseFailed);
      for (const char* table : kTables) EXPECT_EQ(count(compiler->dbPath, table), 0) << table;
    }
  }
}

// A root without kanji used to compile with status 0 and merge empty tables
// over the installed KanjiVG.
TEST(KanjiVgCompilers, RootWithoutKanjiKeepsTheInstalledDictionary) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Served served(kFixture, fixtureZip());
    const std::string main = Settings::getMainDatabasePath();
    {
      // The first compiler lives in its own block, so it is destroyed before the second one is
      // made and the two runs share nothing but the settings and the installed database.
      auto first = kind.make();
      ASSERT_EQ(DictManagement::updateDictionaryDetailed(*first, true), Compiled);
    }
    // The counts are taken after the first update and compared with those after the second, table
    // by table in the order of kTables. The check for 3 kanji makes sure there was something
    // installed that could be lost.
    std::vector<std::int64_t> installed;
    for (const char* table : kTables) installed.push_back(count(main, table));
    EXPECT_EQ(installed[0], 3);
    // The file is replaced under the same name, so the URL already in the settings now serves a
    // well-formed root without kanji.
    served.gzip("kanjivg.xml.gz", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<kanjivg xmlns:kvg='http://kanjivg.tagaini.net'>\n</kanjivg>\n");
    tinylog::Capture capture;
    auto compiler = kind.make();
    EXPECT_EQ(DictManagement::updateDictionaryDetailed(*compiler, true), ParseFailed);
    EXPECT_TRUE(capture.contains("KANJI_VG compiled no rows; keeping the installed dictionary\n"));
    std::vector<std::int64_t> after;
    for (const char* table : kTables) after.push_back(count(main, table));
    EXPECT_EQ(after, installed);
  }
}

TEST(KanjiVgCompilers, KanjiMissingFromTheArchiveLeavesCompile) {
  auto zip = fixtureZip();
  // The XML lists 04e00 before 04f11, so the compiler meets one complete kanji before the missing
  // one. The zero counts at the end thus show that the rows of that first kanji are not kept
  // either.
  zip.erase(zip.begin() + 1);  // no kanji/04f11.svg
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Served served(kFixture, zip);
    tinylog::Capture capture;
    auto compiler = kind.make();
    // The missing entry is reported by an exception and not by a status, so a caller of compile
    // has to be ready for SQLerror. If compile returns normally, the line after it records the
    // failure.
    try {
      compiler->compile(true);
      ADD_FAILURE() << "no SQLerror";
    } catch (const SQLerror& error) {
      EXPECT_STREQ(error.what(), "Failed to open the file kanji/04f11.svg\n");
    }
    EXPECT_TRUE(capture.contains("Could not extract file kanji/04f11.svg\n"));
    for (const char* table : kTables) EXPECT_EQ(count(compiler->dbPath, table), 0) << table;
    // The tuner was restored: another connection writes the file.
    SQLite::Database other(compiler->dbPath, SQLite::OPEN_READWRITE);
    // The compiler is still alive here. If its connection still held a lock on the file, exec
    // would throw and fail the test.
    other.exec("INSERT INTO KanjiVG(KVG) VALUES ('x')");
  }
}

// A zip of `entries` blank-filled SVGs of `size` bytes each, deflated, for
// the kanji 04e00 onwards.
constexpr char kBlankZip[] = R"PY(
import sys, zipfile
path, entries, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(entries):
        z.writestr("kanji/%05x.svg" % (0x4e00 + i), b" " * size)
)PY";

// Each SVG used to be held up to 16 MiB, with no total: 32 blank entries
// of a 493 KB zip took 585 MB.
TEST(KanjiVgCompilers, AnArchiveOverItsBoundsFailsTheParseInBoundedMemory) {
  struct Case {
    const char* name;
    int entries;
    int size;
    const char* logged;
    long maxKiB;  // the child's peak resident memory
  };
  // The two archives reach different limits. In the first, each of the 32 entries unpacks to
  // 15728640 bytes, far over the 1048576 allowed for one. In the second, an entry of 1000000 bytes
  // stays below that limit, but 268 of them make 268000000 bytes and the 269th goes past
  // 268435456. The memory limits come to 100 MiB and 320 MiB, written in KiB.
  const Case cases[] = {
      {"one SVG over 1 MiB", 32, 15 << 20, "larger than 1048576 bytes\n", 100 << 10},
      {"all over 256 MiB", 400, 1'000'000, "larger than 268435456 bytes together\n", 320 << 10},
  };
  for (const auto& c : cases) {
    velra_test::TempDir made;
    const std::string zip = made.file("kanjivg.zip");
    // The archive is built once per case and copied for each compiler, so both read the same
    // bytes.
    ASSERT_EQ(velra_test::runProgram({"python3", "-c", kBlankZip, zip, std::to_string(c.entries), std::to_string(c.size)}),
              0);
    for (const auto& kind : kKinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
      std::string xml = "<kanjivg xmlns:kvg='http://kanjivg.tagaini.net'>";
      char code[16];
      // The codes count up from 0x4e00 in the same five-digit hexadecimal form as the script's
      // entry names, so every kanji in the XML has an SVG in the archive and a failure cannot come
      // from a missing one.
      for (int i = 0; i < c.entries; ++i) {
        std::snprintf(code, sizeof code, "%05x", 0x4e00 + i);
        xml += std::string("<kanji id=\"kvg:kanji_") + code + "\"><g id=\"kvg:" + code + "\"><path id=\"kvg:" + code +
               "-s1\" d=\"M1\"/></g></kanji>";
      }
      Served served(xml + "</kanjivg>", {});
      // Served has already written an empty archive under this name, hence the option to
      // overwrite.
      std::filesystem::copy_file(zip, served.site.file("kanjivg.zip"), std::filesystem::copy_options::overwrite_existing);
      tinylog::Capture capture;
      // Text still in the stdio buffers would be copied into the child by fork and could be
      // printed twice.
      std::fflush(nullptr);
      // Each compile runs in a process of its own, because peak resident memory is a high mark
      // that does not come down again: measured in the test process, an earlier case would hide
      // what a later one used.
      const pid_t pid = ::fork();
      if (pid == 0) {
        auto compiler = kind.make();
        // A failed expectation recorded in the child would be lost to the parent, so the result
        // travels in the exit code: 0 when the status, the log line and the empty table are all as
        // expected, otherwise 10 plus the status, which stays non-zero for a status of 0. Leaving
        // through _exit runs no destructors, so the child does not clean up what the parent's
        // objects still own.
        const CompileStatus status = compiler->compile(true);
        const bool logged = capture.contains(c.logged);
        const bool empty = count(compiler->dbPath, "KanjiVG") == 0;
        ::_exit(status == ParseFailed && logged && empty ? 0 : 10 + status);
      }
      int status = 0;
      rusage usage{};
      // wait4 returns the resource usage of this one child, where a sum over the process's
      // children would mix in the other runs.
      ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
      // The exit code has a meaning only after a normal exit. A child killed by a signal, for
      // instance for lack of memory, fails here.
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the status, when the status, the log or the tables differ";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory is no measure of the load
      EXPECT_LT(usage.ru_maxrss, c.maxKiB);
#endif
    }
  }
}

TEST(KanjiVgDictCompilerV2, CancelledAfterThe64thKanji) {
  std::string xml = "<kanjivg xmlns:kvg='http://kanjivg.tagaini.net'>";
  std::vector<std::pair<std::string, std::string>> zip;
  for (int i = 0; i < 128; ++i) {
    // The codes run from 04000 to 04127 in decimal digits. They keep the five characters of a real
    // code, and both the XML and the archive use them.
    const std::string code = "0" + std::to_string(4000 + i);
    xml += "<kanji id=\"kvg:kanji_" + code + "\"><g id=\"kvg:" + code + "\"><path id=\"kvg:" + code + "-s1\" d=\"M\"/></g></kanji>";
    zip.emplace_back("kanji/" + code + ".svg", "<svg/>");
  }
  xml += "</kanjivg>";
  Served served(xml, zip);
  tinylog::Capture capture;
  bool asked = false;
  std::vector<std::string> lines;
  // The hook asks for the cancel from inside the compile, at the first progress line, and the flag
  // keeps it from asking again. That line comes well before the 64th kanji, so the later lines up
  // to 50% show that a cancel is noticed at a checkpoint and not at once.
  tinylog::set_capture_hook([&](tinylog::Level, std::string_view text) {
    lines.emplace_back(text);
    if (!asked && text.starts_with("Progress: ")) {
      asked = true;
      DictManagement::cancelUpdate();
    }
  });
  auto compiler = KanjiVgDictCompilerV2::Create("");
  // This is EXPECT and not ASSERT so that a wrong status still reaches the next line, which takes
  // the hook away.
  EXPECT_EQ(compiler->compile(true), ParseFailed);
  // The hook holds references to lines and asked, so it must be gone before those locals are.
  tinylog::set_capture_hook({});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "XML error: KanjiVG import cancelled\n"), lines.end());
  // Stopped at the 64th kanji: its progress line is the last.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Progress: 50%\n"), lines.end());
  // With 128 kanji, 64 make exactly 50%, and 51% is 65.28 kanji, reached by the 66th. The missing
  // line shows that the import did not run on past the checkpoint.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Progress: 51%\n"), lines.end());
  for (const char* table : kTables) EXPECT_EQ(count(compiler->dbPath, table), 0) << table;
  EXPECT_FALSE(served.downloadsLeft(compiler->dbPath));
}

// Groups and strokes go in many rows to a statement: past the first batches
// the rows keep the document's order, and a value one row sets never
// reaches the next row that leaves it out.
TEST(KanjiVgDictCompilerV2, RowsPastOneBatchKeepTheirOrderAndTheirNulls) {
  // Attributes come and go at different intervals: variant in every third kanji, type in every
  // second, an empty radical in every fifth. Neighbouring rows therefore differ in what they leave
  // out, and a value carried over from the row before would show.
  std::string xml = "<kanjivg xmlns:kvg='http://kanjivg.tagaini.net'>";
  std::vector<std::pair<std::string, std::string>> zip;
  Rows kanji, groups, strokes;
  char code[16];
  for (int i = 0; i < 150; ++i) {
    std::snprintf(code, sizeof code, "%05x", 0x4e00 + i);
    const std::string n = std::to_string(i), c = code;
    const bool variant = i % 3 == 0, typed = i % 2 == 0;
    xml += "<kanji id=\"kvg:kanji_" + c + "\"><g id=\"kvg:" + c + "\" kvg:element=\"e" + n + "\"" +
           (variant ? " kvg:variant=\"true\"" : "") + (i % 5 == 0 ? " kvg:radical=\"\"" : "") + "><path id=\"kvg:" +
           c + "-s1\"" + (typed ? " kvg:type=\"t" + n + "\"" : "") + " d=\"M" + n + "\"/><path id=\"kvg:" + c +
           "-s2\" d=\"\"/></g></kanji>";
    zip.emplace_back("kanji/" + c + ".svg", "<svg id='" + c + "'/>");
    // The expected SVG is read from the entry just appended, so this line has to come after
    // emplace_back.
    kanji.push_back({std::to_string(i + 1), c, base64Encode(zip.back().second.data(), zip.back().second.size())});
    // The radical is expected to be NULL in each row, whether the attribute is empty or absent.
    groups.push_back({std::to_string(i + 1), c, "0", "e" + n, variant ? "true" : "NULL", "NULL"});
    // IDs are part of the comparison, so a gap or a swap between batches fails. For i = 2 the
    // kanji has ID 3 and its strokes have 5 and 6; the first has type t2 and data M2. The second
    // stroke has an empty d and is expected as NULL.
    strokes.push_back({std::to_string(2 * i + 1), c + "-s1", typed ? "t" + n : "NULL", "M" + n});
    strokes.push_back({std::to_string(2 * i + 2), c + "-s2", "NULL", "NULL"});
  }
  Served served(xml + "</kanjivg>", zip);
  auto compiler = KanjiVgDictCompilerV2::Create("");
  ASSERT_EQ(compiler->compile(true), Compiled);
  const std::string& db = compiler->dbPath;
  EXPECT_EQ(rows(db, "SELECT ID, KVG, SVG FROM KanjiVG ORDER BY ID"), kanji);
  EXPECT_EQ(rows(db, "SELECT ID, groupID, groupNUM, element, variant, radical FROM KanjiVG_group ORDER BY ID"), groups);
  EXPECT_EQ(rows(db, "SELECT ID, strokeID, type, d FROM KanjiVG_stroke ORDER BY ID"), strokes);
}

// Without a total, a line appears at every 500th entry, so 1000 calls give two. With a total, a
// line appears when the whole percentage goes up: of 200 entries, the 2nd gives 1%, the 3rd (1.5%)
// gives nothing and the 4th gives 2%.
TEST(KanjiVgDictCompilerV2, LogProgressWithAndWithoutATotal) {
  struct Case {
    std::uint32_t total;
    std::uint32_t counts;
    std::vector<std::string> expected;
  };
  std::vector<std::string> everySecond;
  for (int p = 1; p <= 100; ++p) everySecond.push_back("Progress: " + std::to_string(p) + "%\n");
  const Case cases[] = {
      {0, 1000, {"Processed 500 KanjiVG entries\n", "Processed 1000 KanjiVG entries\n"}},
      {200, 200, everySecond},
  };
  for (const auto& c : cases) {
    velra_test::CompilerEnv env;
    auto compiler = KanjiVgDictCompilerV2::Create("");
    tinylog::Capture capture;
    for (std::uint32_t n = 1; n <= c.counts; ++n) compiler->logProgress(n, c.total);
    // The complete list of captured texts is compared, so a repeated or additional line fails too.
    EXPECT_EQ(capture.texts(), c.expected);
  }
}

TEST(KanjiVgCompilers, Statuses) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Served served(kFixture, fixtureZip());
    // The dictionary needs both URLs. With one of them missing the answer is NotConfigured, even
    // though the update is forced.
    served.env.setDictionary("KANJI_VG", {served.server.url("kanjivg.zip")}, true, 0);
    EXPECT_EQ(kind.make()->compile(true), NotConfigured);
    served.env.setDictionary("KANJI_VG", {served.server.url("kanjivg.zip"), served.server.url("kanjivg.xml.gz")}, false, 0);
    EXPECT_EQ(kind.make()->compile(false), Disabled);
    // A stored time one hour ahead is later than any file the test has just written, so an
    // unforced compile finds nothing newer.
    const std::int64_t future = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count() + 3600;
    served.env.setDictionary("KANJI_VG", {served.server.url("kanjivg.zip"), served.server.url("kanjivg.xml.gz")}, true, future);
    EXPECT_EQ(kind.make()->compile(false), UpToDate);
    // The stored time is the same as in the step before, but with the archive at this path it no
    // longer holds the compile back.
    served.env.setDictionary("KANJI_VG", {served.server.url("_nolm/kanjivg.zip"), served.server.url("kanjivg.xml.gz")}, true, future);
    auto compiler = kind.make();
    EXPECT_EQ(compiler->compile(false), Compiled);
    // The second run uses the same compiler, whose database file already has the tables of the
    // first. The other statuses above come from a fresh compiler each.
    EXPECT_EQ(compiler->compile(true), TablesFailed);
  }
}

// A whole-document compiler whose KanjiVG_group refuses one row.
class RefusingDom : public KanjiVgDictCompilerDom {
 public:
  using KanjiVgDictCompilerDom::KanjiVgDictCompilerDom;
  // The base class goes first, since SQLite needs the table to exist before a trigger can be put
  // on it. The cast makes the comparison numeric however the number was bound.
  bool createTables() override {
    if (!KanjiVgDictCompilerDom::createTables()) return false;
    corpus->database()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON KanjiVG_group WHEN CAST(NEW.groupNUM AS INTEGER) = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    return true;
  }
};

TEST(KanjiVgDictCompilerDom, RejectedRowFailsTheParse) {
  Served served(kFixture, fixtureZip());
  tinylog::Capture capture;
  RefusingDom compiler(newDictionaryScratchFile());
  // The fixture's first group with number 2 is 04f11-g2, which comes after 04f11-g1 has been
  // inserted. RAISE(ABORT) undoes the refused statement alone, so the empty tables below depend on
  // the compiler rolling back the rest.
  EXPECT_EQ(compiler.compile(true), ParseFailed);
  EXPECT_TRUE(capture.contains("Exception: refused at handleKanjiGroup "));
  for (const char* table : kTables) EXPECT_EQ(count(compiler.dbPath, table), 0) << table;
}

TEST(KanjiVgCompilers, LookupIndexesStayOutOfTheMainCorpus) {
  Served served(kFixture, fixtureZip());
  auto compiler = KanjiVgDictCompilerV2::Create("");
  // SQLite names its automatic indexes sqlite_autoindex_ and so on, so the two counted below are
  // ones created by name.
  ASSERT_EQ(compiler->compile(true), Compiled);
  EXPECT_EQ(rows(compiler->dbPath, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'KanjiVG%'"),
            (Rows{{"2"}}));
  velra_test::TempDir main;
  const std::string mainPath = main.file("main.db");
  {
    // The block closes the main corpus before the checks open the file again by its path.
    Razudud::CorpusAccessPoint corpus(mainPath);
    ASSERT_TRUE(corpus.mergeDatabase(compiler->dbPath));
  }
  EXPECT_EQ(rows(mainPath, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'KanjiVG%lookup'"),
            (Rows{{"0"}}));
  // The 7 groups show that the merge copied the rows, so the missing indexes are not just the
  // result of a merge that did nothing.
  EXPECT_EQ(count(mainPath, "KanjiVG_group"), 7);
}

void expectHostileRefused(bool flip) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    velra_test::expectHostileDocumentsRefused(
        flip, "kanjivg",
        [](const std::string& ref) {
          // The reference stands in two attribute values and once as content, because a parser
          // handles entities differently in each place.
          return "<kanji id=\"kvg:kanji_04e00\"><g id=\"kvg:04e00\" element=\"" + ref +
                 "\"><path id=\"kvg:04e00-s1\" d=\"" + ref + "\"/></g>" + ref + "</kanji>";
        },
        [&](const std::string& text) {
          // The full archive is served with every document, so ParseFailed comes from the XML and
          // not from an SVG that could not be found.
          Served served(text, fixtureZip());
          auto compiler = kind.make();
          EXPECT_EQ(compiler->compile(true), ParseFailed);
          for (const char* table : kTables) EXPECT_EQ(count(compiler->dbPath, table), 0) << table;
        });
  }
}

TEST(KanjiVgCompilers, HostileDocumentsFailWithoutOpeningAnything) { expectHostileRefused(false); }
TEST(KanjiVgCompilers, HostileDocumentsIgnoreTheHostsParserDefaults) { expectHostileRefused(true); }

// The real archive and combined XML: counts as an independent reading of
// the XML gives them, for both compilers.
TEST(KanjiVgCompilersRealData, CountsEqualTheXmlsElements) {
  VELRA_REQUIRE_DATA_FILE(zip, "kanjivg/kanjivg-all.zip");
  VELRA_REQUIRE_DATA_FILE(xml, "kanjivg/kanjivg.xml.gz");
  velra_test::CompilerEnv env;
  velra_test::TempDir site;
  std::filesystem::copy_file(zip, site.file("kanjivg.zip"));
  std::filesystem::copy_file(xml, site.file("kanjivg.xml.gz"));
  velra_test::LocalHttpServer server(site.path().string());
  env.setDictionary("KANJI_VG", {server.url("kanjivg.zip"), server.url("kanjivg.xml.gz")}, true, 0);
  const std::string counted = site.file("counts.txt");
  // The script prints six numbers in a fixed order: kanji, groups, paths, groups with an element,
  // groups nested inside another group, and nested groups with an element. Python treats an empty
  // attribute as false, which is why the SQL below counts element <> ''; that comparison drops
  // NULL as well.
  const std::string command =
      "python3 -c \"import gzip, xml.etree.ElementTree as E; n='{http://kanjivg.tagaini.net}'; "
      "K=E.parse(gzip.open('" + xml.string() + "')).getroot().findall('kanji'); "
      "G=[g for k in K for g in k.iter('g')]; top=[g for k in K for g in k.findall('g')]; "
      "P=[p for k in K for p in k.iter('path')]; "
      "print(len(K), len(G), len(P), sum(1 for g in G if g.get(n+'element')), len(G)-len(top), "
      "sum(1 for g in G if g.get(n+'element')) - sum(1 for g in top if g.get(n+'element')))\" > '" + counted + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream words(velra_test::readFile(counted));
  std::vector<std::int64_t> e((std::istream_iterator<std::int64_t>(words)), std::istream_iterator<std::int64_t>());
  // The comparisons below index up to e[5], so a short output has to stop the test here.
  ASSERT_EQ(e.size(), 6u);
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto compiler = kind.make();
    ASSERT_EQ(compiler->compile(true), Compiled);
    const std::string& db = compiler->dbPath;
    const std::int64_t elements = std::stoll(rows(db, "SELECT COUNT(*) FROM KanjiVG_group WHERE element <> ''")[0][0]);
    EXPECT_EQ(count(db, "KanjiVG"), e[0]);
    EXPECT_EQ(count(db, "KanjiVG_stroke"), e[2]);
    // Streaming stores every group and is held to the full counts. The whole-document compiler
    // leaves out the groups directly under a kanji and is held to the counts of nested ones.
    if (&kind == &kKinds[0]) {
      EXPECT_EQ(count(db, "KanjiVG_group"), e[1]);
      EXPECT_EQ(elements, e[3]);
    } else {
      EXPECT_EQ(count(db, "KanjiVG_group"), e[4]);
      EXPECT_EQ(elements, e[5]);
    }
    const std::string svg = velra_test::readFile(velra_test::requireDataFile("kanjivg/sample/04e00.svg"));
    EXPECT_EQ(rows(db, "SELECT SVG FROM KanjiVG WHERE KVG = '04e00'"), (Rows{{base64Encode(svg.data(), svg.size())}}));
  }
}

}  // namespace
