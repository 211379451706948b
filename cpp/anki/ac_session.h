// selectSessionItems: the items of one game session, read from the local
// cache, cut to the asked size and put in an order that a seed repeats.
#pragma once

#include <cstdint>
#include <random>

#include "anki/ac_bridge.h"

namespace Anki {

class AcStore;
struct StudyItem;

// A new array of *count records (NULL and 0 when nothing matches or memory
// runs out), allocated with malloc; released with freeItems.
ac_item* selectSessionItems(AcStore& store, ac_session_query const& query, int* count);

// The uniform draw of 0..i that the session order is defined by: a
// multiplication with rejection of the biased low half.
std::uint32_t drawUpTo(std::mt19937& generator, std::uint32_t i);

// Fills one record with malloc'd copies (NULL for an empty or unallocatable text).
void fillItem(ac_item& out, StudyItem const& item);
void freeItemTexts(ac_item& item);
void freeItems(ac_item* items, int count);

}  // namespace Anki
