// Search::DictSearch::JLPT: the front end of the JLPT word search. Each
// operation but level_by_word times itself; all forward to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "velra_export.h"

namespace Search {

class JlptSearch;

class VELRA_API DictSearch::JLPT {
 public:
  explicit JLPT(Razudud::CorpusBase* corpus);
  ~JLPT();
  JLPT(const JLPT&) = delete;
  JLPT& operator=(const JLPT&) = delete;

  // Ids of the words of the level (1 to 5); of every level for 0.
  std::vector<std::uint32_t> get_words(std::uint32_t level) const;
  // Ids of the level's words that are the plain form of a sentence with audio.
  std::vector<std::uint32_t> get_voiced_words(std::uint32_t level) const;
  // Empty when absent.
  std::string get_word_by_id(std::uint32_t id) const;
  // 0 when absent.
  int level_by_word(const std::string& word) const;
  // 0 when absent.
  std::uint32_t get_id_by_word(const std::string& word) const;

 private:
  CorpusBound<JlptSearch> impl;
};

}  // namespace Search
