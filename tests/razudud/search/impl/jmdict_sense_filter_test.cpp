// The sense filter of JmdictSearch. The hidden groups are read once per
// process, so each test sets the setting before its first search.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "razudud/search/impl/jmdict_search.h"
#include "settings/settings_manager.h"
#include "support/settings_env.h"
#include "support/switchable_corpus.h"
#include "support/temp_dir.h"
#include "support/word_corpus.h"
#include "tinylog/tinylog.h"

using namespace velra_test::words;
using namespace velra_test::word_rows;
using Texts = std::vector<std::string>;
using Senses = std::unordered_set<int>;

namespace {

// Compared for equality when the lines are counted, so the text must match to the final newline.
constexpr char kNoSenseNumbers[] =
    "JMdict: corpus has no sense numbers; sense filtering is off until the dictionaries are "
    "rebuilt\n";

class SenseFilter : public ::testing::Test {
 protected:
  // Hides these groups; nullptr keeps the built-in defaults.
  void open(const char* hide = nullptr,
            velra_test::SenseNumbers senses = velra_test::SenseNumbers::Recorded) {
    // The text goes into the YAML as it stands, so callers pass a whole list such as
    // "[honorific]".
    if (hide) {
      velra_test::writeFile(env_.configPath,
                            std::string("dictionary:\n  senses:\n    hide: ") + hide + "\n");
      ASSERT_TRUE(Settings::SettingsManager::get().reloadFromFile(env_.configPath, false));
    }
    // The search is built from the corpus pointer of this file, so the file comes first. Both are
    // optional members so that they can be built after the settings have been loaded.
    file_.emplace(senses);
    search_.emplace(file_->corpus());
  }
  Search::JmdictSearch& search() { return *search_; }

  velra_test::SettingsEnv env_;
  velra_test::TempDir dir_;
  std::optional<velra_test::WordCorpusFile> file_;
  std::optional<Search::JmdictSearch> search_;
};

// What is expected of one entry. When allHidden is true, glosses holds the full list, since an
// entry is not shown without any meaning.
struct Case {
  unsigned int id;
  Texts glosses;
  Senses hidden;
  bool allHidden;
};

// Asks the three methods about the same entry, because they have to agree: gloss_by_id leaves out
// the senses in hiddenSenses unless allSensesHidden is true.
void expectFiltered(Search::JmdictSearch& search, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(search.gloss_by_id(c.id), c.glosses);
    EXPECT_EQ(search.hiddenSenses(c.id), c.hidden);
    EXPECT_EQ(search.allSensesHidden(c.id), c.allHidden);
  }
}

TEST_F(SenseFilter, DefaultGroupsHideTheirSenses) {
  open();
  tinylog::Capture cap;
  EXPECT_TRUE(search().corpusHasSenseNumbers());
  // For kYabai, sense 1 with "cool" and "awesome" is hidden and sense 2 remains. "to go" of kIku
  // first stands in the hidden sense 1, so it is dropped although sense 2 has it too.
  expectFiltered(search(), {
      {kYabai, {"dangerous", "risky"}, {1}, false},
      // Every sense hidden: every gloss shown, each once.
      {kKuso, {"crap", "damn"}, {1, 2}, true},
      {kKuu, {"to eat"}, {1}, true},
      // The first row of a text decides; numbers beyond 32 bits tie to no sense.
      {kIku, {"to move", "to proceed", "to walk"}, {1}, false},
      {kOokini, {"very much"}, {1}, false},
      {kAgaru2, {"to be found"}, {1}, true},
      {kIrassharu, {"to come", "to visit", "to be", "to exist"}, {5}, false},
      // Sense 0 and NULL are never hidden.
      {kGozaru, {"to be"}, {1}, true},
      {kNeko, {"cat"}, {2}, false},
      {kTaberu, {"to eat", "to live on (e.g. a salary)"}, {}, false},
      {kNomu, {"to drink", "to swallow"}, {}, false},
      {42, {}, {}, false},
  });
  EXPECT_FALSE(cap.contains("Exception"));
  EXPECT_FALSE(cap.contains(kNoSenseNumbers));
}

TEST_F(SenseFilter, HonorificAloneHidesTheHonorificPoliteAndHumbleSenses) {
  open("[honorific]");
  // The configured list replaces the defaults and does not add to them: kIrassharu now hides
  // senses 1 to 3 but shows sense 5, which the defaults hide, and kYabai hides nothing.
  expectFiltered(search(), {
      {kIrassharu, {"to exist", "to show up"}, {1, 2, 3}, false},
      {kYabai, {"cool", "awesome", "dangerous", "risky"}, {}, false},
      {kOokini, {"thank you very much", "very much"}, {}, false},
      {kKuso, {"crap", "damn"}, {}, false},
  });
}

TEST_F(SenseFilter, DialectHidesSensesWithADialWhateverTheirTags) {
  open("[dialect]");
  // The only hidden sense of kAgaru2 is also its only numbered one to show, so the entry counts as
  // wholly hidden and its gloss appears all the same.
  expectFiltered(search(), {
      {kOokini, {"very much"}, {1}, false},
      {kAgaru2, {"to be found"}, {1}, true},
      {kYabai, {"cool", "awesome", "dangerous", "risky"}, {}, false},
  });
}

TEST_F(SenseFilter, NamesOfNoGroupHideNothing) {
  open("[vulgar, Slang]");
  tinylog::Capture cap;  // the mask is read on the first search
  // Once both names are ignored the list is empty, and that means hide nothing, not a return to
  // the defaults, which would hide sense 1 of kYabai.
  expectFiltered(search(), {
      {kYabai, {"cool", "awesome", "dangerous", "risky"}, {}, false},
      {kKuso, {"crap", "damn"}, {}, false},
  });
  // Several lookups ran above, but each name is reported once, in the order of the setting.
  EXPECT_EQ(cap.texts(tinylog::info),
            (Texts{"SenseTags: unknown group 'vulgar' in dictionary.senses.hide - ignored\n",
                   "SenseTags: unknown group 'Slang' in dictionary.senses.hide - ignored\n"}));
}

TEST_F(SenseFilter, GlossesOfOneSenseIgnoreTheHiddenGroups) {
  open();
  struct SenseCase {
    unsigned int id;
    int sense;
    Texts glosses;
  };
  // Sense 1 of kYabai and both senses of kKuso are hidden by default, yet are given here on
  // request. Numbers that no sense has, as well as 0 and below, give an empty list; that holds for
  // kGozaru too.
  const SenseCase cases[] = {
      {kYabai, 1, {"cool", "awesome"}},
      {kKuso, 2, {"damn", "crap"}},
      {kIku, 2, {"to go", "to move"}},
      {kYabai, 3, {}},
      {kYabai, 0, {}},
      {kYabai, -1, {}},
      {kGozaru, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sense);
    EXPECT_EQ(search().gloss_by_sense(c.id, c.sense), c.glosses);
  }
}

TEST_F(SenseFilter, AReadDoesNotHoldAnOldSnapshotOfTheCorpus) {
  open();
  // The first shown sense ends this read before its last row.
  ASSERT_FALSE(search().allSensesHidden(kYabai));
  file_->write("UPDATE KanjiElement SET keb = '犬' WHERE keb = '猫';");
  // The changed row is read by a different method of the same search, so a read transaction left
  // open by allSensesHidden would show up here as a missing entry.
  EXPECT_EQ(search().id_by_kanji("犬"), std::vector<unsigned int>{kNeko});
}

TEST_F(SenseFilter, GlossListsAreCached) {
  open();
  EXPECT_EQ(search().gloss_by_id(kYabai), (Texts{"dangerous", "risky"}));
  EXPECT_EQ(search().gloss_by_id(42), Texts{});
  // Entry 42 gets its first gloss only after it was asked for, so the second check of it shows
  // that an empty list is remembered like any other.
  file_->write("DELETE FROM GLOSS; INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES "
              "('42', 'new', 'eng', 1);");
  EXPECT_EQ(search().gloss_by_id(kYabai), (Texts{"dangerous", "risky"}));
  EXPECT_EQ(search().gloss_by_id(42), Texts{});
}

TEST_F(SenseFilter, CorpusWithoutSenseNumbersFiltersNothingAndSaysSoOnce) {
  // Starts before open(), so the notice is counted whenever the search chooses to log it.
  tinylog::Capture cap;
  open(nullptr, velra_test::SenseNumbers::Absent);
  expectFiltered(search(), {
      {kYabai, {"cool", "awesome", "dangerous", "risky"}, {}, false},
      {kKuso, {"crap", "damn"}, {}, false},
      {kIku, {"to go", "to move", "to proceed", "to walk"}, {}, false},
  });
  // Without numbers no gloss can be tied to sense 1, so the answer is empty and not the full list
  // that gloss_by_id gives.
  EXPECT_EQ(search().gloss_by_sense(kYabai, 1), Texts{});
  EXPECT_FALSE(search().corpusHasSenseNumbers());
  // Many calls above depend on the missing numbers, but the notice may appear only once.
  int said = 0;
  for (const auto& text : cap.texts(tinylog::info)) said += text == kNoSenseNumbers;
  EXPECT_EQ(said, 1);
  EXPECT_FALSE(cap.contains("Exception"));
}

// A failed probe or hidden-sense query is a database error, not an answer:
// nothing built from it is kept, and the next call asks again.
TEST_F(SenseFilter, DatabaseErrorsAreNeverKeptAsAnswers) {
  // This test connects its own corpus instead of calling open(), so the default groups apply and
  // the connection can be missing at first.
  const std::string path = velra_test::makeWordCorpus(dir_.path().string());
  velra_test::SwitchableCorpus corpus;
  Search::JmdictSearch search(&corpus);
  {
    tinylog::Capture cap;
    // The false here means that the probe failed. The log tells it from a corpus that really lacks
    // the numbers: an exception is reported and the notice is not.
    EXPECT_FALSE(search.corpusHasSenseNumbers());
    EXPECT_EQ(search.gloss_by_id(kYabai), Texts{});
    EXPECT_TRUE(cap.contains("Exception: the corpus has no database connection at "
                             "corpusHasSenseNumbers"));
    EXPECT_FALSE(cap.contains(kNoSenseNumbers));
  }
  // The same search object goes on with a working connection, so a remembered failure from the
  // block above would surface in the checks below.
  corpus.connect(path);
  {
    // The inner scope closes the writing connection before the search reads again.
    SQLite::Database writer(path, SQLite::OPEN_READWRITE);
    writer.exec("ALTER TABLE SenseElement RENAME TO SenseElementAside;");
  }
  tinylog::Capture cap;
  // The probe succeeds without SenseElement, so from here on only the query for hidden senses
  // fails.
  EXPECT_TRUE(search.corpusHasSenseNumbers());
  // The dialect query fails: every gloss is shown, but not remembered.
  EXPECT_EQ(search.gloss_by_id(kYabai), (Texts{"cool", "awesome", "dangerous", "risky"}));
  EXPECT_TRUE(cap.contains("at hiddenSenses"));
  {
    SQLite::Database writer(path, SQLite::OPEN_READWRITE);
    writer.exec("ALTER TABLE SenseElementAside RENAME TO SenseElement;");
  }
  // The same entry now gives the filtered list, which proves that the unfiltered one was not
  // cached.
  EXPECT_EQ(search.gloss_by_id(kYabai), (Texts{"dangerous", "risky"}));
  EXPECT_EQ(search.hiddenSenses(kYabai), Senses{1});
}

TEST_F(SenseFilter, GlossQueryErrorsGiveEmptyListsThatAreNotKept) {
  const std::string path = velra_test::makeWordCorpus(dir_.path().string());
  velra_test::SwitchableCorpus corpus;
  corpus.connect(path);
  Search::JmdictSearch search(&corpus);
  // GLOSS keeps sense_no, so the probe succeeds, but loses its texts.
  SQLite::Database writer(path, SQLite::OPEN_READWRITE);
  writer.exec("ALTER TABLE GLOSS RENAME TO GlossAside; CREATE TABLE GLOSS (ID INTEGER PRIMARY KEY, entry_id TEXT, sense_no INTEGER);");
  tinylog::Capture cap;
  EXPECT_EQ(search.gloss_by_id(kYabai), Texts{});
  EXPECT_EQ(search.gloss_by_sense(kYabai, 1), Texts{});
  // kKuso is in truth wholly hidden, as the last check confirms; on an error the method answers
  // false.
  EXPECT_FALSE(search.allSensesHidden(kKuso));
  EXPECT_TRUE(cap.contains("at gloss_by_id"));
  EXPECT_TRUE(cap.contains("at gloss_by_sense"));
  EXPECT_TRUE(cap.contains("at allSensesHidden"));
  // Puts the original rows back under the old name, so the same three calls can show that none of
  // the failed answers was kept.
  writer.exec("DROP TABLE GLOSS; ALTER TABLE GlossAside RENAME TO GLOSS;");
  EXPECT_EQ(search.gloss_by_id(kYabai), (Texts{"dangerous", "risky"}));
  EXPECT_EQ(search.gloss_by_sense(kYabai, 1), (Texts{"cool", "awesome"}));
  EXPECT_TRUE(search.allSensesHidden(kKuso));
}

}  // namespace
