/*
 * Runs the dictionary front door, Search::DictSearch, against real SQLite files and checks how it
 * is built, how long it lives and when its caches give way. The fixture installs a merged test
 * corpus as the main corpus before the test body opens a door on it, either the shared instance or
 * a local one. The expected call counts are exact, so the shared slot and the counters have to
 * start fresh for a test. Later tests fill the caches first, then change the corpus through the
 * door's own access point or another one, and ask again.
 */
#include "search/dict_search.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <thread>

#include "corpus/corpus_access_point.h"
#include "corpus/corpus_base.h"
#include "dicts/dict_mgmt.h"
#include "search/dict_search_jlpt.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_kanjidict.h"
#include "search/dict_search_tatoeba.h"
#include "settings/paths.h"
#include "support/main_corpus.h"
#include "support/settings_env.h"
#include "support/test_corpus.h"
#include "support/timed_calls.h"

using namespace velra_test::words;
using Ids = std::vector<std::uint32_t>;

namespace {

// Sets all three search flags, not just the reading one, so one helper serves "ねこ" (reading), "食%"
// (kanji) and "thank you" (glossary).
Ids searchReading(Search::DictSearch& door, const std::string& text) {
  auto request = std::make_unique<Search::SearchRequest>(Search::SearchRequest{text});
  request->searchInReading = request->searchInKanji = request->searchInGlossary = true;
  return door.jmdict->search(std::move(request));
}

// The main corpus as production makes it: the test corpus merged in.
class DictSearchOnMainCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    velra_test::installAsMainCorpus(
        velra_test::makeTestCorpus(velra_test::sourceFolder(env), velra_test::CorpusForm::Merged));
  }
  // Opens a connection of its own on each call, so the number comes from the file and not from
  // anything a door remembers.
  int userVersion() {
    SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version;").getInt();
  }

  velra_test::SettingsEnv env;
};

// Comparing the addresses of the two references shows that both calls hand out the same shared_ptr
// object, not just two owners of one door.
TEST_F(DictSearchOnMainCorpus, SharedInstanceIsBuiltOnceOnTheIndexedMainCorpus) {
  auto& first = Search::DictSearch::sharedInstance();
  auto& second = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(first);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(velra_test::timedCalls("DictSearch"), 1u);
  EXPECT_EQ(velra_test::timedCalls("JMDICT"), 1u);
  EXPECT_EQ(userVersion(), 2);
  // The % works as a wildcard and reaches two entries. Vectors compare in order, so the order of
  // the ids is checked too.
  EXPECT_EQ(searchReading(*first, "食%"), (Ids{kTaberu, kKuu}));
  EXPECT_EQ(searchReading(*first, "thank you"), Ids{kArigatou});
  EXPECT_EQ(velra_test::timedCalls("TATOEBA"), 1u);
  // The 0 does not limit the answer to nothing: four examples come back.
  EXPECT_EQ(first->tatoeba->examples_for_reading("ねこ", 0).size(), 4u);
}

TEST_F(DictSearchOnMainCorpus, ConcurrentFirstUseBuildsOneFrontDoor) {
  std::vector<Search::DictSearch*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and i is captured by value because the loop goes on
  // changing it. The vector keeps its size, so no lock is needed.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Search::DictSearch::sharedInstance().get(); });
  for (auto& t : threads) t.join();
  for (auto* door : seen) EXPECT_EQ(door, seen[0]);
  // Eight null pointers would also be equal to each other, hence this check.
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(velra_test::timedCalls("DictSearch"), 1u);
}

TEST_F(DictSearchOnMainCorpus, ACuratedCorpusKeepsItsSchema) {
  {
    // The inner scope closes the writing connection before the door opens the file, so the door
    // meets version 1000 from the start.
    SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA user_version = 1000;");
  }
  Search::DictSearch door;
  EXPECT_EQ(userVersion(), 1000);
  SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READONLY);
  // No index may have been added either. The search below must therefore work on plain tables.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'").getInt(), 0);
  EXPECT_EQ(searchReading(door, "ねこ"), Ids{kNeko});
}

TEST_F(DictSearchOnMainCorpus, ACopyKeepsTheFrontDoorAndItsConnectionAlive) {
  std::shared_ptr<Search::DictSearch> copy = Search::DictSearch::sharedInstance();
  // A weak_ptr observes the connection without owning it; a shared_ptr here would keep it alive
  // and make the last check fail.
  std::weak_ptr<SQLite::Database> connection = copy->corpus->database();
  // The call returns a reference to the shared slot, so reset() drops the slot's ownership and
  // leaves the copy as an owner.
  Search::DictSearch::sharedInstance().reset();
  EXPECT_EQ(searchReading(*copy, "cat"), Ids{kNeko});
  EXPECT_FALSE(connection.expired());
  copy.reset();
  EXPECT_TRUE(connection.expired());
}

TEST(DictSearchWithoutCorpus, AnUnopenableCorpusStillGivesAFrontDoorThatFindsNothing) {
  velra_test::SettingsEnv env;
  // SQLite creates a missing file but not a missing folder, so opening this path fails. The
  // override must come before the first use of the shared instance.
  Settings::setDatabasePathOverrides(env.dir.file("missing/corpus.db3"), env.dir.file("user"));
  auto& door = Search::DictSearch::sharedInstance();
  ASSERT_TRUE(door);
  ASSERT_TRUE(door->jmdict);
  EXPECT_FALSE(door->corpus->database());
  EXPECT_EQ(searchReading(*door, "ねこ"), Ids{});
  EXPECT_EQ(door->tatoeba->examples_by_english_text("cat", 0), Ids{});
  // Passes if it returns without throwing; there is no result to compare.
  door->preload();
}

}  // namespace

namespace {

// Maintenance of a live front door's corpus: no search answers from what it
// cached before.
TEST_F(DictSearchOnMainCorpus, CachesDoNotOutliveCorpusMaintenance) {
  // These first lookups have to succeed: an empty answer after a drop proves something only if the
  // same question had an answer before.
  Search::DictSearch door;
  ASSERT_EQ(door.jmdict->id_by_reading("ねこ"), Ids{kNeko});
  ASSERT_EQ(door.tatoeba->tatoeba_example(4705), "私は猫が好きです。");
  ASSERT_EQ(door.kanjidict->kun_by_id(3), std::vector<std::string>{"ねこ"});
  ASSERT_FALSE(door.jlpt->get_word_by_id(5).empty());

  door.corpus->dropTable("ReadElement");
  EXPECT_EQ(door.jmdict->id_by_reading("ねこ"), Ids{});
  door.corpus->dropTable("TatoebaJPNExamples");
  EXPECT_EQ(door.tatoeba->tatoeba_example(4705), "");
  door.corpus->dropTable("KanjiDictKun");
  EXPECT_TRUE(door.kanjidict->kun_by_id(3).empty());
  door.corpus->dropTable("JLPT");
  EXPECT_EQ(door.jlpt->get_word_by_id(5), "");

  // A merge brings other rows in.
  const std::string source = env.dir.file("source/update.db3");
  velra_test::TestCorpus(source)
      .createTables({Table::ReadElement})
      .insert(Table::ReadElement, {{"entry_id", std::to_string(kNeko)}, {"reb", "にゃんこ"}});
  // Asks before the merge on purpose, so that a remembered "not found" would show up as a wrong
  // answer afterwards.
  ASSERT_EQ(door.jmdict->id_by_reading("にゃんこ"), Ids{});
  ASSERT_TRUE(door.corpus->mergeDatabase(source));
  EXPECT_EQ(door.jmdict->id_by_reading("にゃんこ"), Ids{kNeko});
}

// Dictionary management works on access points of its own: the front door's
// answers follow what they did to the same file.
TEST_F(DictSearchOnMainCorpus, CachesDoNotOutliveMaintenanceThroughAnotherAccessPoint) {
  Search::DictSearch door;
  ASSERT_EQ(door.jmdict->id_by_reading("ねこ"), Ids{kNeko});
  ASSERT_EQ(door.jmdict->id_by_kanji("猫"), Ids{kNeko});
  ASSERT_EQ(door.tatoeba->tatoeba_example(4705), "私は猫が好きです。");

  const std::string source = env.dir.file("source/update.db3");
  velra_test::TestCorpus(source)
      .createTables({Table::ReadElement})
      .insert(Table::ReadElement, {{"entry_id", std::to_string(kNeko)}, {"reb", "にゃんこ"}});
  ASSERT_EQ(door.jmdict->id_by_reading("にゃんこ"), Ids{});
  // The merge runs on a temporary access point, so the door's own corpus object takes no part in
  // it and must still notice the change.
  ASSERT_TRUE(Razudud::CorpusAccessPoint("").mergeDatabase(source));
  EXPECT_EQ(door.jmdict->id_by_reading("にゃんこ"), Ids{kNeko});
  // The merged table replaces the old rows instead of adding to them, so the former reading is
  // gone.
  EXPECT_EQ(door.jmdict->id_by_reading("ねこ"), Ids{});

  ASSERT_TRUE(DictManagement::removeDictionaries());
  EXPECT_EQ(door.jmdict->id_by_kanji("猫"), Ids{});
  EXPECT_EQ(door.jmdict->id_by_reading("にゃんこ"), Ids{});
  EXPECT_EQ(door.tatoeba->tatoeba_example(4705), "");
}

TEST_F(DictSearchOnMainCorpus, EveryMaintenanceStepRaisesTheGeneration) {
  Search::DictSearch door;
  const std::string source = env.dir.file("source/empty.db3");
  velra_test::TestCorpus(source).createTables({Table::JLPT});
  // The steps run in order on one corpus: indexes are dropped before they are ensured again, and
  // dropAll comes last because it leaves nothing for the others to work on.
  const struct {
    const char* name;
    std::function<void(Razudud::CorpusBase&)> step;
  } steps[] = {
      {"dropTable", [](Razudud::CorpusBase& c) { c.dropTable("GLOSS"); }},
      {"dropTable of a missing table", [](Razudud::CorpusBase& c) { c.dropTable("nothing"); }},
      {"vacuum", [](Razudud::CorpusBase& c) { c.vacuum(); }},
      {"dropIndex", [](Razudud::CorpusBase& c) { c.dropIndex(); }},
      {"ensureIndexes", [](Razudud::CorpusBase& c) { c.ensureIndexes(); }},
      {"mergeDatabase", [&](Razudud::CorpusBase& c) { c.mergeDatabase(source); }},
      {"dropAll", [](Razudud::CorpusBase& c) { c.dropAll(); }},
  };
  for (const auto& s : steps) {
    // Read anew for each step, so a step cannot pass on the rise of an earlier one. The size of
    // the rise is left open.
    const std::uint64_t before = door.corpus->generation();
    s.step(*door.corpus);
    EXPECT_GT(door.corpus->generation(), before) << s.name;
  }
  // Preloading is no maintenance step, so the number must stay exactly where it was.
  const std::uint64_t before = door.corpus->generation();
  door.corpus->preloadCache();
  EXPECT_EQ(door.corpus->generation(), before);
}

}  // namespace
