/*
 * Fills and probes an open-addressed hash table whose keys lie end to end in one string. assign
 * sizes the arrays and then inserts; insert and contains walk the slots from hash & mask onward
 * and have to step alike. The walk ends at a match or a free slot, which the half-empty table
 * guarantees.
 */
#include "razudud/surface_set.h"

#include <cstdint>
#include <functional>

namespace Tokenizer {

std::uint64_t SurfaceSet::hashOf(std::u32string_view text) {
  return std::hash<std::u32string_view>{}(text);
}

// 0 is kept for free slots, so a hash whose top bits are 0 gets tag 1; the text comparison settles
// a clash.
std::uint16_t SurfaceSet::tagOf(std::uint64_t hash) {
  const auto tag = static_cast<std::uint16_t>(hash >> 48);  // bits the slot index does not use
  return tag == 0 ? 1 : tag;
}

void SurfaceSet::assign(const std::vector<std::u32string>& forms) {
  tags.clear();
  places.clear();
  pool.clear();
  count = 0;
  std::size_t total = 0;
  for (const std::u32string& form : forms) total += form.size();
  // At most half full, so a miss ends within a slot or two.
  std::size_t capacity = 16;
  while (capacity < forms.size() * 2) capacity *= 2;
  // 20 forms ask for 40 slots and get 64; a power of two lets mask replace a modulo.
  tags.assign(capacity, 0);
  places.assign(capacity, Place{});
  mask = capacity - 1;
  pool.reserve(total);
  for (const std::u32string& form : forms)
    if (!form.empty()) insert(form);
}

bool SurfaceSet::insert(std::u32string_view text) {
  if (pool.size() + text.size() > UINT32_MAX) return false;  // offsets are 32-bit
  const std::uint64_t hash = hashOf(text);
  const std::uint16_t tag = tagOf(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    if (tags[at] == 0) {
      tags[at] = tag;
      places[at] = {static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(text.size())};
      pool.append(text);
      ++count;
      return true;
    }
    if (tags[at] == tag && formAt(at) == text) return false;
  }
}

bool SurfaceSet::contains(std::u32string_view text) const {
  // A set that was never assigned has no slots, so the loop must not read tags[0].
  if (count == 0 || text.empty()) return false;
  const std::uint64_t hash = hashOf(text);
  const std::uint16_t tag = tagOf(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    if (tags[at] == 0) return false;
    if (tags[at] == tag && formAt(at) == text) return true;
  }
}

}  // namespace Tokenizer
