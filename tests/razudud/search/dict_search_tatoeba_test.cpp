/*
 * Calls the TATOEBA front end over a test corpus and then compares the total recorded at each
 * timing site. The lookups cover sentences by reading, plain form, inflected form and English
 * text, followed by translations and audio details. Where both layers share a site name one call
 * counts twice, so the table below depends on how often the block above calls each operation.
 */
#include "search/dict_search_tatoeba.h"

#include <gtest/gtest.h>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

using namespace velra_test::sentences;
using Ids = Search::DictSearch::TATOEBA::Ids;

namespace {

TEST(DictSearchTatoeba, FrontEndTimesItselfAndForwards) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::AsBuilt));
  {
    const Search::DictSearch::TATOEBA tatoeba(&corpus);
    EXPECT_EQ(tatoeba.examples_for_reading("ねこ", 2).size(), 2u);
    // A last argument of 0 does not mean no results: three come back here, whereas 2 and 1 cap the
    // neighbouring lists. kCatIsCat is listed twice, so repeats are kept; its sentence contains 猫
    // twice.
    EXPECT_EQ(tatoeba.voiced_examples_for_reading("ねこ", 0), (Ids{kCatLiked, kCatIsCat, kCatIsCat}));
    EXPECT_EQ(tatoeba.examples_for_plain_form("猫", 0).size(), 4u);
    EXPECT_EQ(tatoeba.voiced_examples_for_plain_form("猫", 1).size(), 1u);
    EXPECT_EQ(tatoeba.examples_for_inflected_form("食べました"), Ids{kBreakfast});
    EXPECT_EQ(tatoeba.voiced_examples_for_inflected_form("食べました"), Ids{});
    // Letter case is ignored but word endings are not: "CATS" does not find kCatIsCat, whose
    // translation is "A cat is a cat."
    EXPECT_EQ(tatoeba.examples_by_english_text("CATS", 0), Ids{kCatLiked});
    // The choice is random, so only the number of results can be checked.
    EXPECT_EQ(tatoeba.random_translated_examples(1).size(), 1u);
    EXPECT_EQ(tatoeba.examples_containing("食べ", 5), Ids{kBreakfast});
    // This needs the whole sentence, including its full stop, whereas the lookup above accepts the
    // fragment 食べ.
    EXPECT_EQ(tatoeba.translated_examples_exactly("猫は猫です。"), Ids{kCatIsCat});
    EXPECT_EQ(tatoeba.tatoeba_example(kCatIsCat), "猫は猫です。");
    EXPECT_EQ(tatoeba.tatoeba_translation_eng(kCatIsCat), std::vector<std::string>{"A cat is a cat."});
    EXPECT_EQ(tatoeba.tatoeba_translation_rus(kCatIsCat), std::vector<std::string>{});
    EXPECT_EQ(tatoeba.audio_for_example(kCatIsCat), 20451u);
    EXPECT_EQ(tatoeba.author_for_audio_example(4705), "arnab");
    EXPECT_EQ(tatoeba.license_for_audio_example(4705), "CC BY 4.0");
    EXPECT_EQ(tatoeba.url_for_audio_example(20451), "https://tatoeba.org/en/audio/download/20451");
    auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{"たべる"});
    EXPECT_EQ(tatoeba.search(std::move(request)), Ids{kBreakfast});
    EXPECT_EQ(tatoeba.search(nullptr), Ids{});
  }
  struct Case {
    const char* site;
    // The total for the site name across both layers, not for the front end alone.
    std::uint64_t calls;
  };
  // Front-end sites, then the implementation's where its name differs; the
  // three host-only operations are timed by the implementation alone.
  const Case cases[] = {
      {"TATOEBA", 1}, {"~TATOEBA", 1},
      {"examples_for_reading", 1}, {"example_ids_by_reading", 1},
      {"voiced_examples_for_reading", 1}, {"example_ids_by_reading_with_audio", 1},
      {"examples_for_inflected_form", 1}, {"example_ids_by_inflected_form", 1},
      {"voiced_examples_for_inflected_form", 1}, {"example_ids_by_inflected_form_with_audio", 1},
      {"examples_for_plain_form", 2}, {"voiced_examples_for_plain_form", 2},
      {"examples_by_english_text", 2}, {"tatoeba_example", 2},
      {"tatoeba_translation_eng", 2}, {"tatoeba_translation_rus", 2},
      {"audio_for_example", 2}, {"url_for_audio_example", 2},
      {"author_for_audio_example", 2}, {"license_for_audio_example", 2},
      {"random_translated_examples", 1}, {"examples_containing", 1},
      {"translated_examples_exactly", 1},
      // Front end twice, implementation twice, composite and four leaves once.
      {"search", 9},
  };
  // The 9 for "search" is 2 + 2 + 1 + 4. The null request is timed by front end and implementation
  // but gets no further, so the composite and its leaves count only the real one.
  for (const auto& c : cases) EXPECT_EQ(velra_test::timedCalls(c.site), c.calls) << c.site;
}

}  // namespace
