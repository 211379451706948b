/*
 * Calls executeImportDue() directly on the test thread, with a real store and a fake AnkiConnect
 * server; the worker only passes on log and progress calls, which Heard collects. An import
 * searches with findNotes, repeats an empty search once if the query names a deck, then reads
 * notesInfo and cardsInfo in chunks of up to 100 notes and stores each chunk. The record of the
 * last import is written at the end, and only if something was read. The query helpers,
 * buildStudyItem() and lookupNoteField() are also tested on their own.
 */
#include "anki/ac_import.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anki/ac_store.h"
#include "anki/ac_transport.h"
#include "support/fake_anki_connect.h"
#include "support/recorded_sleep.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"

namespace {

using namespace Anki;
using velra_test::FakeAnkiConnect;
using velra_test::FakeNote;
using velra_test::FakeReply;

TEST(ImportQueries, Texts) {
  struct Case {
    std::string query, deck, retry;
  };
  // The deck is the text after "deck:", up to the closing quote or the next space; an unclosed
  // quote gives no deck. The retry query gets its "*" only inside deck:"...", so other forms come
  // back unchanged.
  Case const cases[] = {
      {"deck:Vocab is:due", "Vocab", "deck:Vocab is:due"},
      {"deck:\"My Deck\" is:due", "My Deck", "deck:\"My Deck*\" is:due"},
      {"\"deck:Vocab\" is:due", "Vocab\"", "\"deck:Vocab\" is:due"},
      {"is:due", "", "is:due"},
      {"deck:\"open", "", "deck:\"open"},
      {"deck:\"", "", "deck:\""},
      {"tag:x deck:Kanji", "Kanji", "tag:x deck:Kanji"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(queryDeckOf(c.query), c.deck) << c.query;
    EXPECT_EQ(wildcardQuery(c.query), c.retry) << c.query;
  }
  // Deck and tag are quoted as whole terms around is:due, and an empty one is left out. Quotes,
  // "_" and "*" inside a name are escaped, because Anki would otherwise end the term or treat them
  // as wildcards.
  EXPECT_EQ(defaultImportQuery("", ""), "is:due");
  EXPECT_EQ(defaultImportQuery("Kanji", "core"), R"("deck:Kanji" is:due "tag:core")");
  EXPECT_EQ(defaultImportQuery("My \"JP\"_deck", ""), R"("deck:My \"JP\"\_deck" is:due)");
  EXPECT_EQ(defaultImportQuery("", "a*b"), R"(is:due "tag:a\*b")");
}

// Receives the worker's callbacks. They are plain function pointers, so the object travels as the
// data argument. In these tests level 0 goes with a failed import, 1 with a lost part and 2 with
// normal progress.
struct Heard {
  std::mutex m;
  std::vector<std::pair<int, std::string>> logs;
  std::vector<int> percents;
  static void log(int level, char const* message, void* data) {
    auto* h = static_cast<Heard*>(data);
    std::lock_guard lock(h->m);
    h->logs.emplace_back(level, message);
  }
  static void progress(int percent, char const*, char const*, void* data) {
    auto* h = static_cast<Heard*>(data);
    std::lock_guard lock(h->m);
    h->percents.push_back(percent);
  }
  // Needs the exact level and the whole text, whereas mentions() accepts a fragment at any level
  // and so suits checks that something was never logged.
  bool logged(int level, std::string const& text) {
    std::lock_guard lock(m);
    for (auto const& l : logs)
      if (l.first == level && l.second == text) return true;
    return false;
  }
  bool mentions(std::string const& text) {
    std::lock_guard lock(m);
    for (auto const& l : logs)
      if (l.second.find(text) != std::string::npos) return true;
    return false;
  }
};

class Import : public ::testing::Test {
 protected:
  Import() : store(env.dir.file("anki.db3")) {
    fake.addModel("Japanese", {"Expression", "Reading", "Meaning"});
    worker.setLogCallback(&Heard::log, &heard);
    worker.setProgressCallback(&Heard::progress, &heard);
  }

  // With id 0 the fake assigns an id, so repeated calls add separate notes; the id is returned.
  std::int64_t word(std::string const& surface, std::string const& deck = "Vocab", std::int64_t id = 0) {
    FakeNote n;
    n.id = id;
    n.model = "Japanese";
    n.deck = deck;
    n.fields = {{"Expression", surface}, {"Reading", "よみ"}, {"Meaning", "meaning"}};
    n.tags = {"JLPT::N4"};
    return fake.addNote(n);
  }

  // Builds a fresh state for each run, so only the fixture's members carry over from one run to
  // the next. "Default" is the deck used when neither the cards nor the query name one.
  AcResult run(std::string const& query, int limit = 0) {
    ImportState state{{&store, &worker, fake.endpoint(), 2000, "Default", "Basic", "velradesk", {}}, "", {}};
    return executeImportDue(state, query, limit, cancel);
  }

  // Must stay ahead of store, whose constructor takes its path from env.dir.
  velra_test::SettingsEnv env;
  velra_test::RecordedSleep sleep;
  FakeAnkiConnect fake;
  AcStore store;
  AcWorker worker;
  Heard heard;
  std::atomic<bool> cancel{false};
};

TEST_F(Import, DefaultQueryFromTheSettings) {
  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    doc["anki"]["game"]["source_deck"] = "Kanji";
    doc["anki"]["game"]["source_tag"] = "core";
  });
  // An empty query is replaced by one built from the deck and tag in the settings.
  run("");
  auto finds = fake.requests("findNotes");
  ASSERT_GE(finds.size(), 1u);
  EXPECT_EQ(finds[0].params.get("query").asString(), R"("deck:Kanji" is:due "tag:core")");
  EXPECT_TRUE(heard.logged(2, R"(Starting import: query=""deck:Kanji" is:due "tag:core"" limit=0)"));
  // The whole-term quote gives no wildcard: the same search again.
  ASSERT_EQ(finds.size(), 2u);
  EXPECT_EQ(finds[1].params.get("query").asString(), finds[0].params.get("query").asString());
}

TEST_F(Import, NothingFound) {
  struct Case {
    std::string query;
    std::vector<std::string> searches;
  };
  // Without a deck there is one search. A quoted deck is retried with "*", and an unquoted one is
  // searched again unchanged.
  Case const cases[] = {
      {"", {"is:due"}},
      {"deck:\"Vocab\" is:due", {"deck:\"Vocab\" is:due", "deck:\"Vocab*\" is:due"}},
      {"deck:Vocab", {"deck:Vocab", "deck:Vocab"}},
  };
  for (auto const& c : cases) {
    // Earlier searches are cleared so that the list holds this case's alone.
    fake.clearRequests();
    AcResult r = run(c.query);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 0);
    std::vector<std::string> sent;
    for (auto const& f : fake.requests("findNotes")) sent.push_back(f.params.get("query").asString());
    EXPECT_EQ(sent, c.searches) << c.query;
  }
  EXPECT_TRUE(heard.logged(2, "Found 0 note IDs (query returned nothing)"));
  EXPECT_TRUE(heard.logged(2, "Retrying with wildcard query: \"deck:\"Vocab*\" is:due\""));
  EXPECT_TRUE(heard.logged(2, "Wildcard retry found 0 note IDs"));
  EXPECT_FALSE(heard.mentions("Import complete"));
  // An empty result is a success with count 0, but it leaves no import time behind.
  EXPECT_EQ(store.getMeta("last_import_timestamp"), "");
}

// A retry answered with an error leaves the list empty, like a failed one.
TEST_F(Import, RetryAnsweredWithAnError) {
  word("猫", "Vocab");
  // The note exists, but the script hides it: the first search finds nothing and the retry gets
  // the error.
  fake.script("findNotes", {FakeReply::result("[]"), FakeReply::error("invalid search")});
  AcResult r = run("deck:\"Vocab\"");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(fake.requests("findNotes").size(), 2u);
  EXPECT_FALSE(heard.mentions("Wildcard retry found"));
  EXPECT_EQ(fake.requests("notesInfo").size(), 0u);
}

TEST_F(Import, WildcardRetryFindsTheDeck) {
  word("猫", "Vocab::Animals");
  // No deck has exactly this name, so the first search is empty; the retry's "Vocab::Anim*" then
  // matches Vocab::Animals.
  AcResult r = run("deck:\"Vocab::Anim\" is:due");
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(store.listStudyItems("", "", 0)[0].deck_name, "Vocab::Animals");
}

TEST_F(Import, FailedFirstSearch) {
  word("猫");
  struct Case {
    FakeReply reply;
    int status;
    int level;
    std::string log;
  };
  // Status 9 means a reply came but was an Anki error or not JSON; status 1 means the HTTP request
  // itself failed.
  Case const cases[] = {
      {FakeReply::error("collection is not available"), 9, 0, "findNotes error: collection is not available"},
      {FakeReply::answer("<html>"), 9, 0, "findNotes error: Failed to parse response"},
      {FakeReply::answer("", 404), 1, 0, "findNotes HTTP failed: "},
  };
  for (auto const& c : cases) {
    fake.script("findNotes", {c.reply});
    EXPECT_EQ(run("").status, c.status) << c.log;
    EXPECT_TRUE(heard.logged(c.level, c.log)) << c.log;
  }
  fake.stop();
  EXPECT_EQ(run("").status, 1);
  // Two pauses make three attempts against the stopped server. The list covers the whole test, so
  // it also shows that the error replies and the 404 above were not retried.
  EXPECT_EQ(sleep.pauses(), (std::vector<int>{1000, 3000}));
  EXPECT_TRUE(heard.logged(0, "findNotes HTTP failed: Could not connect to AnkiConnect"));
  EXPECT_EQ(store.getMeta("last_import_timestamp"), "");
  EXPECT_EQ(store.countStudyItems(""), 0);
}

TEST_F(Import, LimitKeepsAnkisFirstIds) {
  for (int i = 0; i < 120; ++i) word("語" + std::to_string(i));
  // The limit is applied after the search: all 120 ids are found and logged, but details are
  // requested for 30 only.
  AcResult r = run("", 30);
  EXPECT_EQ(r.count, 30);
  auto info = fake.requests("notesInfo");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].params.get("notes").size(), 30u);
  EXPECT_EQ(store.countStudyItems(""), 30);
  EXPECT_TRUE(heard.logged(2, "Found 120 note IDs"));
}

TEST_F(Import, ChunksProgressAndMeta) {
  for (int i = 0; i < 250; ++i) word("語" + std::to_string(i));
  AcResult r = run("is:due");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 250);
  auto info = fake.requests("notesInfo");
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[2].params.get("notes").size(), 50u);
  EXPECT_EQ(fake.requests("cardsInfo").size(), 3u);
  // Progress moves by chunk, not by note: from 10, each of the three chunks adds a third of 80,
  // cut to whole numbers, which gives 36, 63 and 90. Counting notes would give 42 after the first
  // 100 of 250.
  EXPECT_EQ(heard.percents, (std::vector<int>{5, 10, 36, 63, 90, 95}));
  EXPECT_TRUE(heard.logged(2, "Chunk 3: 50 notes, 50 card IDs for cardsInfo"));
  EXPECT_TRUE(heard.logged(2, "cardsInfo returned 100 note\u2192deck mappings"));
  EXPECT_TRUE(heard.logged(2, "Import complete: 250 items"));
  EXPECT_EQ(store.getMeta("last_import_count"), "250");
  EXPECT_EQ(store.getMeta("last_import_query"), "is:due");
  std::int64_t const stamp = std::stoll(store.getMeta("last_import_timestamp"));
  EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(std::time(nullptr)), 5.0);
}

TEST_F(Import, FailedChunkAndFailedCardDecks) {
  for (int i = 0; i < 150; ++i) word("語" + std::to_string(i));
  // The error costs chunk 1 its 100 notes and no cardsInfo is sent for it, so the three 500
  // replies below all meet chunk 2 as its three attempts. Its 50 notes are still stored, under the
  // query's deck.
  fake.script("notesInfo", {FakeReply::error("boom")});
  fake.script("cardsInfo", {FakeReply::answer("", 500), FakeReply::answer("", 500), FakeReply::answer("", 500)});
  AcResult r = run("deck:Vocab");
  EXPECT_EQ(r.count, 50);
  EXPECT_TRUE(heard.logged(1, "Failed to fetch chunk 1"));
  EXPECT_TRUE(heard.logged(1, "cardsInfo HTTP failed for chunk 2: "));
  EXPECT_EQ(store.cachedDeckNames(), (std::vector<std::string>{"Vocab"}));  // the query's deck

  fake.script("cardsInfo", {FakeReply::error("cards gone")});
  run("is:due");
  EXPECT_TRUE(heard.logged(1, "cardsInfo HTTP failed for chunk 1: cards gone"));
  EXPECT_EQ(store.listStudyItems("", "", 1)[0].deck_name, "Default");  // no deck in the query
}

// Notes found but not one chunk read: the import failed, and the last
// import's record stays, so a resync is still due. A chunk read among
// failed ones is a partial import as before.
TEST_F(Import, NoChunkRead) {
  for (int i = 0; i < 250; ++i) word("語" + std::to_string(i));
  auto times = [](std::size_t n, FakeReply r) { return std::vector<FakeReply>(n, r); };
  struct Case {
    char const* name;
    std::vector<FakeReply> notesInfo;
    int status, count;
    std::string log;
  };
  // 250 notes make three chunks. An error or a non-JSON reply uses one script entry per chunk,
  // while a dropped connection is tried three times, so losing all chunks takes 9 drops. In the
  // last case 3 drops use up chunk 1, and 100 + 50 = 150 notes remain.
  Case const cases[] = {
      {"every chunk an error", times(3, FakeReply::error("collection is not available")), 9, 0,
       "Import failed: none of 3 chunks could be fetched: collection is not available"},
      {"every chunk dropped", times(9, FakeReply::drop()), 1, 0,
       "Import failed: none of 3 chunks could be fetched: HTTP error: Server returned nothing (no headers, no data)"},
      {"every chunk not JSON", times(3, FakeReply::answer("<html>")), 9, 0,
       "Import failed: none of 3 chunks could be fetched: Failed to parse response"},
      {"one of three failing", {FakeReply::drop(), FakeReply::drop(), FakeReply::drop()}, 0, 150, ""},
  };
  for (auto const& c : cases) {
    // Plants an earlier import's record, so that a kept record can be told from a rewritten one.
    store.setMeta("last_import_timestamp", "1000");
    store.setMeta("last_import_count", "7");
    fake.script("notesInfo", c.notesInfo);
    AcResult r = run("");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
    if (c.status != 0) {
      EXPECT_EQ(store.getMeta("last_import_timestamp"), "1000") << c.name;
      EXPECT_EQ(store.getMeta("last_import_count"), "7") << c.name;
      EXPECT_TRUE(heard.logged(0, c.log)) << c.name;
      EXPECT_FALSE(heard.mentions("Import complete")) << c.name;
    } else {
      EXPECT_NE(store.getMeta("last_import_timestamp"), "1000") << c.name;
      EXPECT_EQ(store.getMeta("last_import_count"), "150") << c.name;
    }
  }
}

// An answer past the bound fails its request with a clear error.
TEST_F(Import, AnswerAboveTheBound) {
  word("猫");
  // One byte over the limit is enough. The single request below shows that this failure is not
  // retried.
  fake.script("findNotes", {FakeReply::large(kMaxAnswerBytes + 1, true)});
  AcResult r = run("");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(heard.logged(0, std::string("findNotes HTTP failed: ") + kAnswerTooLarge));
  EXPECT_EQ(fake.requests("findNotes").size(), 1u);
}

TEST_F(Import, FirstCardsDeckAndReplacedRows) {
  FakeNote n;
  n.id = 5000;
  n.model = "Japanese";
  n.deck = "A";
  // The cards lie in different decks, and the first card's deck is stored, not the note's own "A".
  // Of the two level tags the first one also wins, giving N3.
  n.cardIds = {101, 102};
  n.cardDecks = {"First", "Second"};
  n.fields = {{"Expression", "猫"}, {"Reading", "ねこ"}, {"Meaning", "cat"}};
  n.tags = {"JLPT::N3", "n5"};
  n.mod = 1234;
  fake.addNote(n);
  ASSERT_EQ(run("").count, 1);
  auto items = store.listStudyItems("", "", 0);
  ASSERT_EQ(items.size(), 1u);
  StudyItem const it = items[0];
  EXPECT_EQ(it.anki_note_id, 5000);
  EXPECT_EQ(it.model_name, "Japanese");
  EXPECT_EQ(it.deck_name, "First");
  EXPECT_EQ(it.surface, "猫");
  EXPECT_EQ(it.reading, "ねこ");
  EXPECT_EQ(it.meaning, "cat");
  EXPECT_EQ(it.tags, "JLPT::N3 n5");
  EXPECT_EQ(it.jlpt_level, "N3");
  EXPECT_EQ(it.anki_card_ids, "[101,102]");
  EXPECT_EQ(it.anki_mod, 1234);
  EXPECT_EQ(it.parts_of_speech, "");
  EXPECT_TRUE(heard.logged(2, "  noteId=5000 \u2192 deck=\"First\""));

  n.fields[0].second = "ねこ";
  fake.addNote(n);  // same id: Anki's note changed
  run("");
  items = store.listStudyItems("", "", 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].surface, "ねこ");
  // The changed note replaces its row instead of updating it, so the row's own id differs while
  // the Anki note id stays. Such row ids must not be kept across imports.
  EXPECT_NE(items[0].id, it.id);
}

TEST_F(Import, CancelDuringTheChunks) {
  for (int i = 0; i < 250; ++i) word("語" + std::to_string(i));
  // The flag is raised while chunk 1 waits for its card decks. That chunk is still finished and
  // stored, then the import stops with status 7 before the next notesInfo, and no import time is
  // recorded.
  fake.onRequest([this](velra_test::FakeRequest const& r) {
    if (r.action == "cardsInfo") cancel = true;
  });
  AcResult r = run("");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.count, 100);
  EXPECT_EQ(fake.requests("notesInfo").size(), 1u);
  EXPECT_EQ(store.countStudyItems(""), 100);
  EXPECT_EQ(store.getMeta("last_import_timestamp"), "");
}

// Notes of several note types, each read into a study item.
TEST_F(Import, BuildStudyItem) {
  struct Case {
    char const* name;
    std::vector<std::pair<std::string, std::string>> fields;
    bool withOrder;
    std::vector<std::string> tags;
    std::string surface, reading, meaning, level, log;
  };
  // Field names are recognised in several spellings and languages. If none fits, the first field
  // becomes the surface and the others are not guessed at; if that field is empty too, there is no
  // item. The "{}" in a log text stands for the note id, filled in below.
  Case const cases[] = {
      {"Front/Back", {{"Front", "犬"}, {"Back", "dog"}}, true, {}, "犬", "", "dog", "", ""},
      {"lower-case expression", {{"expression", "鳥"}, {"reading", "とり"}}, true, {"kanji-n10"}, "鳥", "とり", "",
       "N1", ""},
      {"Japanese names", {{"漢字", "山"}, {"読み", "やま"}, {"意味", "mountain"}}, true, {"n5", "JLPT::N3"}, "山",
       "やま", "mountain", "N5", ""},
      {"no order members", {{"Word", "川"}, {"Gloss", "river"}}, false, {"misc"}, "川", "", "river", "", ""},
      {"first field", {{"Foo", "木"}, {"Bar", "x"}}, true, {}, "木", "", "", "",
       "Using first field \"Foo\" as surface for model \"Odd\""},
      {"nothing usable", {{"Foo", ""}, {"Bar", "x"}}, true, {}, "", "", "", "",
       "Skipping note {}: empty surface. Model=\"Odd\", fields=[\"Foo\", \"Bar\"]"},
  };
  ImportState state{{&store, &worker, fake.endpoint(), 2000, "Default", "Basic", "velradesk", {}}, "", {}};
  std::int64_t id = 100;
  for (auto const& c : cases) {
    NoteInfo note;
    // Ids differ between cases, so a skip message from one cannot satisfy another.
    note.noteId = ++id;
    bool const odd = std::string(c.name) == "first field" || std::string(c.name) == "nothing usable";
    note.modelName = odd ? "Odd" : "M";
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      note.fields[c.fields[i].first] = c.fields[i].second;
      note.fieldOrder.push_back(c.fields[i].first);
    }
    note.tags = c.tags;
    // The state has no decks loaded and the note no cards, hence the "Default" deck and the empty
    // "[]" list expected below.
    auto item = buildStudyItem(state, note);
    std::string log = c.log;
    if (auto at = log.find("{}"); at != std::string::npos) log.replace(at, 2, std::to_string(id));
    if (c.surface.empty()) {
      EXPECT_FALSE(item.has_value()) << c.name;
    } else {
      ASSERT_TRUE(item.has_value()) << c.name;
      EXPECT_EQ(item->surface, c.surface) << c.name;
      EXPECT_EQ(item->reading, c.reading) << c.name;
      EXPECT_EQ(item->meaning, c.meaning) << c.name;
      EXPECT_EQ(item->jlpt_level, c.level) << c.name;
      EXPECT_EQ(item->anki_card_ids, "[]") << c.name;
      EXPECT_EQ(item->deck_name, "Default") << c.name;
    }
    if (!log.empty()) {
      EXPECT_TRUE(heard.mentions(log)) << c.name << ": " << log;
    }
  }
}

// The fake's notesInfo without "order" members: field order by name.
TEST_F(Import, FieldsWithoutOrderEndToEnd) {
  FakeNote n;
  n.model = "Odd";
  n.deck = "Vocab";
  n.withOrder = false;
  // Alpha sorts first and is empty, so the note is skipped although Zeta has text.
  n.fields = {{"Zeta", "z"}, {"Alpha", ""}};
  std::int64_t id = fake.addNote(n);
  run("");
  EXPECT_TRUE(heard.logged(1, "Skipping note " + std::to_string(id) +
                                  ": empty surface. Model=\"Odd\", fields=[\"Alpha\", \"Zeta\"]"));
}

TEST(LookupNoteField, ExactThenCandidatesThenCase) {
  // The exact name wins if its field has text; otherwise the candidates are tried in turn,
  // ignoring case and passing over empty fields. "Meaning" is empty here, so "Front" is tried:
  // "front" is empty too, and "FRONT" gives "F". An empty string means that nothing was found.
  std::map<std::string, std::string> const fields = {{"Back", "b"}, {"front", ""}, {"FRONT", "F"}, {"Meaning", ""}};
  EXPECT_EQ(lookupNoteField(fields, "Back", {"Front"}), "b");
  EXPECT_EQ(lookupNoteField(fields, "Meaning", {"Front"}), "F");  // empty "front" does not stop the walk
  EXPECT_EQ(lookupNoteField(fields, "back", {}), "");             // the mapping name is exact only
  EXPECT_EQ(lookupNoteField(fields, "x", {"Nope", "BACK"}), "b");
}

}  // namespace
