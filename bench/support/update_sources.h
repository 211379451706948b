// The two compiled files an update-run benchmark installs: JMdict from the
// real JMdict-layout file and the UniDic table from Debian's lexicon. With
// CI set, a handful of words of each.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <set>
#include <string>

#include "corpus/corpus_tables.h"
#include "data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/unidic_lexicon.h"

namespace velra_bench {

inline void writeUpdateSources(const std::string& jmdict, const std::string& unidic) {
  const bool ci = std::getenv("CI") != nullptr;
  const std::set<std::string> words =
      ci ? std::set<std::string>{"日本", "食べる", "飲む", "猫", "学生", "ありがとう"} : std::set<std::string>{};
  velra_test::loadJmdictXml(requireDataFile("jmdict/JMdict.gz"), jmdict, words);
  SQLite::Database db(unidic, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  db.exec(createTableSql(Table::UniDic, false));
  velra_test::loadUniDicLexicon(db, ci ? std::set<std::string>{"日本", "食べる", "猫", "を", "は"}
                                       : std::set<std::string>{});
}

}  // namespace velra_bench
