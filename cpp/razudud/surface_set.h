// Tokenizer::SurfaceSet: a set of surface forms as code points, probed by span
// without a copy. An open-addressed table of 16-bit hash tags beside the
// forms' places in one pool of code points: a probe that misses (most probes
// of compound spans do) reads only the small tag array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tokenizer {

class SurfaceSet {
 public:
  // Builds the set; duplicates and empty forms are dropped.
  void assign(const std::vector<std::u32string>& forms);

  bool contains(std::u32string_view text) const;
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }

 private:
  struct Place {
    std::uint32_t offset = 0;  // into pool
    std::uint32_t length = 0;  // code points
  };
  static std::uint64_t hashOf(std::u32string_view text);
  static std::uint16_t tagOf(std::uint64_t hash);
  std::u32string_view formAt(std::size_t slot) const { return {pool.data() + places[slot].offset, places[slot].length}; }
  bool insert(std::u32string_view text);

  std::vector<std::uint16_t> tags;  // 0 marks a free slot
  std::vector<Place> places;
  std::u32string pool;
  std::size_t mask = 0;
  std::size_t count = 0;
};

}  // namespace Tokenizer
