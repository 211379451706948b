// Search::TatoebaSearch: example-sentence questions on the corpus's Tatoeba
// tables. Reached only through Search::DictSearch::TATOEBA; borrows the corpus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "razudud/search/impl/lru_cache.h"
#include "razudud/search/impl/statement_cache.h"
#include "search/search_request.h"

namespace Razudud {
// A forward declaration is enough because this header only stores and passes a pointer; code that
// reaches into the corpus needs the full definition.
class CorpusBase;
}

namespace Search {

// The operations are const for the caller; the statement cache and the two
// result caches change underneath them, so one thread at a time.
class TatoebaSearch {
 public:
  using Ids = std::vector<unsigned int>;
  using Texts = std::vector<std::string>;

  // Passed to both result caches below, each with its own allowance, so a change here resizes the
  // two together.
  static constexpr std::size_t kCacheCapacity = 2048;

  // Stores the pointer without taking ownership, so the corpus has to outlive this object.
  explicit TatoebaSearch(Razudud::CorpusBase* corpus) : corpus(corpus) {}

  std::string tatoeba_example(unsigned int id) const;
  // One sentence can have several translations, hence a list; an empty list is the only way this
  // type can say there are none.
  Texts tatoeba_translation_eng(unsigned int id) const;
  Texts tatoeba_translation_rus(unsigned int id) const;

  Ids examples_for_plain_form(const std::string& plainForm, std::uint64_t limit) const;
  Ids voiced_examples_for_plain_form(const std::string& plainForm, std::uint64_t limit) const;
  Ids example_ids_by_reading(const std::string& reading, std::uint64_t limit) const;
  Ids example_ids_by_reading_with_audio(const std::string& reading, std::uint64_t limit) const;
  // Takes no limit, unlike the searches by reading, so the caller cannot bound the size of the
  // result.
  Ids example_ids_by_inflected_form(const std::string& writtenForm) const;
  Ids example_ids_by_inflected_form_with_audio(const std::string& writtenForm) const;

  Ids examples_by_english_text(const std::string& text, std::uint64_t limit) const;
  Ids random_translated_examples(std::uint64_t count) const;
  Ids examples_containing(const std::string& text, std::uint64_t count) const;
  Ids translated_examples_exactly(const std::string& text) const;

  unsigned int audio_for_example(unsigned int id) const;
  std::string url_for_audio_example(unsigned int number) const;
  std::string author_for_audio_example(unsigned int audioId) const;
  std::string license_for_audio_example(unsigned int audioId) const;

  // The front end keeps the request; every search runs all four strategies.
  Ids search(std::unique_ptr<SearchRequest>& request) const;

 private:
  Ids plainFormQuery(const std::string& plainForm, std::uint64_t limit) const;
  Ids voicedIndexQuery(const char* sql, const std::string& word, std::uint64_t limit) const;
  Ids inflectedFormQuery(const char* sql, const std::string& writtenForm) const;
  Texts translationQuery(const char* sql, unsigned int id) const;
  bool hasEnglishTextIndex() const;
  bool beyondLikePattern(const std::string& text) const;
  // `match` is a pointer so that a caller can pass none, which the reference `text` does not
  // allow.
  Ids englishTextQuery(const std::string& text, const std::string* match,
                       std::uint64_t limit) const;
  Ids randomTranslatedQuery(const char* sql, const std::string* text, std::uint64_t count) const;

  Razudud::CorpusBase* corpus;
  mutable StatementCache statements;
  // The key is a single string, so whatever else an answer depends on, such as a limit, has to be
  // part of that string or be handled by the code that uses the cache.
  mutable LruCache<std::string, Ids> plainFormCache{kCacheCapacity};
  mutable LruCache<unsigned int, std::string> exampleCache{kCacheCapacity};
};

}  // namespace Search
