// Search::DictSearch::TATOEBA: the front end of the example-sentence search.
// Each operation times itself (three do not) and forwards to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "search/search_request.h"
#include "velra_export.h"

namespace Search {

class TatoebaSearch;

class VELRA_API DictSearch::TATOEBA {
 public:
  using Ids = std::vector<unsigned int>;
  using Texts = std::vector<std::string>;

  explicit TATOEBA(Razudud::CorpusBase* corpus);
  ~TATOEBA();
  TATOEBA(const TATOEBA&) = delete;
  TATOEBA& operator=(const TATOEBA&) = delete;

  // The Japanese sentence, "" when no sentence has the id.
  std::string tatoeba_example(unsigned int id) const;
  Texts tatoeba_translation_eng(unsigned int id) const;
  Texts tatoeba_translation_rus(unsigned int id) const;

  // Sentences indexed under a word. A limit of 0, or one too large for a
  // 64-bit SQL integer (a negative one passed through), means no limit.
  Ids examples_for_plain_form(const std::string& plainForm, std::uint64_t limit) const;
  Ids voiced_examples_for_plain_form(const std::string& plainForm, std::uint64_t limit) const;
  Ids examples_for_reading(const std::string& reading, std::uint64_t limit) const;
  Ids voiced_examples_for_reading(const std::string& reading, std::uint64_t limit) const;
  Ids examples_for_inflected_form(const std::string& writtenForm) const;
  Ids voiced_examples_for_inflected_form(const std::string& writtenForm) const;

  // Sentences with an English translation containing the text, ascending.
  Ids examples_by_english_text(const std::string& text, std::uint64_t limit) const;
  // Up to count translated sentences in random order (count above the
  // 64-bit SQL range: all of them).
  Ids random_translated_examples(std::uint64_t count) const;
  Ids examples_containing(const std::string& text, std::uint64_t count) const;
  Ids translated_examples_exactly(const std::string& text) const;

  // The recording of a sentence, 0 when it has none.
  unsigned int audio_for_example(unsigned int id) const;
  std::string url_for_audio_example(unsigned int number) const;
  std::string author_for_audio_example(unsigned int audioId) const;
  std::string license_for_audio_example(unsigned int audioId) const;

  // Sentence ids by reading, plain form, written form and translation,
  // ascending and each once; an empty request finds nothing.
  Ids search(std::unique_ptr<SearchRequest> request) const;

 private:
  CorpusBound<TatoebaSearch> impl;
};

}  // namespace Search
