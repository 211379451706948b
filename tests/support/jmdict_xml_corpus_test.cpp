// The parsed cache that large JMdict files are loaded through writes the same
// rows, in the same order, as parsing the XML itself.
#include "support/jmdict_xml_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_file.h"
#include "support/temp_dir.h"

namespace {

using velra_test::TempDir;

const char* const kTables[] = {"KanjiElement", "ReadElement", "SenseElement", "POS", "GLOSS", "MISC"};

// Every row of the JMdict tables with the storage class of each value, so a
// number stored as text would differ from the number.
std::string dump(SQLite::Database& db) {
  std::string out;
  for (const char* table : kTables) {
    SQLite::Statement rows(db, std::string("SELECT * FROM ") + table + " ORDER BY ID");
    out += table;
    out += '\n';
    while (rows.executeStep()) {
      for (int i = 0; i < rows.getColumnCount(); ++i) {
        const SQLite::Column value = rows.getColumn(i);
        out += std::to_string(value.getType()) + ':' + value.getString() + '\t';
      }
      out += '\n';
    }
  }
  return out;
}

// Some written forms and readings of the file, one it lacks, and a form
// shared by several entries when the file has one.
std::set<std::string> someForms(SQLite::Database& all) {
  std::set<std::string> forms{"no such word"};
  for (const char* sql : {"SELECT keb FROM KanjiElement ORDER BY ID LIMIT 40",
                          "SELECT reb FROM ReadElement ORDER BY ID DESC LIMIT 40",
                          "SELECT reb FROM ReadElement GROUP BY reb HAVING COUNT(DISTINCT entry_id) > 1 LIMIT 5"}) {
    SQLite::Statement rows(all, sql);
    while (rows.executeStep()) forms.insert(rows.getColumn(0).getString());
  }
  return forms;
}

// Loads in one transaction, as callers do.
template <typename Load>
int inTransaction(SQLite::Database& db, Load load) {
  SQLite::Transaction transaction(db);
  const int entries = load();
  transaction.commit();
  return entries;
}

void expectCacheEqualsParse(const std::string& xml) {
  TempDir dir;
  SQLite::Database parsedAll(dir.file("parsed-all.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  SQLite::Database cachedAll(dir.file("cached-all.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  const int entries = inTransaction(parsedAll, [&] { return velra_test::parseJmdictXml(parsedAll, {}, xml); });
  ASSERT_GT(entries, 0);
  EXPECT_EQ(inTransaction(cachedAll, [&] { return velra_test::loadJmdictXmlThroughCache(cachedAll, {}, xml); }),
            entries);
  EXPECT_EQ(dump(cachedAll), dump(parsedAll));
  // Out of any transaction every row is copied inside SQLite.
  SQLite::Database attachedAll(dir.file("attached-all.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  EXPECT_EQ(velra_test::loadJmdictXmlThroughCache(attachedAll, {}, xml), entries);
  EXPECT_EQ(dump(attachedAll), dump(parsedAll));

  const std::set<std::string> forms = someForms(parsedAll);
  SQLite::Database parsed(dir.file("parsed.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  SQLite::Database cached(dir.file("cached.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  const int some = inTransaction(parsed, [&] { return velra_test::parseJmdictXml(parsed, forms, xml); });
  EXPECT_GT(some, 0);
  EXPECT_LT(some, entries);
  // Asked a second time, the cache is there already.
  EXPECT_EQ(inTransaction(cached, [&] { return velra_test::loadJmdictXmlThroughCache(cached, forms, xml); }), some);
  EXPECT_EQ(dump(cached), dump(parsed));
}

TEST(JmdictXmlCorpus, CachedRowsEqualTheParsedOnesOnTheSample) {
  expectCacheEqualsParse(velra_test::fixturePath("jmdict/JMdict.sample.xml").string());
}

TEST(JmdictXmlCorpus, RealDataCachedRowsEqualTheParsedOnesOnTheGenuineExcerpt) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/real/JMdict.2025-11-29.excerpt.xml.gz");
  expectCacheEqualsParse(xml.string());
}

}  // namespace
