// The published reader corpus made from real SQLite corpora: what must be in
// it, the quick check, the copy, and an earlier artifact kept on failure.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dicts/published_corpus.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using DictManagement::makeReaderCorpus;
using velra_test::TempDir;
using velra_test::TestCorpus;

// The fixed tail of the error for missing content. The tests build the whole message from it, so
// the wording in makeReaderCorpus and here must change together.
const char* const kMissingTail = " - it cannot be published. Turn those dictionaries on and rebuild first.";

// Members are built in the order they are declared, so dir has to come before the two paths made
// from it. Both are only names at first: a test that needs a corpus calls makeFullSource, and one
// that doesn't starts with no source at all.
class ReaderCorpus : public ::testing::Test {
 protected:
  TempDir dir;
  std::string source = dir.file("corpus.db3");
  std::string artifact = dir.file("reader.db3");
  void makeFullSource() { TestCorpus(source).createTables().fillAll(); }
};

TEST_F(ReaderCorpus, CompleteCorpusIsCopiedAndTheSourceLeftAlone) {
  makeFullSource();
  // Text that is no database already sits at the target, so the later query on the copy also
  // proves that an existing artifact is replaced.
  velra_test::writeFile(artifact, "an older artifact");
  // Both content and modification time are kept, because a rewrite with identical bytes would show
  // only in the time.
  const auto before = velra_test::readFile(source);
  const auto mtime = fs::last_write_time(source);
  std::vector<std::string> stages;
  tinylog::Capture log;
  const auto result = makeReaderCorpus(source, artifact, [&](const std::string& s) { stages.push_back(s); });
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_GT(result.sourceBytes, 0);
  EXPECT_GT(result.artifactBytes, 0);
  EXPECT_EQ(stages, (std::vector<std::string>{"checking what the corpus holds", "verifying the database structure",
                                              "writing the artifact"}));
  EXPECT_TRUE(log.contains("ReaderCorpus: writing the artifact\n"));
  EXPECT_EQ(velra_test::readFile(source), before);
  EXPECT_EQ(fs::last_write_time(source), mtime);
  SQLite::Database copy(artifact, SQLite::OPEN_READONLY);
  EXPECT_GT(copy.execAndGet("SELECT COUNT(*) FROM GLOSS").getInt(), 0);
  // Listing the directory catches temporary or journal files left beside the artifact. The names
  // are sorted because directory_iterator gives no fixed order.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"corpus.db3", "reader.db3"}));
}

TEST_F(ReaderCorpus, MissingContentIsListedInOrder) {
  struct Case {
    std::string name;
    std::string sql;
    std::vector<std::string> missing;
  };
  // The labels come in a fixed order, not in the order of the damage: the last case empties JLPT
  // first, yet "JMdict meanings" is listed first. Dropping UniDic costs two labels, since the
  // pitch accent is a column of that table.
  const Case cases[] = {
      {"accents empty", "UPDATE UniDic SET accent_type = NULL", {"UniDic pitch accent"}},
      {"no UniDic", "DROP TABLE UniDic", {"UniDic (word segmentation)", "UniDic pitch accent"}},
      {"empty JLPT and no GLOSS", "DELETE FROM JLPT; DROP TABLE GLOSS", {"JMdict meanings", "JLPT levels"}},
  };
  for (const auto& c : cases) {
    // The file damaged by the previous case has to go, so that the tables are created in a new
    // one.
    fs::remove(source);
    makeFullSource();
    SQLite::Database(source, SQLite::OPEN_READWRITE).exec(c.sql);
    const auto result = makeReaderCorpus(source, artifact, nullptr);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.missing, c.missing) << c.name;
    std::string labels;
    // Two labels give "JMdict meanings, JLPT levels", with no comma before the first.
    for (const auto& l : c.missing) labels += (labels.empty() ? "" : ", ") + l;
    EXPECT_EQ(result.error, "This corpus is missing " + labels + kMissingTail) << c.name;
    EXPECT_FALSE(fs::exists(artifact)) << c.name;
  }
}

TEST_F(ReaderCorpus, MissingOrDamagedSourcesAreReported) {
  const auto none = makeReaderCorpus(source, artifact, nullptr);
  EXPECT_EQ(none.error, "Source corpus not found: " + source);
  EXPECT_EQ(none.sourceBytes, 0);
  velra_test::writeFile(source, std::string(4096, 'q'));
  const auto garbage = makeReaderCorpus(source, artifact, nullptr);
  EXPECT_FALSE(garbage.ok);
  // The size is reported even when the check fails; only a source that isn't there gives 0.
  EXPECT_EQ(garbage.sourceBytes, 4096);
  // Either message will do, because a file without the SQLite header can fail as a database error
  // or as missing content. A result of 0 from rfind with position 0 means the text starts with
  // that prefix.
  EXPECT_EQ(garbage.error.rfind("SQLite error: ", 0) == 0 ||
                garbage.error.rfind("This corpus is missing ", 0) == 0,
            true)
      << garbage.error;
}

TEST_F(ReaderCorpus, FailedWriteKeepsTheEarlierArtifact) {
  makeFullSource();
  const fs::path out = dir.path() / "out";
  fs::create_directory(out);
  const std::string earlier = (out / "reader.db3").string();
  velra_test::writeFile(earlier, "earlier artifact");
  // With these modes another user can enter the directories and read the files but can't create or
  // change anything there. So the source stays readable and only the write fails.
  for (const auto& p : {dir.path(), out}) ::chmod(p.c_str(), 0755);
  ::chmod(source.c_str(), 0644);
  ::chmod(earlier.c_str(), 0644);
  // A privileged user is not held back by permission bits, so the call runs without privileges.
  // The verdict comes back as a number: 0 for a failure with an SQLite error, 1 for anything else.
  const int code = velra_test::runUnprivileged([&] {
    const auto result = makeReaderCorpus(source, earlier, nullptr);
    return !result.ok && result.error.rfind("SQLite error: ", 0) == 0 ? 0 : 1;
  });
  if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot run unprivileged";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(velra_test::readFile(earlier), "earlier artifact");
}

}  // namespace
