/*
 * Forwards word and level lookups to an implementation built from the corpus in the constructor,
 * passing each argument on unchecked.
 */
#include "search/dict_search_jlpt.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/jlpt_search.h"

namespace Search {

DictSearch::JLPT::JLPT(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("JLPT");
  impl.build(corpus);
}

DictSearch::JLPT::~JLPT() {
  { VELRA_TIMED_AS("~JLPT"); }
  // The timer's braces have closed by now, so the release runs outside them.
  impl.reset();
}

std::vector<std::uint32_t> DictSearch::JLPT::get_words(std::uint32_t level) const {
  VELRA_TIMED_AS("get_words");
  return impl->get_words(level);
}

std::vector<std::uint32_t> DictSearch::JLPT::get_voiced_words(std::uint32_t level) const {
  VELRA_TIMED_AS("get_voiced_words");
  return impl->get_voiced_words(level);
}

std::string DictSearch::JLPT::get_word_by_id(std::uint32_t id) const {
  VELRA_TIMED_AS("get_word_by_id");
  return impl->get_word_by_id(id);
}

// Carries no timer here, unlike its neighbours, and returns a signed int although the level
// arguments elsewhere are unsigned.
int DictSearch::JLPT::level_by_word(const std::string& word) const {
  return impl->level_by_word(word);
}

std::uint32_t DictSearch::JLPT::get_id_by_word(const std::string& word) const {
  VELRA_TIMED_AS("get_id_by_word");
  return impl->get_id_by_word(word);
}

}  // namespace Search
