/*
 * Checks how study items cached in the store become the array of C records for a session. The
 * selection filters by deck and tag, cuts to the limit and then shuffles by the seed, so tests
 * either compare an exact order for a known seed or sort the ids first. Every test opens its own
 * store in a temporary directory, and the records are released by a small owner at the end of the
 * scope.
 */
#include "anki/ac_session.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anki/ac_store.h"
#include "support/temp_dir.h"

namespace {

using Anki::AcStore;
using Anki::StudyItem;

// The surface is made from the note id, so items stay distinct and can be recognised in the
// result.
StudyItem cached(std::int64_t noteId, std::string deck = "Vocab", std::string tags = "JLPT::N3") {
  StudyItem it;
  it.anki_note_id = noteId;
  it.model_name = "Japanese";
  it.deck_name = std::move(deck);
  it.surface = "語" + std::to_string(noteId);
  it.meaning = "word";
  it.tags = std::move(tags);
  it.jlpt_level = "N3";
  return it;
}

// Owns the array and frees it with the count it came with. Copying a Session would free the same
// array twice. The count starts at -1, so a test can tell a written 0 from a count that was left
// alone.
struct Session {
  ac_item* items = nullptr;
  int count = -1;
  ~Session() { Anki::freeItems(items, count); }
  std::vector<std::int64_t> ids() const {
    std::vector<std::int64_t> out;
    for (int i = 0; i < count; ++i) out.push_back(items[i].anki_note_id);
    return out;
  }
};

void select(AcStore& store, ac_session_query const& q, Session& s) { s.items = Anki::selectSessionItems(store, q, &s.count); }

TEST(SessionItems, SeededOrder) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  // Inserted from the highest id down, so that the ids don't simply go in ascending.
  for (int id = 1010; id >= 1001; --id) store.upsertStudyItem(cached(id));
  Session first, again, other;
  select(store, {1, 0, nullptr, nullptr}, first);
  select(store, {1, 0, nullptr, nullptr}, again);
  select(store, {2, 0, nullptr, nullptr}, other);
  // An exact list can be expected because the C++ standard fixes the output of mt19937 for a given
  // seed.
  EXPECT_EQ(first.ids(), (std::vector<std::int64_t>{1004, 1010, 1003, 1002, 1008, 1001, 1007, 1006, 1009, 1005}));
  EXPECT_EQ(again.ids(), first.ids());
  EXPECT_NE(other.ids(), first.ids());
  Session clock;
  // With seed 0 only the number of items is checked, not their order.
  select(store, {0, 0, nullptr, nullptr}, clock);
  EXPECT_EQ(clock.count, 10);
}

TEST(SessionItems, LimitCutsBeforeTheShuffle) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  // Multiplying by 7 modulo 101 scatters the ids (7, 14, ... 98, 4, ...) without repeating one, as
  // 101 is prime.
  for (int id = 1; id <= 50; ++id) store.upsertStudyItem(cached(id * 7 % 101));
  std::vector<std::int64_t> lowest;
  // The expected ids are not sorted here, so the comparison also relies on the store listing them
  // in ascending order. Whatever the seed, the same 30 items must come out; a shuffle before the
  // cut would pick others.
  for (auto const& it : store.listStudyItems("", "", 30)) lowest.push_back(it.anki_note_id);
  for (std::uint32_t seed : {1u, 2u, 99u, 123456u}) {
    Session s;
    select(store, {seed, 30, nullptr, nullptr}, s);
    std::vector<std::int64_t> got = s.ids();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, lowest) << seed;
  }
  // Zero, a negative limit and limits at or above the 50 stored items all give everything.
  for (int limit : {0, -3, 50, 51}) {
    Session s;
    select(store, {5, limit, nullptr, nullptr}, s);
    EXPECT_EQ(s.count, 50) << limit;
  }
}

// Null and empty filters both mean no filter, and the tag "core" also finds "CORE". If nothing
// matches, the array is null and the count 0.
TEST(SessionItems, Filters) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  Session empty;
  select(store, {1, 0, nullptr, nullptr}, empty);
  EXPECT_EQ(empty.items, nullptr);
  EXPECT_EQ(empty.count, 0);

  store.upsertStudyItem(cached(1, "Vocab", "CORE verb"));
  store.upsertStudyItem(cached(2, "Kanji", "core"));
  store.upsertStudyItem(cached(3, "Kanji", "other"));
  struct Case {
    char const* deck;
    char const* tag;
    std::vector<std::int64_t> ids;  // sorted
  };
  Case const cases[] = {
      {nullptr, nullptr, {1, 2, 3}}, {"", "", {1, 2, 3}}, {"Kanji", nullptr, {2, 3}},
      {nullptr, "core", {1, 2}},     {"Kanji", "core", {2}}, {"None", nullptr, {}},
  };
  for (auto const& c : cases) {
    Session s;
    select(store, {7, 0, c.deck, c.tag}, s);
    std::vector<std::int64_t> got = s.ids();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.ids) << (c.deck ? c.deck : "NULL") << "/" << (c.tag ? c.tag : "NULL");
    if (c.ids.empty()) {
      EXPECT_EQ(s.items, nullptr);
    }
  }
}

// Empty texts in the cache turn into null pointers in the record, so a reader of ac_item has to
// check before using one.
TEST(SessionItems, RecordsCopyTheTexts) {
  velra_test::TempDir dir;
  AcStore store(dir.file("anki.db3"));
  StudyItem it = cached(42);
  it.reading = "";
  it.jlpt_level = "";
  it.example_ja = "例文";
  store.upsertStudyItem(it);
  Session s;
  select(store, {3, 0, nullptr, nullptr}, s);
  ASSERT_EQ(s.count, 1);
  ac_item const& item = s.items[0];
  EXPECT_STREQ(item.surface, "語42");
  EXPECT_EQ(item.reading, nullptr);
  EXPECT_STREQ(item.meaning, "word");
  EXPECT_STREQ(item.example_ja, "例文");
  EXPECT_EQ(item.example_en, nullptr);
  EXPECT_EQ(item.parts_of_speech, nullptr);
  EXPECT_STREQ(item.tags, "JLPT::N3");
  EXPECT_EQ(item.jlpt_level, nullptr);
  EXPECT_STREQ(item.deck_name, "Vocab");
  EXPECT_STREQ(item.model_name, "Japanese");
  EXPECT_EQ(item.anki_note_id, 42);
  EXPECT_EQ(item.id, store.listStudyItems("", "", 0)[0].id);
}

// The draw is the multiplication form: reproducible from the generator alone.
TEST(SessionItems, DrawStaysInRange) {
  // The upper bound is included. The largest one, 0x7FFFFFFF, would expose a product that doesn't
  // fit its type.
  std::mt19937 g(1);
  for (std::uint32_t i : {1u, 2u, 9u, 1000u, 0x7FFFFFFFu})
    for (int k = 0; k < 100; ++k) EXPECT_LE(Anki::drawUpTo(g, i), i);
}

}  // namespace
