/*
 * Finds example sentences, their translations and their recordings through an implementation built
 * on the corpus. Searches by form, reading or text give lists of ids, and an id then leads to the
 * sentence, its English or Russian translations, or an audio number. Queries by form and reading
 * come in pairs, plain and voiced, where the voiced one calls a separate method of the
 * implementation instead of filtering the plain result. Limits, counts and ids are passed on as
 * given.
 */
#include "search/dict_search_tatoeba.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/tatoeba_search.h"

namespace Search {

using Ids = DictSearch::TATOEBA::Ids;
using Texts = DictSearch::TATOEBA::Texts;

DictSearch::TATOEBA::TATOEBA(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("TATOEBA");
  impl.build(corpus);
}

DictSearch::TATOEBA::~TATOEBA() {
  { VELRA_TIMED_AS("~TATOEBA"); }
  // The braced timer scope is closed here, so the implementation goes outside it.
  impl.reset();
}

std::string DictSearch::TATOEBA::tatoeba_example(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_example");
  return impl->tatoeba_example(id);
}

Texts DictSearch::TATOEBA::tatoeba_translation_eng(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_translation_eng");
  return impl->tatoeba_translation_eng(id);
}

Texts DictSearch::TATOEBA::tatoeba_translation_rus(unsigned int id) const {
  VELRA_TIMED_AS("tatoeba_translation_rus");
  return impl->tatoeba_translation_rus(id);
}

// limit is unsigned and unchecked: a negative argument converts to a huge value, -1 to
// 18446744073709551615.
Ids DictSearch::TATOEBA::examples_for_plain_form(const std::string& plainForm,
                                                 std::uint64_t limit) const {
  VELRA_TIMED_AS("examples_for_plain_form");
  return impl->examples_for_plain_form(plainForm, limit);
}

// The limit goes to the voiced query itself; filtering a plain result already cut to 10 could
// leave fewer than 10.
Ids DictSearch::TATOEBA::voiced_examples_for_plain_form(const std::string& plainForm,
                                                        std::uint64_t limit) const {
  VELRA_TIMED_AS("voiced_examples_for_plain_form");
  return impl->voiced_examples_for_plain_form(plainForm, limit);
}

Ids DictSearch::TATOEBA::examples_for_reading(const std::string& reading,
                                              std::uint64_t limit) const {
  VELRA_TIMED_AS("examples_for_reading");
  return impl->example_ids_by_reading(reading, limit);
}

Ids DictSearch::TATOEBA::voiced_examples_for_reading(const std::string& reading,
                                                     std::uint64_t limit) const {
  VELRA_TIMED_AS("voiced_examples_for_reading");
  return impl->example_ids_by_reading_with_audio(reading, limit);
}

// Takes no limit, unlike the lookups by plain form and reading, so the caller can't bound the
// length of the result.
Ids DictSearch::TATOEBA::examples_for_inflected_form(const std::string& writtenForm) const {
  VELRA_TIMED_AS("examples_for_inflected_form");
  return impl->example_ids_by_inflected_form(writtenForm);
}

Ids DictSearch::TATOEBA::voiced_examples_for_inflected_form(const std::string& writtenForm) const {
  VELRA_TIMED_AS("voiced_examples_for_inflected_form");
  return impl->example_ids_by_inflected_form_with_audio(writtenForm);
}

Ids DictSearch::TATOEBA::examples_by_english_text(const std::string& text,
                                                  std::uint64_t limit) const {
  VELRA_TIMED_AS("examples_by_english_text");
  return impl->examples_by_english_text(text, limit);
}

// The three operations only the host calls carry no front-end timer.
Ids DictSearch::TATOEBA::random_translated_examples(std::uint64_t count) const {
  return impl->random_translated_examples(count);
}

Ids DictSearch::TATOEBA::examples_containing(const std::string& text, std::uint64_t count) const {
  return impl->examples_containing(text, count);
}

Ids DictSearch::TATOEBA::translated_examples_exactly(const std::string& text) const {
  return impl->translated_examples_exactly(text);
}

// Leads from an example id to an audio number. Author and license below are asked by audio id, and
// since both kinds are unsigned int, passing an example id there compiles.
unsigned int DictSearch::TATOEBA::audio_for_example(unsigned int id) const {
  VELRA_TIMED_AS("audio_for_example");
  return impl->audio_for_example(id);
}

std::string DictSearch::TATOEBA::url_for_audio_example(unsigned int number) const {
  VELRA_TIMED_AS("url_for_audio_example");
  return impl->url_for_audio_example(number);
}

std::string DictSearch::TATOEBA::author_for_audio_example(unsigned int audioId) const {
  VELRA_TIMED_AS("author_for_audio_example");
  return impl->author_for_audio_example(audioId);
}

std::string DictSearch::TATOEBA::license_for_audio_example(unsigned int audioId) const {
  VELRA_TIMED_AS("license_for_audio_example");
  return impl->license_for_audio_example(audioId);
}

// impl->search takes the pointer itself, so a null request is the implementation's to answer.
Ids DictSearch::TATOEBA::search(std::unique_ptr<SearchRequest> request) const {
  VELRA_TIMED_AS("search");
  return impl->search(request);
}

}  // namespace Search
