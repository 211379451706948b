// Kanji similarity: how alike two kanji are by the components they are built
// from and their stroke counts, and a ranking of candidates against one kanji.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "velra_export.h"

namespace Razudud {

// One kanji as the similarity sees it. A stroke count of 0 means unknown.
struct KanjiComponents {
  char32_t codePoint = 0;
  std::vector<std::string> components;  // order is irrelevant, repetitions count
  std::int32_t strokeCount = 0;
};

// A ranked candidate: its code point and its score.
using KanjiSimilarityEntry = std::pair<char32_t, float>;

// Multiset Jaccard index of the components, weighed down by the difference
// in stroke count; 0 for the same kanji or when either has no components.
VELRA_API float kanjiSimilarity(const KanjiComponents& a, const KanjiComponents& b);

// Candidates scoring at least minScore, best first (ties by smaller code
// point), at most limit of them.
VELRA_API std::vector<KanjiSimilarityEntry> mostSimilarKanji(
    const KanjiComponents& target, const std::vector<KanjiComponents>& candidates,
    std::size_t limit, float minScore);

}  // namespace Razudud
