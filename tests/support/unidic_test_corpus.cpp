/*
 * Builds a corpus file with lexicon rows in UniDic, then returns it as built or merges it into a
 * main corpus.
 */
#include "support/unidic_test_corpus.h"

#include <stdexcept>

#include "corpus/corpus_access_point.h"
#include "support/unidic_lexicon.h"

namespace velra_test {

const std::set<std::string>& uniDicSlice() {
  static const std::set<std::string> slice = {
      "食", "食べ", "食べる", "食べれ", "食べろ", "食べよ", "食べん", "たべる", "猫", "日",
      "日本", "本", "語", "私", "は", "が", "好き", "です", "東京", "行く", "ああ", "ショート",
      "ｓｈｏｒｔ", "short", "(‐c_,‐。)"};
  return slice;
}

std::string makeUniDicTestCorpus(const std::string& folder, CorpusForm form,
                                 const std::set<std::string>& surfaces) {
  const std::string built = folder + "/built.db3";
  {
    // The block ends this TestCorpus before the merge opens its file or the path is handed out.
    TestCorpus corpus(built);
    corpus.createTables();
    // UniDic is not in this list, so loadUniDicLexicon alone supplies that table's rows here.
    for (Dict dict : {Dict::JMdict, Dict::Kanjidic, Dict::KanjiVG, Dict::Tatoeba,
                      Dict::TatoebaAudio, Dict::WordNet, Dict::JLPT})
      corpus.fill(dict);
    loadUniDicLexicon(corpus.db(), surfaces);
  }
  if (form == CorpusForm::AsBuilt) return built;
  const std::string main = folder + "/main.db3";
  Razudud::CorpusAccessPoint corpus(main);
  if (!corpus.mergeDatabase(built)) throw std::runtime_error("merging the UniDic test corpus failed");
  return main;
}

}  // namespace velra_test
