/*
 * Makes a small dictionary database that covers a given set of sentences. tatoebaSentences
 * supplies texts, textSpans cuts them into the forms that could be looked up, and SentenceCorpus
 * loads the entries for those forms, then opens the file and stacks the search and tokenizer
 * objects on it.
 */
#include "support/sentence_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "corpus/corpus_tables.h"
#include "dicts/unpacker.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/jmdict_xml_corpus.h"
#include "support/unidic_lexicon.h"

namespace velra_test {

std::vector<std::string> tatoebaSentences(const std::filesystem::path& bz2, std::size_t count) {
  TempDir dir;
  const std::string plain = dir.file("sentences.tsv");
  Unpacker unpacker{bz2.string(), BZ2};
  if (!unpacker.extract(plain)) throw std::runtime_error("cannot unpack " + bz2.string());
  std::ifstream in(plain);
  std::vector<std::string> texts;
  std::string line;
  while (texts.size() < count && std::getline(in, line)) {
    // In "1\tjpn\tX" the tabs are at 1 and 5, so the text starts at 6. With no tab at all, npos +
    // 1 wraps to 0 and the second search fails as well, so the row is skipped.
    const std::size_t second = line.find('\t', line.find('\t') + 1);
    if (second != std::string::npos) texts.push_back(line.substr(second + 1));
  }
  return texts;
}

std::set<std::string> textSpans(const std::vector<std::string>& texts) {
  std::set<std::string> spans;
  for (const std::string& text : texts) {
    // Cut by code points, since byte offsets could split a character. Three different characters
    // give 3 + 2 + 1 = 6 spans.
    const std::u32string cps = UnicodeConvert::detail::utf8ToUtf32(text);
    for (std::size_t p = 0; p < cps.size(); ++p)
      for (std::size_t n = 1; n <= std::min<std::size_t>(20, cps.size() - p); ++n)
        spans.insert(UnicodeConvert::detail::utf32ToUtf8(cps.substr(p, n)));
  }
  return spans;
}

SentenceCorpus::SentenceCorpus(const std::vector<std::string>& texts, const std::string& jmdictXml)
    : path_(dir_.file("corpus.db3")) {
  const std::set<std::string> spans = textSpans(texts);
  {
    // Closed at the end of this block, before the access point opens the same file.
    SQLite::Database db(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    loadJmdictXml(db, spans, jmdictXml);
    db.exec(createTableSql(Table::UniDic, false));
    loadUniDicLexicon(db, spans);
  }
  corpus_ = std::make_unique<Razudud::CorpusAccessPoint>(path_);
  corpus_->ensureIndexes();
  // These objects are handed raw pointers to ones made earlier; the members are declared in the
  // same order, so destruction runs from the last user back to corpus_.
  jmdict_ = std::make_unique<Search::DictSearch::JMDICT>(corpus_.get());
  unidict_ = std::make_unique<Search::DictSearch::UNIDICT>(corpus_.get());
  dict_ = std::make_unique<Tokenizer::JMDictTokenizerDict>(jmdict_.get());
  source_ = std::make_unique<Grammar::UniDicLemmatizerSource>(unidict_.get());
}

}  // namespace velra_test
