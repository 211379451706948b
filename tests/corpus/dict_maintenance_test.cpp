// Re-indexing, removing every dictionary and the accent question on real
// SQLite corpora in the test's own folder; the CRC-32 of dictionary files.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "support/archive_maker.h"
#include "support/child_process.h"
#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "tinylog/tinylog.h"

namespace DictManagement {
// Declared by hand for this test. A change of name or parameters in the definition shows up as a
// link error here, while a changed return type may go unnoticed.
std::uint32_t dictionaryFileCrc32(const std::string& path);
}

namespace {

namespace fs = std::filesystem;
using velra_test::Dict;
using velra_test::TestCorpus;

// Reads the schema over its own read-only connection. Names beginning with sqlite_ belong to
// indexes SQLite makes itself for UNIQUE and PRIMARY KEY columns, so they are filtered out.
std::set<std::string> indexNames(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'");
  std::set<std::string> names;
  while (q.executeStep()) names.insert(q.getColumn(0).getString());
  return names;
}

class Maintenance : public ::testing::Test {
 protected:
  // Must be declared before corpus, whose initializer asks for the database path while these
  // settings are in force.
  velra_test::SettingsEnv settings;
  std::string corpus = Settings::getMainDatabasePath();
};

TEST_F(Maintenance, ReindexCreatesTheCatalogueOfThePresentTablesOnly) {
  {
    // The block closes this connection before the re-index, which needs the file for itself.
    TestCorpus c(corpus);
    c.fill(Dict::JLPT).fill(Dict::UniDic);
    c.db().exec("CREATE TABLE handmade(x TEXT); CREATE INDEX handmade_x ON handmade(x)");
  }
  ASSERT_TRUE(DictManagement::reindexDatabases());
  // handmade_x is absent from the list although its table remains: re-indexing drops indexes that
  // are not in the catalogue. Catalogue entries for tables the corpus lacks are skipped without an
  // error.
  const std::set<std::string> expected = {"idx_jlpt_level", "idx_jlpt_word", "idx_unidic_surface", "idx_unidic_lemma",
                                          "idx_unidic_surface_form"};
  EXPECT_EQ(indexNames(corpus), expected);
  // A second run meets the indexes of the first and must end with the same set.
  ASSERT_TRUE(DictManagement::reindexDatabases());
  EXPECT_EQ(indexNames(corpus), expected);
}

TEST_F(Maintenance, ReindexOfEveryTableGivesTheWholeCatalogue) {
  TestCorpus(corpus).createTables().fillAll();
  ASSERT_TRUE(DictManagement::reindexDatabases());
  const auto names = indexNames(corpus);
  // An index added to the catalogue or taken from it changes this number, here and in the
  // compaction test below.
  EXPECT_EQ(names.size(), 45u);
  for (const auto& name : names) EXPECT_EQ(name.rfind("idx_", 0), 0u) << name;
}

// The pages an update freed (a dictionary replaced, its old rows gone) are
// given back; the file shrinks to what the rows and indexes take.
TEST_F(Maintenance, ReindexCompactsAFileWithManyFreePages) {
  {
    TestCorpus c(corpus);
    c.createTables().fillAll();
    c.db().exec("CREATE TABLE replaced(x TEXT)");
    // Each row holds 2000 characters, so 2000 rows take about 4 MB. Dropping the table moves those
    // pages to the free list without making the file smaller.
    SQLite::Statement insert(c.db(), "INSERT INTO replaced VALUES (printf('%.2000c', 'x'))");
    SQLite::Transaction transaction(c.db());
    for (int i = 0; i < 2000; ++i) {
      insert.exec();
      // A finished statement has to be reset before it can run again.
      insert.reset();
    }
    transaction.commit();
    c.db().exec("DROP TABLE replaced");
  }
  // Opens and closes a connection for each question, so none is left open while the re-index runs.
  const auto pagesOf = [&](const char* pragma) {
    SQLite::Database db(corpus, SQLite::OPEN_READONLY);
    return db.execAndGet(pragma).getInt64();
  };
  // Makes sure that more than half of the pages are free; otherwise the size check further down
  // would prove nothing.
  ASSERT_GT(pagesOf("PRAGMA freelist_count;") * 2, pagesOf("PRAGMA page_count;"));
  const auto before = fs::file_size(corpus);
  ASSERT_TRUE(DictManagement::reindexDatabases());
  EXPECT_EQ(pagesOf("PRAGMA freelist_count;"), 0);
  EXPECT_LT(fs::file_size(corpus) * 2, before);
  EXPECT_EQ(indexNames(corpus).size(), 45u);
}

TEST_F(Maintenance, ReindexOfACorpusThatCanOnlyBeReadFails) {
  TestCorpus(corpus).fill(Dict::JLPT);
  // Readable by the unprivileged child, writable by nobody but the owner.
  ::chmod(corpus.c_str(), 0644);
  const fs::path top = settings.dir.path();
  // The child needs search permission on each folder above the corpus, so the loop climbs from its
  // parent to the test's own top folder. The other conditions stop it at the file system root if
  // that folder is never met.
  for (fs::path p = fs::path(corpus).parent_path();; p = p.parent_path()) {
    ::chmod(p.c_str(), 0755);
    if (p == top || !p.has_parent_path() || p == p.parent_path()) break;
  }
  // The outcome comes back as a number: 0 only if the re-index returned false and also logged its
  // failure line. The parent makes the assertions from that.
  const int code = velra_test::runUnprivileged([&] {
    tinylog::Capture log;
    const bool ok = DictManagement::reindexDatabases();
    bool line = false;
    for (const auto& text : log.texts()) line = line || text.rfind("Database reindex failed with: ", 0) == 0;
    return !ok && line ? 0 : 1;
  });
  if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot run unprivileged";
  EXPECT_EQ(code, 0);
}

TEST_F(Maintenance, RemoveDictionariesAnswersWhatTheFileHolds) {
  // A missing corpus is created empty.
  EXPECT_TRUE(DictManagement::removeDictionaries());
  EXPECT_TRUE(fs::exists(corpus));
  // The temporary TestCorpus is destroyed at the end of this statement, so its connection is
  // closed before the tables are dropped.
  TestCorpus(corpus).createTables().fillAll();
  EXPECT_TRUE(DictManagement::removeDictionaries());
  EXPECT_TRUE(DictManagement::isJLPTdictEmpty());
  SQLite::Database db(corpus, SQLite::OPEN_READONLY);
  // sqlite_sequence is SQLite's own table for AUTOINCREMENT and can't be dropped, so it doesn't
  // count as left over.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name!='sqlite_sequence'").getInt(),
            0);
}

TEST_F(Maintenance, RemoveDictionariesOfAFileThatIsNoDatabaseFails) {
  // SQLite opens a file without looking at its content; the wrong header is noticed only when the
  // first statement reads it.
  velra_test::writeFile(corpus, std::string(8192, 'z'));
  tinylog::Capture log;
  EXPECT_FALSE(DictManagement::removeDictionaries());
  bool line = false;
  for (const auto& text : log.texts()) line = line || text.rfind("Failed to drop all tables with ", 0) == 0;
  EXPECT_TRUE(line);
}

TEST_F(Maintenance, AccentQuestion) {
  EXPECT_FALSE(DictManagement::accentDataMissing());  // no corpus
  {
    TestCorpus c(corpus);
    c.db().exec("CREATE TABLE UniDic(ID INTEGER PRIMARY KEY, surface TEXT); INSERT INTO UniDic(surface) VALUES ('猫')");
  }
  EXPECT_TRUE(DictManagement::accentDataMissing());  // no accent column
  // The handmade table has no accent column, so the file is removed and the corpus is built again
  // with the full table.
  fs::remove(corpus);
  TestCorpus(corpus).fill(Dict::UniDic);
  EXPECT_FALSE(DictManagement::accentDataMissing());
  {
    SQLite::Database db(corpus, SQLite::OPEN_READWRITE);
    // Rows with an even ID get NULL and the others an empty string, so no row keeps an accent.
    // Both forms have to count as missing data.
    db.exec("UPDATE UniDic SET accent_type = CASE WHEN ID % 2 = 0 THEN NULL ELSE '' END");
  }
  EXPECT_TRUE(DictManagement::accentDataMissing());
}

// Walks through the conditions one at a time: a filled UniDic is required, and the answer stays
// true while a needed file is absent. The folder alone, or sys.dic alone, is not enough to make it
// false.
TEST(MeCabDictionaryQuestions, FetchableOnlyWithUniDicAndWithoutTheFolder) {
  velra_test::CompilerEnv env;
  const std::string corpus = Settings::getMainDatabasePath();
  const fs::path folder = fs::path(corpus).parent_path() / "unidic-mecab";
  EXPECT_FALSE(DictManagement::meCabDictionaryFetchable());  // no UniDic
  TestCorpus(corpus).fill(Dict::UniDic);
  EXPECT_TRUE(DictManagement::meCabDictionaryFetchable());
  fs::create_directories(folder);
  velra_test::writeFile(folder / "sys.dic", "x");
  EXPECT_TRUE(DictManagement::meCabDictionaryFetchable());  // matrix.bin still missing
  velra_test::writeFile(folder / "matrix.bin", "x");
  EXPECT_FALSE(DictManagement::meCabDictionaryFetchable());
}

TEST(MeCabDictionaryQuestions, FetchPlacesTheFiveFilesAndLeavesTheCorpusAlone) {
  velra_test::CompilerEnv env;
  const std::string corpus = Settings::getMainDatabasePath();
  TestCorpus(corpus).fill(Dict::UniDic);
  const std::string before = velra_test::readFile(corpus);
  velra_test::TempDir served;
  // The files lie in a folder inside the archive but are expected directly in unidic-mecab, so the
  // fetch has to strip that leading folder.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"unidic-cwj-3.1.0/dicrc", velra_test::readFile("/usr/share/mecab/dic/unidic/dicrc")}};
  for (const char* name : {"sys.dic", "matrix.bin", "char.bin", "unk.dic"})
    entries.emplace_back(std::string("unidic-cwj-3.1.0/") + name, std::string("stand-in ") + name);
  velra_test::makeZip(served.file("unidic-cwj-3.1.0.zip"), entries);
  velra_test::LocalHttpServer server(served.path().string());
  // Points the UNIDIC entry at the local server, so the archive built above is the one fetched.
  env.setDictionary("UNIDIC", {server.url("unidic-cwj-3.1.0.zip")}, true, 0);
  ASSERT_TRUE(DictManagement::fetchMeCabDictionary());
  const fs::path folder = fs::path(corpus).parent_path() / "unidic-mecab";
  for (const char* name : {"sys.dic", "matrix.bin", "char.bin", "unk.dic", "dicrc"})
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  EXPECT_EQ(velra_test::readFile(folder / "sys.dic"), "stand-in sys.dic");
  // Compares the whole file byte by byte, so even a write that changes no row would show.
  EXPECT_EQ(velra_test::readFile(corpus), before);
  EXPECT_FALSE(DictManagement::meCabDictionaryFetchable());
}

TEST(DictionaryFileCrc32, IsTheIeeeChecksum) {
  velra_test::TempDir dir;
  struct Case {
    std::string content;
    std::uint32_t crc;
  };
  // 0xCBF43926 is the standard check value of CRC-32 for "123456789".
  const Case cases[] = {{"abc", 0x352441C2u}, {"123456789", 0xCBF43926u}, {"", 0}};
  for (const auto& c : cases) {
    velra_test::writeFile(dir.file("f"), c.content);
    EXPECT_EQ(DictManagement::dictionaryFileCrc32(dir.file("f")), c.crc) << c.content;
  }
  // An unreadable file gives 0, just like an empty one, so a result of 0 doesn't prove that the
  // file exists.
  EXPECT_EQ(DictManagement::dictionaryFileCrc32(dir.file("missing")), 0u);
}

}  // namespace
