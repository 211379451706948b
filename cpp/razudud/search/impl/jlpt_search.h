// Search::JlptSearch: the JLPT word lists of the corpus, by level, by id and
// by word. Reached through Search::DictSearch::JLPT; borrows the corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "razudud/search/impl/statement_cache.h"

namespace Razudud {
class CorpusBase;
}

namespace Search {

class JlptSearch {
 public:
  explicit JlptSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  // Ids of the words of the level (1 to 5); of every level for 0.
  std::vector<std::uint32_t> get_words(std::uint32_t level) const;
  // Ids of the level's words that are the plain form of a sentence with audio.
  std::vector<std::uint32_t> get_voiced_words(std::uint32_t level) const;
  // Empty when absent.
  std::string get_word_by_id(std::uint32_t id) const;
  // The level of the first row holding the word; 0 when absent.
  int level_by_word(const std::string& word) const;
  // The id of the first row holding the word; 0 when absent.
  std::uint32_t get_id_by_word(const std::string& word) const;

 private:
  Razudud::CorpusBase* corpus;
  mutable StatementCache statements;  // get_word_by_id and level_by_word
};

}  // namespace Search
