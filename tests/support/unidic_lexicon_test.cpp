// The parsed cache that the real UniDic lexicon is loaded through writes the
// same rows, in the file's order, as reading the lexicon itself.
#include "support/unidic_lexicon.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "corpus/corpus_tables.h"
#include "support/temp_dir.h"

namespace {

using velra_test::TempDir;

// Every row in the order it was written, with each value's storage class.
std::string dump(SQLite::Database& db, const std::string& where = "") {
  SQLite::Statement rows(db, "SELECT * FROM UniDic " + where + " ORDER BY ID");
  std::string out;
  while (rows.executeStep()) {
    for (int i = 1; i < rows.getColumnCount(); ++i) {
      const SQLite::Column value = rows.getColumn(i);
      out += std::to_string(value.getType()) + ':' + value.getString() + '\t';
    }
    out += '\n';
  }
  return out;
}

std::unique_ptr<SQLite::Database> corpusIn(const TempDir& dir, const std::string& name) {
  auto db = std::make_unique<SQLite::Database>(dir.file(name), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db->exec(createTableSql(Table::UniDic, false));
  return db;
}

TEST(UniDicLexiconCache, RowsOfSomeSurfacesAndOfAllEqualTheFilesOwn) {
  if (!std::filesystem::exists(velra_test::kUniDicLexiconPath)) GTEST_SKIP() << "Debian's unidic-mecab is missing";
  TempDir dir;
  // Many rows of one surface, rows quoted in the file (the comma), a
  // surface of a single row and one the lexicon lacks.
  const std::set<std::string> surfaces = {"する", "た", ",", "\"", "猫", "食べる", "no such surface"};
  const auto parsed = corpusIn(dir, "parsed.db3");
  const std::size_t rows = velra_test::parseUniDicLexicon(*parsed, surfaces);
  ASSERT_GT(rows, 10u);
  const auto cached = corpusIn(dir, "cached.db3");
  EXPECT_EQ(velra_test::loadUniDicLexicon(*cached, surfaces), rows);
  EXPECT_EQ(dump(*cached), dump(*parsed));

  // Every row, copied inside SQLite: the rows of those surfaces among them
  // come in the file's order too.
  const auto all = corpusIn(dir, "all.db3");
  const std::size_t everyRow = velra_test::loadUniDicLexicon(*all);
  EXPECT_GT(everyRow, 800000u);
  EXPECT_EQ(all->execAndGet("SELECT COUNT(*) FROM UniDic").getInt64(), static_cast<std::int64_t>(everyRow));
  EXPECT_EQ(dump(*all, "WHERE surface IN ('する', 'た', ',', '\"', '猫', '食べる')"), dump(*parsed));
}

}  // namespace
