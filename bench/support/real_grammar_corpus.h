// The full real corpus of the grammar benchmarks: the whole JMdict-layout
// file and the whole UniDic lexicon (with CI set, only the rows whose surface
// is one of `surfaces`), merged as production corpora are, as the main
// database of settings in the folder.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "corpus/corpus_tables.h"
#include "data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/inflected_words.h"
#include "support/unidic_lexicon.h"

namespace velra_bench {

// Both real inflected-word lists, UniDic's then EDICT's; with CI set, their
// first `smokeWords` words.
inline std::vector<std::string> bothInflectedWordLists(std::size_t smokeWords = 200) {
  std::vector<std::string> words = velra_test::uniDicInflectedWords();
  const auto& edict = velra_test::edictInflectedWords();
  words.insert(words.end(), edict.begin(), edict.end());
  if (std::getenv("CI") && words.size() > smokeWords) words.resize(smokeWords);
  return words;
}

// Returns the main corpus's path.
inline std::string makeRealGrammarCorpus(const BenchFolder& folder, const std::vector<std::string>& surfaces) {
  const std::string source = folder.file("source.db3");
  const std::string main = folder.file("main.db3");
  {
    SQLite::Database db(source, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    {
      SQLite::Transaction t(db);
      velra_test::loadJmdictXml(db, {}, requireDataFile("jmdict/JMdict.gz"));
      t.commit();
    }
    db.exec(createTableSql(Table::UniDic, true));
    std::set<std::string> filter;
    if (std::getenv("CI")) filter.insert(surfaces.begin(), surfaces.end());
    velra_test::loadUniDicLexicon(db, filter);
  }
  mergedCorpus(main, source);
  std::remove(source.c_str());
  return main;
}

}  // namespace velra_bench
