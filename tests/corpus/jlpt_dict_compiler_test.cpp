/*
 * Checks the embedded JLPT word lists and the compiler that stores them in a database of its own.
 * The expected words are split from the lists here, independently of the compiler, and compared
 * with the rows it wrote, level by level and in order. That comparison holds only while the lists
 * are clean, which the first test establishes. The remaining tests cover settings that must not
 * matter, repeated or impossible compiles, and untidy input given straight to insertWords.
 */
#include "dicts/jlpt_dict_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "support/compiler_env.h"
#include "tinylog/tinylog.h"

namespace {

// The words of an embedded list, as the script wrote them.
std::vector<std::string> listWords(int level) {
  // Splits at CR LF without trimming or dropping anything, so flaws in a list stay visible.
  // "a\r\nb\r\n" gives "a" and "b": after the last line end nothing is left, and the loop stops
  // before adding an empty word.
  std::vector<std::string> words;
  std::string_view list = jlptWordList(level);
  while (!list.empty()) {
    const auto end = list.find("\r\n");
    words.emplace_back(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 2);
  }
  return words;
}

std::map<int, std::vector<std::string>> storedWords(std::string const& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  // Ordering by ID returns the words as they were inserted, so each level can be compared with its
  // list as a whole, order included.
  SQLite::Statement rows(db, "SELECT level, word FROM JLPT ORDER BY ID;");
  std::map<int, std::vector<std::string>> out;
  while (rows.executeStep()) out[rows.getColumn(0).getInt()].push_back(rows.getColumn(1).getString());
  return out;
}

TEST(JlptWordLists, EveryListIsCrLfEndedWithoutEmptyLinesOrByteOrderMark) {
  std::set<std::string> all;
  std::size_t total = 0;
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    const std::string_view list = jlptWordList(level);
    ASSERT_GT(list.size(), 2u);
    EXPECT_TRUE(list.ends_with("\r\n"));
    EXPECT_FALSE(list.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(list.find("\r\n\r\n"), std::string_view::npos);
    EXPECT_FALSE(list.starts_with("\r\n"));
    for (auto const& w : listWords(level)) {
      EXPECT_FALSE(w.empty());
      // The split is made only at the pair, so a lone CR or LF would stay inside a word and be
      // caught here.
      EXPECT_EQ(w.find_first_of("\r\n"), std::string::npos) << w;
      // The compiler trims its words. A space at either end of a listed word would make the stored
      // one differ from listWords.
      EXPECT_NE(w.front(), ' ') << w;
      EXPECT_NE(w.back(), ' ') << w;
      all.insert(w);
      ++total;
    }
  }
  EXPECT_EQ(all.size(), total);  // no word in two lists or twice in one
  // Levels outside 1 to 5 give an empty list and no error, which processJLPTlevel relies on
  // further down.
  EXPECT_TRUE(jlptWordList(0).empty());
  EXPECT_TRUE(jlptWordList(6).empty());
}

class JlptCompiler : public ::testing::Test {
 protected:
  velra_test::CompilerEnv env;
  tinylog::Capture cap;
};

TEST_F(JlptCompiler, CompileStoresEveryLevelWhateverTheSettingsSay) {
  struct Case {
    const char* name;
    bool section;
    bool enabled;
    bool force;
  };
  // Without a section the enabled value is not used. All four cases must end in the same rows.
  const Case cases[] = {{"no section", false, false, false},
                        {"disabled", true, false, false},
                        {"disabled, forced", true, false, true},
                        {"enabled, forced", true, true, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.section)
      env.setDictionary("JLPT", {}, c.enabled, 0);
    else
      env.removeDictionary("JLPT");
    // The capture lasts for the whole test, so without clearing it a line from an earlier case
    // could satisfy the checks.
    cap.clear();
    auto compiler = JlptCompilerPtr("");
    EXPECT_EQ(compiler->compile(c.force), Compiled);
    const auto stored = storedWords(compiler->dbPath);
    std::size_t total = 0;
    for (int level = 1; level <= 5; ++level) {
      const auto expected = listWords(level);
      // A missing level has to stop the test here, because at() below would throw.
      ASSERT_TRUE(stored.count(level)) << level;
      EXPECT_EQ(stored.at(level), expected) << level;
      total += expected.size();
      EXPECT_TRUE(cap.contains("preparing JLPT" + std::to_string(level) + " records\n"));
    }
    SQLite::Database db(compiler->dbPath, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM JLPT;").getInt64(), static_cast<long long>(total));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(DISTINCT word) FROM JLPT;").getInt64(),
              static_cast<long long>(total));
    EXPECT_FALSE(cap.contains("Starting"));  // no settings, date or download
    EXPECT_TRUE(cap.contains("Opening the dictionary JLPT as " + compiler->dbPath + "\n"));
    EXPECT_TRUE(cap.contains("Creating tables\r\nCREATE TABLE JLPT"));
    EXPECT_TRUE(cap.contains("Removing JLPT\n"));
  }
}

// A compiler object is good for one compile, so every further one needs a new object, as in the
// loop above.
TEST_F(JlptCompiler, ASecondCompileIsNotConfigured) {
  auto compiler = JlptCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  EXPECT_EQ(compiler->compile(false), NotConfigured);
}

// SQLite creates a missing file but not missing folders. The failure comes back as a status and
// not as an exception.
TEST_F(JlptCompiler, AFileThatCannotBeOpenedIsNotConfigured) {
  JlptDictCompiler compiler(env.settings.dir.file("no/such/folder/jlpt.db3"));
  EXPECT_EQ(compiler.compile(false), NotConfigured);
}

TEST_F(JlptCompiler, LinesAreTrimmedAndEmptyOnesSkipped) {
  JlptDictCompiler compiler(env.settings.dir.file("jlpt.db3"));
  // compile is not called here, so the table has to be made by hand before any insert.
  ASSERT_TRUE(compiler.createTables());
  // Only the ends are trimmed, so "in  ner" keeps both its spaces. The empty line and the one of
  // tab and space add no row, and "no end" is stored although no line end follows it.
  compiler.insertWords(3, " lead\r\nin  ner\r\n\r\n\t \r\nlast\t\r\nno end");
  compiler.insertWords(4, "");
  compiler.processJLPTlevel(0);
  compiler.processJLPTlevel(6);
  const auto stored = storedWords(compiler.dbPath);
  // One level in the result shows that the empty text for level 4 and the levels 0 and 6 added no
  // rows.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.at(3), (std::vector<std::string>{"lead", "in  ner", "last", "no end"}));
}

}  // namespace
