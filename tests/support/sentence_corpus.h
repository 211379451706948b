// Real Tatoeba sentences and a corpus made for them: the entries of the real
// JMdict-layout file and the rows of Debian's UniDic lexicon whose forms are
// spans of the sentences, which is all a tokenizer or the lemmatizer asks
// about, so that their answers are those of the whole dictionaries.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "support/temp_dir.h"
#include "tokenizer/jmdict_tokenizer_dict.h"

namespace velra_test {

// The texts of the first `count` rows of a Tatoeba sentences file (bzip2,
// `id TAB lang TAB text`); throws std::runtime_error when it does not unpack.
std::vector<std::string> tatoebaSentences(const std::filesystem::path& bz2, std::size_t count);

// Every span of up to 20 code points of the texts: the most that a
// tokenizer or the lemmatizer looks up at one position.
std::set<std::string> textSpans(const std::vector<std::string>& texts);

class SentenceCorpus {
 public:
  // The entries and rows for the spans of `texts`, from the JMdict-layout
  // file at jmdictXml and the UniDic lexicon.
  SentenceCorpus(const std::vector<std::string>& texts, const std::string& jmdictXml);

  const std::string& path() const { return path_; }
  Search::DictSearch::JMDICT& jmdict() { return *jmdict_; }
  const Tokenizer::JMDictTokenizerDict& dict() const { return *dict_; }
  const Grammar::UniDicLemmatizerSource& source() const { return *source_; }

 private:
  TempDir dir_;
  std::string path_;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus_;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict_;
  std::unique_ptr<Search::DictSearch::UNIDICT> unidict_;
  std::unique_ptr<Tokenizer::JMDictTokenizerDict> dict_;
  std::unique_ptr<Grammar::UniDicLemmatizerSource> source_;
};

}  // namespace velra_test
