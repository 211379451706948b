// The full real corpus of the grammar benchmarks: the whole JMdict-layout
// file and the whole UniDic lexicon, merged as production corpora are, as the
// main database of settings in the folder. With CI set, only the UniDic rows
// whose surface is one of `surfaces`, and the JMdict entries written as those
// surfaces or as the rows' lemmas and base forms.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "corpus/corpus_tables.h"
#include "data_file.h"
#include "smoke.h"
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
  if (smokePass() && words.size() > smokeWords) words.resize(smokeWords);
  return words;
}

// Returns the main corpus's path.
inline std::string makeRealGrammarCorpus(const BenchFolder& folder, const std::vector<std::string>& surfaces) {
  const std::string source = folder.file("source.db3");
  const std::string main = folder.file("main.db3");
  {
    SQLite::Database db(source, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    db.exec(createTableSql(Table::UniDic, true));
    std::set<std::string> filter;
    if (smokePass()) filter.insert(surfaces.begin(), surfaces.end());
    velra_test::loadUniDicLexicon(db, filter);
    if (smokePass()) {
      SQLite::Statement forms(db, "SELECT lemma FROM UniDic UNION SELECT surface_base FROM UniDic");
      while (forms.executeStep()) filter.insert(forms.getColumn(0).getString());
    }
    SQLite::Transaction t(db);
    velra_test::loadJmdictXml(db, filter, requireDataFile("jmdict/JMdict.gz"));
    t.commit();
  }
  mergedCorpus(main, source);
  std::remove(source.c_str());
  return main;
}

}  // namespace velra_bench
