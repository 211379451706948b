// Search::SynonymsSearch: the Japanese WordNet synonym pairs of the corpus.
// Reached through Search::DictSearch::SYNONYMS; borrows the corpus.
#pragma once

#include <string>
#include <vector>

namespace Razudud {
class CorpusBase;
}

namespace Search {

class SynonymsSearch {
 public:
  explicit SynonymsSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  // One synonym lemma per pair of the word, repeats kept. A database error
  // keeps the lemmas read before it.
  std::vector<std::string> synonyms_by_word(const std::string& word) const;
  // Each word lemma once.
  std::vector<std::string> all_words() const;

 private:
  Razudud::CorpusBase* corpus;
};

}  // namespace Search
