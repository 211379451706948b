/*
 * Runs the Unpacker on small archives that Python and GNU tar write into a temporary folder, and
 * checks the extracted bytes, the return value and the log. One overload of extract takes an entry
 * name, for ZIP and TAR_BZ2, and the other takes none, for GZ and BZ2; the tests also cross them
 * on purpose. Besides good archives there are cut, absent, linked and sparse ones, as well as a
 * byte limit that is not tied to one Unpacker and has to be reset after use.
 */
#include "dicts/unpacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corpus/unpack_limit.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

// Real archives, made by Python's standard library: entries under folders,
// a folder entry, symbolic links, cut-short copies, concatenated bzip2.
constexpr char kMakeArchives[] = R"PY(
import bz2, gzip, io, os, sys, tarfile, zipfile
os.chdir(sys.argv[1])
data = bytes((i * 7919 + (i >> 8)) % 251 for i in range(200000))
open("data.bin", "wb").write(data)
gz = gzip.compress(data)
open("a.gz", "wb").write(gz)
open("cut.gz", "wb").write(gz[: len(gz) // 2])
open("empty.gz", "wb").write(b"")
open("plain.gz", "wb").write(b"not gzip at all\n")

with zipfile.ZipFile("a.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("top/", b"")
    z.writestr("top/inner/data.bin", data)
    link = zipfile.ZipInfo("top/link.bin")
    link.external_attr = (0o120777 << 16)
    link.create_system = 3
    z.writestr(link, "inner/data.bin")
    z.writestr("second.txt", b"second\n")
zipped = open("a.zip", "rb").read()
open("cut.zip", "wb").write(zipped[: len(zipped) // 3])

def tar_bz2(name, members):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w") as t:
        for member, content in members:
            t.addfile(member, io.BytesIO(content) if content is not None else None)
    blob = bz2.compress(buf.getvalue())
    open(name, "wb").write(blob)
    return blob

info = tarfile.TarInfo("jpn_indices.csv"); info.size = len(data)
sym = tarfile.TarInfo("link.csv"); sym.type = tarfile.SYMTYPE; sym.linkname = "jpn_indices.csv"
blob = tar_bz2("a.tar.bz2", [(sym, None), (info, data)])
open("cut.tar.bz2", "wb").write(blob[: len(blob) // 2])

first, second = data[:120000], data[120000:]
open("one.bz2", "wb").write(bz2.compress(data))
open("two.bz2", "wb").write(bz2.compress(first) + bz2.compress(second))
open("trailing.bz2", "wb").write(bz2.compress(data) + b"\n\0 trailing bytes")
whole = bz2.compress(data)
open("cut.bz2", "wb").write(whole[: len(whole) // 2])
open("cutsecond.bz2", "wb").write(bz2.compress(first) + bz2.compress(second)[:-20])
open("plain.bz2", "wb").write(b"not bzip2 at all\n")
)PY";

// The archives are made anew for each test, so a test may leave files behind without touching
// another. data is read back from the file the script wrote, which makes it the common reference
// for what was packed.
class UnpackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT that fails here keeps the test body from running on a half-made folder. The cut
    // copies differ in what they lose: cut.zip keeps the first third, so the directory at the end
    // of a ZIP is gone, and cutsecond.bz2 holds a whole stream of 120,000 bytes before the
    // incomplete one.
    ASSERT_EQ(velra_test::runProgram({"python3", "-c", kMakeArchives, dir.path().string()}), 0);
    data = velra_test::readFile(dir.path() / "data.bin");
  }
  std::string at(std::string const& name) const { return dir.file(name); }

  velra_test::TempDir dir;
  std::string data;
  tinylog::Capture cap;
};

TEST_F(UnpackerTest, Extractions) {
  struct Case {
    const char* name;
    const char* archive;
    ArchiveFormat format;
    // Also picks the overload: an empty optional calls the form without an entry name, even for a
    // ZIP, which is how the wrong pairings are tested.
    std::optional<std::string> entry;  // none: the single-stream overload
    bool ok;
    const char* content;  // "data": the data file; "first": the first 120000 bytes; null: no target
    const char* logLine;  // a line that must be logged; null for none asked
  };
  // bzlib's own codes appear in the log: -7 is an unexpected end of the data and -5 a wrong
  // signature. Bytes that are no bzip2 stream are refused at the start of the file, as in
  // plain.bz2, but tolerated after a complete stream, as in trailing.bz2. An entry name has to
  // match in full, folder and case included.
  const Case cases[] = {
      {"gzip", "a.gz", GZ, {}, true, "data", "Extracting GZ file: "},
      {"gzip cut short", "cut.gz", GZ, {}, false, nullptr, "Error reading the archive "},
      {"gzip empty", "empty.gz", GZ, {}, false, nullptr, nullptr},
      {"zip entry under folders", "a.zip", ZIP, "top/inner/data.bin", true, "data", nullptr},
      {"zip name without its folder", "a.zip", ZIP, "data.bin", false, nullptr, nullptr},
      {"zip partial folder path", "a.zip", ZIP, "inner/data.bin", false, nullptr, nullptr},
      {"zip other case", "a.zip", ZIP, "TOP/inner/data.bin", false, nullptr, nullptr},
      {"zip folder entry", "a.zip", ZIP, "top/", false, nullptr, "Entry top/ of "},
      {"zip symbolic link", "a.zip", ZIP, "top/link.bin", false, nullptr, "Entry top/link.bin of "},
      {"zip later entry", "a.zip", ZIP, "second.txt", true, "second\n", nullptr},
      {"zip cut short", "cut.zip", ZIP, "top/inner/data.bin", false, nullptr, nullptr},
      {"tar.bz2 member", "a.tar.bz2", TAR_BZ2, "jpn_indices.csv", true, "data", nullptr},
      {"tar.bz2 symbolic link", "a.tar.bz2", TAR_BZ2, "link.csv", false, nullptr, "Entry link.csv of "},
      {"tar.bz2 cut short", "cut.tar.bz2", TAR_BZ2, "jpn_indices.csv", false, nullptr, nullptr},
      {"bzip2", "one.bz2", BZ2, {}, true, "data", "Extracting BZ2 file: "},
      {"bzip2 two streams", "two.bz2", BZ2, {}, true, "data", nullptr},
      {"bzip2 trailing bytes", "trailing.bz2", BZ2, {}, true, "data", nullptr},
      {"bzip2 cut short", "cut.bz2", BZ2, {}, false, nullptr, "Error reading bz2 file: -7\n"},
      {"bzip2 second stream cut", "cutsecond.bz2", BZ2, {}, false, nullptr, "Error reading bz2 file: -7\n"},
      {"not bzip2", "plain.bz2", BZ2, {}, false, nullptr, "Error reading bz2 file: -5\n"},
      {"missing gzip", "none.gz", GZ, {}, false, nullptr, "Error opening the archive: "},
      {"missing bzip2", "none.bz2", BZ2, {}, false, nullptr, "Cannot open input file: "},
      {"missing zip", "none.zip", ZIP, "x", false, nullptr, "Error opening the archive: "},
      {"gz with the entry overload", "a.gz", GZ, "x", false, nullptr, "Unknown archive format\n"},
      {"bz2 with the entry overload", "one.bz2", BZ2, "x", false, nullptr, "Unknown archive format\n"},
      {"zip with the stream overload", "a.zip", ZIP, {}, false, nullptr, "Unknown archive format\n"},
      {"tar with the stream overload", "a.tar.bz2", TAR_BZ2, {}, false, nullptr, "Unknown archive format\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = at("out.bin");
    // Output of the previous case would otherwise pass for the result of this one.
    fs::remove(target);
    cap.clear();
    Unpacker unpacker{at(c.archive), c.format};
    const bool ok = c.entry ? unpacker.extract(*c.entry, target) : unpacker.extract(target);
    EXPECT_EQ(ok, c.ok);
    if (c.content) {
      // Apart from the word data, the text is itself the expected content, as with second.txt.
      const std::string expected = std::string(c.content) == "data" ? data : c.content;
      EXPECT_EQ(velra_test::readFile(target), expected);
    }
    // Extraction may fail after some output is written, so a partial target is accepted as well as
    // none.
    if (!c.ok && !c.content) {
      // A failure never leaves the whole content behind.
      EXPECT_TRUE(!fs::exists(target) || velra_test::readFile(target) != data);
    }
    if (c.logLine) {
      bool logged = false;
      for (auto const& t : cap.texts()) logged |= t.rfind(c.logLine, 0) == 0;
      EXPECT_TRUE(logged) << c.logLine;
    }
  }
}

// Here the failure shows before any output starts, so unlike a cut archive these cases may not
// leave even an empty target.
TEST_F(UnpackerTest, NoTargetIsMadeWhenNothingMatches) {
  const struct {
    const char* archive;
    ArchiveFormat format;
    const char* entry;
  } cases[] = {{"a.zip", ZIP, "missing.bin"}, {"a.tar.bz2", TAR_BZ2, "missing.csv"},
               {"empty.gz", GZ, nullptr}, {"plain.gz", GZ, nullptr}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string target = at("never.bin");
    Unpacker u{at(c.archive), c.format};
    EXPECT_FALSE(c.entry ? u.extract(c.entry, target) : u.extract(target));
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(UnpackerTest, ATargetFolderThatDoesNotExistIsReported) {
  const std::string target = at("no/folder/out.bin");
  const struct {
    Unpacker unpacker;
    const char* entry;
    std::string message;
  } cases[] = {
      {{at("a.gz"), GZ}, nullptr, "Could not open the destination file: " + target + "\n"},
      {{at("a.zip"), ZIP}, "second.txt", "Could not open the destination file: " + target + "\n"},
      {{at("a.tar.bz2"), TAR_BZ2}, "jpn_indices.csv", "Could not open the destination file: " + target + "\n"},
      {{at("one.bz2"), BZ2}, nullptr, "Cannot open output file: " + target + "\n"},
  };
  // Copied by value: the array is const, and extract is called on the case's own Unpacker.
  for (auto c : cases) {
    cap.clear();
    EXPECT_FALSE(c.entry ? c.unpacker.extract(c.entry, target) : c.unpacker.extract(target));
    EXPECT_TRUE(cap.contains(c.message)) << c.message;
  }
}

TEST_F(UnpackerTest, TheByteBoundStopsAnExtraction) {
  // data.bin unpacks to 200,000 bytes, twice this bound, so the GZ, BZ2 and ZIP extractions below
  // each have to stop midway.
  UnpackLimit::setForTesting(100'000);
  for (auto u : {Unpacker{at("a.gz"), GZ}, Unpacker{at("one.bz2"), BZ2}}) {
    cap.clear();
    EXPECT_FALSE(u.extract(at("bounded.bin")));
    EXPECT_TRUE(cap.contains("Extraction into " + at("bounded.bin") + " stopped at the limit of 100000 bytes\n"));
  }
  EXPECT_FALSE(Unpacker(at("a.zip"), ZIP).extract("top/inner/data.bin", at("bounded.bin")));
  // Zero lifts the bound, and the same entry now comes out whole. Left in place, the bound would
  // also apply to extractions in later tests.
  UnpackLimit::setForTesting(0);
  EXPECT_TRUE(Unpacker(at("a.zip"), ZIP).extract("top/inner/data.bin", at("bounded.bin")));
}

// A file of 301,000 bytes with holes before, between and after its data,
// in a GNU and two pax sparse layouts by GNU tar; Python confirms each
// member is stored sparse.
constexpr char kMakeSparse[] = R"PY(
import os, subprocess, sys, tarfile
os.chdir(sys.argv[1])
with open("sparse.bin", "wb") as f:
    f.seek(8192); f.write(bytes(range(1, 251)) * 20)
    f.seek(200704); f.write(b"middle" * 700)
    f.truncate(301000)
for name, options in (("gnu", ["--format=gnu"]), ("pax01", ["--format=pax", "--sparse-version=0.1"]),
                      ("pax10", ["--format=pax", "--sparse-version=1.0"])):
    subprocess.run(["tar", "--sparse", *options, "-cjf", name + ".tar.bz2", "sparse.bin"], check=True)
    with tarfile.open(name + ".tar.bz2") as t:
        assert t.getmembers()[0].sparse, name
)PY";

// The holes used to be dropped: 301,000 bytes became the 8,200 of data.
TEST_F(UnpackerTest, SparseTarEntriesKeepTheirHoles) {
  if (velra_test::runProgram({"tar", "--version"}) != 0) GTEST_SKIP() << "GNU tar is not installed";
  // The script checks itself: a failed tar run or a member not stored sparse ends Python with an
  // error, so the cases below do test sparse entries.
  ASSERT_EQ(velra_test::runProgram({"python3", "-c", kMakeSparse, dir.path().string()}), 0);
  const std::string expected = velra_test::readFile(dir.path() / "sparse.bin");
  ASSERT_EQ(expected.size(), 301000u);
  for (const char* archive : {"gnu.tar.bz2", "pax01.tar.bz2", "pax10.tar.bz2"}) {
    SCOPED_TRACE(archive);
    const std::string target = at("out.bin");
    fs::remove(target);
    EXPECT_TRUE(Unpacker(at(archive), TAR_BZ2).extract("sparse.bin", target));
    // Compared as a plain truth value, so a mismatch prints the size instead of 301,000 bytes of
    // binary content.
    EXPECT_TRUE(velra_test::readFile(target) == expected) << fs::file_size(target);
  }
  // The holes count against the bound as the bytes they read as.
  UnpackLimit::setForTesting(250'000);
  // 250,000 lies far above the two stored pieces of 5,000 and 4,200 bytes but below the full
  // 301,000, so the extraction fails because the holes are counted.
  EXPECT_FALSE(Unpacker(at("gnu.tar.bz2"), TAR_BZ2).extract("sparse.bin", at("bounded.bin")));
  UnpackLimit::setForTesting(0);
}

TEST_F(UnpackerTest, ListsZipEntriesInOrder) {
  // The folder and the link are listed too, although extract refuses both.
  EXPECT_EQ(Unpacker(at("a.zip"), ZIP).listFiles(),
            (std::vector<std::string>{"top/", "top/inner/data.bin", "top/link.bin", "second.txt"}));
  EXPECT_TRUE(Unpacker(at("a.tar.bz2"), TAR_BZ2).listFiles().empty());
  // Has to come before the GZ call: the capture is not cleared in between, and that call logs this
  // very message. A TAR_BZ2 gives its empty list without it.
  EXPECT_FALSE(cap.contains("Unknown archive format"));
  EXPECT_TRUE(Unpacker(at("a.gz"), GZ).listFiles().empty());
  EXPECT_TRUE(cap.contains("Unknown archive format\n"));
  EXPECT_TRUE(Unpacker(at("none.zip"), ZIP).listFilesZip().empty());
  EXPECT_TRUE(cap.contains("Could not open file: " + at("none.zip") + "\n"));
}

}  // namespace
