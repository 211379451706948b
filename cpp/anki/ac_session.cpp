/*
 * Reads matching study items from the store, cuts and shuffles them, and hands them out as a C
 * array of records holding malloc'd texts. The array and its texts are separate allocations, so
 * freeItems releases the texts before the array. The shuffle draws through drawUpTo, so a nonzero
 * seed over the same rows gives the same order.
 */
#include "anki/ac_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "anki/ac_store.h"

namespace Anki {

namespace {

char* copyText(std::string const& text) {
  if (text.empty()) return nullptr;
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::uint32_t clockSeed() {
  auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

}  // namespace

// Multiplies a 32-bit draw by m = i + 1 and returns the high half. For i = 2, t is 1, so only low
// = 0 is redrawn; a draw of 2^31 gives p = 1.5 * 2^32 and returns 1. Since t is below m, low >= m
// can skip the division.
std::uint32_t drawUpTo(std::mt19937& generator, std::uint32_t i) {
  std::uint64_t const m = static_cast<std::uint64_t>(i) + 1;
  std::uint64_t p = static_cast<std::uint64_t>(generator()) * m;
  std::uint32_t low = static_cast<std::uint32_t>(p);
  if (low < m) {
    std::uint32_t const t = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - m) % static_cast<std::uint32_t>(m);
    while (low < t) {
      p = static_cast<std::uint64_t>(generator()) * m;
      low = static_cast<std::uint32_t>(p);
    }
  }
  return static_cast<std::uint32_t>(p >> 32);
}

// Overwrites the pointers without freeing them, so a filled record needs freeItemTexts first.
void fillItem(ac_item& out, StudyItem const& item) {
  out.surface = copyText(item.surface);
  out.reading = copyText(item.reading);
  out.meaning = copyText(item.meaning);
  out.example_ja = copyText(item.example_ja);
  out.example_en = copyText(item.example_en);
  out.parts_of_speech = copyText(item.parts_of_speech);
  out.tags = copyText(item.tags);
  out.jlpt_level = copyText(item.jlpt_level);
  out.deck_name = copyText(item.deck_name);
  out.model_name = copyText(item.model_name);
  out.anki_note_id = item.anki_note_id;
  out.id = item.id;
}

// Leaves the pointers set, so a record must be refilled before this runs on it again.
void freeItemTexts(ac_item& item) {
  for (char* text : {item.surface, item.reading, item.meaning, item.example_ja, item.example_en, item.parts_of_speech,
                     item.tags, item.jlpt_level, item.deck_name, item.model_name})
    std::free(text);
}

void freeItems(ac_item* items, int count) {
  if (!items) return;
  for (int i = 0; i < count; ++i) freeItemTexts(items[i]);
  std::free(items);
}

ac_item* selectSessionItems(AcStore& store, ac_session_query const& query, int* count) {
  *count = 0;
  std::string const deck = query.deck ? query.deck : "";
  std::string const tag = query.tag ? query.tag : "";
  std::vector<StudyItem> items = store.listStudyItems(deck, tag, 0);
  if (items.empty()) return nullptr;
  // The cut comes first: a session holds the lowest note ids, shuffled.
  if (query.limit > 0 && static_cast<std::size_t>(query.limit) < items.size()) items.resize(query.limit);

  std::mt19937 generator(query.seed != 0 ? query.seed : clockSeed());
  // Starting at size - 1 relies on the empty return above; the unsigned value would wrap
  // otherwise.
  for (std::size_t i = items.size() - 1; i >= 1; --i)
    std::swap(items[i], items[drawUpTo(generator, static_cast<std::uint32_t>(i))]);

  // On failure *count is still 0, matching the NULL result.
  auto* out = static_cast<ac_item*>(std::calloc(items.size(), sizeof(ac_item)));
  if (!out) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) fillItem(out[i], items[i]);
  *count = static_cast<int>(items.size());
  return out;
}

}  // namespace Anki
