// The corpus of the tokenizer and lemmatizer benchmarks: the real
// JMdict-layout entries and the real UniDic lexicon, merged and indexed as
// production corpora are. With CI set, only the entries and rows whose forms
// are spans of the first lines of the text, so the smoke pass stays short.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_tables.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search.h"
#include "settings/paths.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "bench_folder.h"
#include "data_file.h"
#include "japanese_text.h"
#include "smoke.h"
#include "support/jmdict_xml_corpus.h"
#include "support/unidic_lexicon.h"

namespace velra_bench {

inline bool japaneseScript(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FBF);
}

// Every span of up to 20 code points inside the Japanese runs of the lines:
// what a longest-match pass may try.
inline std::vector<std::u32string> candidateSpans(const std::vector<std::string>& lines) {
  std::vector<std::u32string> spans;
  for (const std::string& line : lines) {
    const std::u32string text = UnicodeConvert::detail::utf8ToUtf32(line);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && japaneseScript(text[i])) continue;
      for (std::size_t p = runStart; p < i; ++p)
        for (std::size_t n = std::min<std::size_t>(20, i - p); n > 0; --n) spans.push_back(text.substr(p, n));
      runStart = i + 1;
    }
  }
  return spans;
}

struct TokenizerCorpus {
  BenchFolder folder;
  JapaneseText text = japaneseText();
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict;
  std::unique_ptr<Search::DictSearch::UNIDICT> unidict;
  std::string mainPath;

  TokenizerCorpus() {
    if (smokePass() && text.lines.size() > 20) text.lines.resize(20);
    std::set<std::string> forms;
    if (smokePass())
      for (const auto& span : candidateSpans(text.lines)) forms.insert(UnicodeConvert::detail::utf32ToUtf8(span));
    const std::string source = folder.file("source.db3");
    {
      SQLite::Database db(source, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
      velra_test::loadJmdictXml(db, forms, requireDataFile("jmdict/JMdict.gz"));
      db.exec(createTableSql(Table::UniDic, false));
      velra_test::loadUniDicLexicon(db, forms);
    }
    mainPath = folder.file("main.db3");
    corpus = mergedCorpus(mainPath, source);
    jmdict = std::make_unique<Search::DictSearch::JMDICT>(corpus.get());
    unidict = std::make_unique<Search::DictSearch::UNIDICT>(corpus.get());
  }

  // Makes this the main corpus of the settings (and the folder the settings
  // live in), for benchmarks that go through the Lua tables.
  void useAsMainCorpus() const {
    Settings::PathOverrides paths;
    paths.configPath = folder.file("config.yml");
    paths.appDir = folder.path().string();
    paths.stateDir = folder.path().string();
    Settings::setPathOverrides(paths);
    Settings::setDatabasePathOverrides(mainPath, folder.file("user"));
  }
};

}  // namespace velra_bench
