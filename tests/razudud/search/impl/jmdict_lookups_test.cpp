/*
 * Checks the direct lookups of JmdictSearch: from a text to entry ids, from an entry id to its
 * texts, and the lists of distinct values. The parameterised tests run once on a corpus as built
 * and once on a merged one, and expect the same answers from both. Within a test one search object
 * serves all calls, so its caches carry over from call to call while SQL written through the
 * fixture changes the tables beneath them. Two further tests use databases whose JMdict tables are
 * missing or empty, to tell an error from an answer without rows.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "razudud/search/impl/jmdict_search.h"
#include "support/temp_dir.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::words;
using namespace velra_test::word_rows;
using Search::JmdictSearch;
using Ids = JmdictSearch::Ids;
using Texts = JmdictSearch::Texts;

namespace {

// Makes answers without a promised order comparable. Duplicates stay in, so the number of matching
// rows is still checked.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class JmdictLookups : public ::testing::TestWithParam<velra_test::CorpusForm> {
 protected:
  JmdictSearch& search() { return search_; }
  void write(const std::string& sql) { file_.write(sql); }

  // Must be declared before search_, which is built from its corpus pointer; members are also
  // destroyed in reverse, so the search goes before the corpus it reads.
  velra_test::WordCorpusFile file_{velra_test::SenseNumbers::Recorded, GetParam()};
  JmdictSearch search_{file_.corpus()};
};

// The member pointer lets one table drive both the writing and the reading lookup, as the two
// share a signature.
struct IdCase {
  Ids (JmdictSearch::*lookup)(const std::string&);
  const char* text;
  Ids ids;
};

TEST_P(JmdictLookups, IdsOfWritingsAndReadingsComeUntaggedThenPrioritisedThenByIdText) {
  // For 生物 the prioritised untagged entry leads, then 1000, 1002 and 999 in text order ("1002"
  // sorts before "999"), and the tagged 1001 ends the list. For せいぶつ the same 1001 comes first, so
  // the rank belongs to the matched form and not to the entry.
  const IdCase cases[] = {
      // 1001 is tagged although it has ke_pri; ids compare as text.
      {&JmdictSearch::id_by_kanji, "生物", {kOrderPri, kOrder1000, kOrder1002, kOrder999, kOrder1001}},
      {&JmdictSearch::id_by_kanji, "猫", {kNeko}},
      {&JmdictSearch::id_by_kanji, "ねこ", {}},
      {&JmdictSearch::id_by_kanji, "", {}},  // NULL is not the empty text
      {&JmdictSearch::id_by_reading, "せいぶつ", {kOrder1001, kOrder1000, kOrder999}},
      {&JmdictSearch::id_by_reading, "あがる", {kAgaru, kAgaru2}},
      {&JmdictSearch::id_by_reading, "タバコ", {kTabako, kTabakoKana}},
      {&JmdictSearch::id_by_reading, "", {kOrder1002}},
      {&JmdictSearch::id_by_reading, "生物", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ((search().*c.lookup)(c.text), c.ids);
  }
  // Enough misses that the lookups answer most of them without a query:
  // every answer stays what the query gives, the empty text included.
  for (std::size_t i = 0; i <= Search::AbsentTexts::kMissesBeforeLoad; ++i) {
    search().id_by_kanji("無" + std::to_string(i));
    search().id_by_reading("む" + std::to_string(i));
  }
  // The second round repeats texts just asked, so an answer remembered from the first round has to
  // be the same as well.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("after the misses: ") + c.text);
      EXPECT_EQ((search().*c.lookup)(c.text), c.ids);
    }
}

TEST_P(JmdictLookups, IdsByGlossPosFieldDialectAndMiscKeepEveryMatchingRow) {
  struct Case {
    // std::function takes a member pointer and passes the first argument as the object, so the
    // lookups can be listed below without lambdas.
    std::function<Ids(JmdictSearch&, const std::string&)> lookup;
    const char* text;
    Ids ids;  // sorted: these lookups impose no order
  };
  // One id comes back per matching row: "crap" is found twice in kKuso and gives it twice. The
  // comparison is exact and takes the whole stored value, so "sports" does not find
  // "sports\nbaseball", "Kyoto-ben" does not find the pair it is part of, and "Slang" does not
  // find "slang".
  const Case cases[] = {
      {&JmdictSearch::id_by_glossary, "crap", {kKuso, kKuso}},
      {&JmdictSearch::id_by_glossary, "to eat", {kTaberu, kKuu}},
      {&JmdictSearch::id_by_glossary, "есть", {}},
      {&JmdictSearch::id_by_glossary, "To eat", {}},
      {&JmdictSearch::id_by_pos, "interjection (kandoushi)", {kKuso, kArigatou}},
      {&JmdictSearch::id_by_pos, "noun (common) (futsuumeishi)", {kKuso, kKuso, kNeko, kNihon}},
      {&JmdictSearch::id_by_field, "sports\nbaseball", {kAgaru2}},
      {&JmdictSearch::id_by_field, "sports", {}},
      {&JmdictSearch::id_by_dialect, "Kansai-ben", {kOokini}},
      {&JmdictSearch::id_by_dialect, "Kansai-ben\nKyoto-ben", {kAgaru2}},
      {&JmdictSearch::id_by_dialect, "Kyoto-ben", {}},
      {&JmdictSearch::id_by_misc, "slang", {kYabai, kGozaru, kIku, kIrassharu}},
      {&JmdictSearch::id_by_misc, "Slang", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both sides are sorted but not made unique, so {kKuso} would not pass for {kKuso, kKuso}.
    EXPECT_EQ(sorted(c.lookup(search(), c.text)), sorted(c.ids));
  }
}

TEST_P(JmdictLookups, TextsOfOneEntry) {
  struct Case {
    std::function<Texts(JmdictSearch&, unsigned int)> lookup;
    unsigned int id;
    Texts texts;
  };
  // Unlike the value lists, these answers keep empty texts and repeats: kKuso has "vulgar
  // expression or word" twice, and kIku has two empty notes before its third. An entry with no
  // written form and the unknown id 42 give an empty list, not a list with one empty text. The
  // order is compared as it comes.
  const Case cases[] = {
      {&JmdictSearch::kanji_by_id, kOrder1000, {"生物", ""}},
      {&JmdictSearch::kanji_by_id, kOokini, {}},
      {&JmdictSearch::read_by_id, kNihon, {"にほん", "にっぽん"}},
      {&JmdictSearch::read_by_id, kTabako, {"たばこ", "タバコ"}},
      {&JmdictSearch::pos_by_id, kKuso, {"", "interjection (kandoushi)", "noun (common) (futsuumeishi)"}},
      {&JmdictSearch::pos_by_id, kTaberu, {"Ichidan verb", "transitive verb"}},
      {&JmdictSearch::misc_by_id, kKuso, {"derogatory", "vulgar expression or word", "vulgar expression or word"}},
      {&JmdictSearch::misc_by_id, kYabai, {"", "slang", "word usually written using kana alone"}},
      {&JmdictSearch::sense_info_by_id, kIku, {"", "", "used in set phrases"}},
      {&JmdictSearch::sense_info_by_id, kNeko, {"", "from the shamisen's cat skin"}},
      {&JmdictSearch::sense_info_by_id, 42, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.lookup(search(), c.id), c.texts);
  }
}

TEST_P(JmdictLookups, ValueListsAreDistinctAscendingAndWithoutEmptyValues) {
  EXPECT_EQ(search().misc_list(),
            (Texts{"archaic", "colloquial", "derogatory",
                   "honorific or respectful (sonkeigo) language", "humble (kenjougo) language",
                   "polite (teineigo) language", "rare term", "slang", "vulgar expression or word",
                   "word usually written using kana alone"}));
  // Tags joined by a newline count as one value and are not split, so "Kansai-ben" is listed both
  // alone and as the start of a pair. The shorter text sorts first, being a prefix of the longer.
  EXPECT_EQ(search().dialect_list(), (Texts{"Kansai-ben", "Kansai-ben\nKyoto-ben"}));
  EXPECT_EQ(search().fields_list(), Texts{"sports\nbaseball"});
  // Ascending means by character code: the capitals of "Godan" and "Ichidan" come before the small
  // "a" of "adjective".
  EXPECT_EQ(search().pos_list(),
            (Texts{"Godan verb with 'mu' ending", "Godan verb with 'u' ending", "Ichidan verb",
                   "adjective (keiyoushi)", "interjection (kandoushi)",
                   "noun (common) (futsuumeishi)", "transitive verb"}));
  // The method's order is left open, so both sides are sorted. Each form has to come once, even
  // タバコ, which is a writing and a reading, or 生物, which several entries share; the empty reading
  // of one entry must not show up.
  Texts forms = search().all_surface_forms();
  std::sort(forms.begin(), forms.end());
  Texts expected = {"食べる", "食う", "飲む", "猫", "日本", "矢場い", "糞", "行く", "上がる",
                    "上げる", "下がる", "挙がる", "煙草", "タバコ", "生物", "たべる", "くう",
                    "のむ", "ねこ", "にほん", "にっぽん", "ありがとう", "やばい", "くそ", "いく",
                    "おおきに", "いらっしゃる", "ござる", "あがる", "あげる", "さがる", "たばこ",
                    "せいぶつ"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(forms, expected);
}

TEST_P(JmdictLookups, CachedLookupsReadTheDatabaseOnce) {
  tinylog::Capture cap;
  // These three calls fill the caches. Id 77 has no rows yet, so its empty answer is the one that
  // tests whether empty results are remembered too.
  EXPECT_EQ(search().id_by_kanji("猫"), Ids{kNeko});
  EXPECT_EQ(search().kanji_by_id(77), Texts{});
  EXPECT_EQ(search().read_by_id(kNeko), Texts{"ねこ"});
  // After this, 猫 belongs to entry 77 alone and no reading is left. A fresh query would give 77,
  // {"猫"} and an empty list, so the old answers below can come only from the caches.
  write("DELETE FROM KanjiElement; DELETE FROM ReadElement;"
        "INSERT INTO KanjiElement (entry_id, keb) VALUES ('77', '猫');");
  EXPECT_EQ(search().id_by_kanji("猫"), Ids{kNeko});
  EXPECT_EQ(search().kanji_by_id(77), Texts{});
  EXPECT_EQ(search().read_by_id(kNeko), Texts{"ねこ"});
  // The uncached lookups see the change.
  EXPECT_EQ(search().all_surface_forms(), Texts{"猫"});
  // The search line is logged on every call, cached or not: 猫 is looked up twice and announced
  // twice.
  int announced = 0;
  for (const auto& text : cap.texts(tinylog::debug)) announced += text == "Kanji search: 猫\n";
  EXPECT_EQ(announced, 2);
}

TEST_P(JmdictLookups, ADatabaseErrorIsLoggedAndNotCached) {
  // Renaming makes the queries fail but keeps the rows, so that renaming back restores the same
  // data for the second half.
  write("ALTER TABLE ReadElement RENAME TO ReadAside; ALTER TABLE POS RENAME TO PosAside;");
  tinylog::Capture cap;
  EXPECT_EQ(search().id_by_reading("ねこ"), Ids{});
  EXPECT_EQ(search().pos_by_id(kNeko), Texts{});
  EXPECT_TRUE(cap.contains("Exception: no such table: ReadElement at id_by_reading "));
  EXPECT_TRUE(cap.contains("Exception: no such table: POS at pos_by_id "));
  write("ALTER TABLE ReadAside RENAME TO ReadElement; ALTER TABLE PosAside RENAME TO POS;");
  // The same arguments as in the failed calls. Had the empty answers been remembered, they would
  // come back here although the tables are readable again.
  EXPECT_EQ(search().id_by_reading("ねこ"), Ids{kNeko});
  EXPECT_EQ(search().pos_by_id(kNeko), Texts{"noun (common) (futsuumeishi)"});
}

INSTANTIATE_TEST_SUITE_P(BuiltAndMerged, JmdictLookups,
                         ::testing::Values(velra_test::CorpusForm::AsBuilt,
                                           velra_test::CorpusForm::Merged));

TEST(JmdictLookupsWithoutTables, EveryLookupLogsUnderItsMethodAndAnswersEmpty) {
  velra_test::TempDir dir;
  // Only the JLPT dictionary is filled in, so the connection works but the JMdict queries have no
  // tables to read.
  velra_test::TestCorpus(dir.file("jlpt.db3")).fill(velra_test::Dict::JLPT);
  Razudud::CorpusAccessPoint corpus(dir.file("jlpt.db3"));
  JmdictSearch search(&corpus);
  struct Case {
    const char* method;
    // Returning the size lets lookups of ids and lookups of texts share one table of cases.
    std::function<std::size_t(JmdictSearch&)> size;
  };
  const Case cases[] = {
      {"id_by_kanji", [](JmdictSearch& s) { return s.id_by_kanji("猫").size(); }},
      {"id_by_reading", [](JmdictSearch& s) { return s.id_by_reading("ねこ").size(); }},
      {"id_by_glossary", [](JmdictSearch& s) { return s.id_by_glossary("cat").size(); }},
      {"id_by_pos", [](JmdictSearch& s) { return s.id_by_pos("noun").size(); }},
      {"id_by_field", [](JmdictSearch& s) { return s.id_by_field("food").size(); }},
      {"id_by_dialect", [](JmdictSearch& s) { return s.id_by_dialect("ksb").size(); }},
      {"id_by_misc", [](JmdictSearch& s) { return s.id_by_misc("slang").size(); }},
      {"kanji_by_id", [](JmdictSearch& s) { return s.kanji_by_id(kNeko).size(); }},
      {"read_by_id", [](JmdictSearch& s) { return s.read_by_id(kNeko).size(); }},
      {"pos_by_id", [](JmdictSearch& s) { return s.pos_by_id(kNeko).size(); }},
      {"misc_by_id", [](JmdictSearch& s) { return s.misc_by_id(kNeko).size(); }},
      {"sense_info_by_id", [](JmdictSearch& s) { return s.sense_info_by_id(kNeko).size(); }},
      {"misc_list", [](JmdictSearch& s) { return s.misc_list().size(); }},
      {"dialect_list", [](JmdictSearch& s) { return s.dialect_list().size(); }},
      {"fields_list", [](JmdictSearch& s) { return s.fields_list().size(); }},
      {"pos_list", [](JmdictSearch& s) { return s.pos_list().size(); }},
      {"all_surface_forms", [](JmdictSearch& s) { return s.all_surface_forms().size(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // A new capture for each case, so that the line checked below comes from this method and not
    // from one called earlier.
    tinylog::Capture cap;
    EXPECT_EQ(c.size(search), 0u);
    EXPECT_TRUE(cap.contains(std::string(" at ") + c.method + " "));
  }
}

TEST(JmdictLookupsWithoutTables, EmptyJmdictTablesGiveEmptyListsWithoutErrors) {
  velra_test::TempDir dir;
  // The tables exist but have no rows. The lists are empty as in the test above, but here that is
  // a true answer and nothing may be logged as an exception.
  velra_test::TestCorpus(dir.file("empty.db3")).createTables();
  Razudud::CorpusAccessPoint corpus(dir.file("empty.db3"));
  JmdictSearch search(&corpus);
  tinylog::Capture cap;
  EXPECT_EQ(search.all_surface_forms(), Texts{});
  EXPECT_EQ(search.pos_list(), Texts{});
  EXPECT_EQ(search.id_by_kanji("猫"), Ids{});
  EXPECT_FALSE(cap.contains("Exception"));
}

}  // namespace
