/*
 * Drives the JMDICT front end over small test corpora and checks both the answers and the number
 * of timed calls behind them. The first test follows a search from the front end down to the
 * reading strategy and reads absolute counts. The second runs a table of entry lookups against one
 * shared object, so it compares counts before and after each row instead. A site name may be used
 * by the front end and the implementation alike, and then one lookup adds two calls to it.
 */
#include "search/dict_search_jmdict.h"

#include <gtest/gtest.h>

#include <functional>

#include "corpus/corpus_access_point.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"
#include "support/word_corpus.h"

using namespace velra_test::words;
using namespace velra_test::word_rows;

namespace {

TEST(DictSearchJmdict, FrontEndTimesItselfAndForwards) {
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(
      velra_test::makeTestCorpus(dir.path().string(), velra_test::CorpusForm::AsBuilt));
  {
    // Scoped to the inner block so that the destructor has run, and been counted, before the
    // checks after it.
    Search::DictSearch::JMDICT jmdict(&corpus);
    // The inner braces fill the request as an aggregate, and make_unique then moves that temporary
    // into the heap object.
    auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{"ねこ"});
    request->searchInReading = true;
    // The request is handed over by move, so the pointer is null afterwards and another search
    // would need a new request.
    EXPECT_EQ(jmdict.search(std::move(request)), std::vector<std::uint32_t>{kNeko});
    // A null request gives an empty list. It adds one front-end call to the "search" total of 5
    // and reaches none of the layers below.
    EXPECT_EQ(jmdict.search(nullptr), std::vector<std::uint32_t>{});
  }
  EXPECT_EQ(velra_test::timedCalls("JMDICT"), 1u);
  EXPECT_EQ(velra_test::timedCalls("~JMDICT"), 1u);
  // Front end twice, implementation, composite and the reading strategy once.
  EXPECT_EQ(velra_test::timedCalls("search"), 5u);
}

// Every entry lookup: the front end's site, then the implementation's own
// site where it has one, each once per call; the answer passes unchanged.
TEST(DictSearchJmdict, EntryLookupsTimeThemselvesAndForward) {
  velra_test::SettingsEnv env;
  velra_test::TempDir dir;
  Razudud::CorpusAccessPoint corpus(velra_test::makeWordCorpus(dir.path().string()));
  Search::DictSearch::JMDICT jmdict(&corpus);
  using Jmdict = Search::DictSearch::JMDICT;
  using Ids = Jmdict::Ids;
  using Texts = Jmdict::Texts;
  struct Case {
    const char* site;
    const char* implSite;  // null: only the front end times the call
    // Makes the lookup and compares its answer, which lets results of different types share one
    // table. It must make the call exactly once, because the loop expects fixed increases.
    std::function<bool(Jmdict&)> answers;
  };
  // The kYabai rows belong together: sense 1 is hidden, so gloss_by_id answers without "cool" and
  // "awesome", while gloss_by_sense still returns them when asked for sense 1.
  const Case cases[] = {
      {"id_by_kanji", "id_by_kanji", [](Jmdict& j) { return j.id_by_kanji("猫") == Ids{kNeko}; }},
      {"id_by_reading", "id_by_reading", [](Jmdict& j) { return j.id_by_reading("ねこ") == Ids{kNeko}; }},
      {"id_by_glossary", "id_by_glossary", [](Jmdict& j) { return j.id_by_glossary("cat") == Ids{kNeko}; }},
      {"all_surface_forms", "all_surface_forms", [](Jmdict& j) { return j.all_surface_forms().size() == 33; }},
      {"priority_tags", "priority_tags", [](Jmdict& j) { return j.priority_tags("たばこ") == Texts{"nf10"}; }},
      {"gloss_by_id", "gloss_by_id", [](Jmdict& j) { return j.gloss_by_id(kYabai) == Texts{"dangerous", "risky"}; }},
      {"gloss_by_sense", nullptr, [](Jmdict& j) { return j.gloss_by_sense(kYabai, 1) == Texts{"cool", "awesome"}; }},
      {"hiddenSenses", nullptr, [](Jmdict& j) { return j.hiddenSenses(kYabai) == std::unordered_set<int>{1}; }},
      {"allSensesHidden", nullptr, [](Jmdict& j) { return j.allSensesHidden(kKuso); }},
      {"corpusHasSenseNumbers", nullptr, [](Jmdict& j) { return j.corpusHasSenseNumbers(); }},
      {"reading_by_id", "read_by_id", [](Jmdict& j) { return j.reading_by_id(kNeko) == Texts{"ねこ"}; }},
      {"priority_score_by_id", "priority_score_by_id", [](Jmdict& j) { return j.priority_score_by_id(kTabako, "たばこ") == 139; }},
      {"relevantInfo_by_id", "misc_by_id", [](Jmdict& j) { return j.relevantInfo_by_id(kNeko) == Texts{"colloquial"}; }},
      {"sense_info_by_id", "sense_info_by_id", [](Jmdict& j) { return j.sense_info_by_id(kIku).size() == 3; }},
      {"kanji_by_id", "kanji_by_id", [](Jmdict& j) { return j.kanji_by_id(kNeko) == Texts{"猫"}; }},
      {"cross_refs_by_id", "cross_refs_by_id", [](Jmdict& j) { return j.cross_refs_by_id(kAgaru).size() == 3; }},
      {"homophones_by_reading", "homophones_by_reading", [](Jmdict& j) { return j.homophones_by_reading("ねこ") == Ids{kNeko}; }},
      {"antonyms_by_id", "antonyms_by_id", [](Jmdict& j) { return j.antonyms_by_id(kAgaru).size() == 4; }},
      {"all_possible_relevantInfo_values", "misc_list", [](Jmdict& j) { return j.all_possible_relevantInfo_values().size() == 10; }},
      {"all_possible_dialect_values", "dialect_list", [](Jmdict& j) { return j.all_possible_dialect_values().size() == 2; }},
      {"all_possible_fieldOfApplication_values", "fields_list", [](Jmdict& j) { return j.all_possible_fieldOfApplication_values() == Texts{"sports\nbaseball"}; }},
      {"all_possible_pos_values", "pos_list", [](Jmdict& j) { return j.all_possible_pos_values().size() == 7; }},
      {"pos_by_id", "pos_by_id", [](Jmdict& j) { return j.pos_by_id(kNeko) == Texts{"noun (common) (futsuumeishi)"}; }},
      {"id_by_fieldOfApplication", "id_by_field", [](Jmdict& j) { return j.id_by_fieldOfApplication("sports\nbaseball") == Ids{kAgaru2}; }},
      {"id_by_pos", "id_by_pos", [](Jmdict& j) { return j.id_by_pos("adjective (keiyoushi)") == Ids{kYabai}; }},
      {"id_by_relevantInfo", "id_by_misc", [](Jmdict& j) { return j.id_by_relevantInfo("colloquial") == Ids{kNeko}; }},
      {"id_by_dialect", "id_by_dialect", [](Jmdict& j) { return j.id_by_dialect("Kansai-ben") == Ids{kOokini}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    // Both counts are taken before the lookup, since all rows share the counters and only the
    // increase belongs to this row.
    const std::uint64_t site = velra_test::timedCalls(c.site);
    // The 0 merely fills the variable when there is no implementation site; that branch below does
    // not read it.
    const std::uint64_t impl = c.implSite ? velra_test::timedCalls(c.implSite) : 0;
    EXPECT_TRUE(c.answers(jmdict));
    if (!c.implSite) {
      EXPECT_EQ(velra_test::timedCalls(c.site), site + 1);
    } else if (std::string(c.implSite) == c.site) {
      // Both layers record under one name here: id_by_kanji goes from n to n + 2. The names are
      // compared as std::string because comparing two const char* would compare addresses.
      EXPECT_EQ(velra_test::timedCalls(c.site), site + 2);
    } else {
      EXPECT_EQ(velra_test::timedCalls(c.site), site + 1);
      // With two names each site rises by one, as when reading_by_id is answered through
      // read_by_id.
      EXPECT_EQ(velra_test::timedCalls(c.implSite), impl + 1);
    }
  }
}

}  // namespace
