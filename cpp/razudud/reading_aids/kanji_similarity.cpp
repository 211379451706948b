/*
 * Scores how alike two kanji are from their component lists and stroke counts, and ranks
 * candidates by that score. The score is the Jaccard overlap of the components, repeats included,
 * scaled down as the stroke counts drift apart, so it stays between 0 and 1.
 */
#include "razudud/reading_aids/kanji_similarity.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Razudud {

namespace {

// Each stroke of difference costs a tenth, down to this many strokes.
constexpr float kMaxStrokePenaltySteps = 8.0f;

std::map<std::string, std::size_t> countComponents(const std::vector<std::string>& names) {
  std::map<std::string, std::size_t> counts;
  for (const std::string& name : names) ++counts[name];
  return counts;
}

std::size_t sharedComponents(const KanjiComponents& a, const KanjiComponents& b) {
  const auto countsA = countComponents(a.components);
  const auto countsB = countComponents(b.components);
  std::size_t shared = 0;
  // A repeated component is shared as often as the side with fewer copies has it: three copies
  // against two count as two.
  for (const auto& [name, countA] : countsA) {
    auto it = countsB.find(name);
    if (it != countsB.end()) shared += std::min(countA, it->second);
  }
  return shared;
}

float strokeFactor(std::int32_t strokesA, std::int32_t strokesB) {
  // A count of 0 gives no basis for a penalty, so the component score stands unscaled.
  if (strokesA == 0 || strokesB == 0) return 1.0f;
  // Widened first: the difference of two extreme counts overflows 32 bits.
  const auto diff = static_cast<std::int64_t>(strokesA) - static_cast<std::int64_t>(strokesB);
  const float steps = std::fabs(static_cast<float>(diff));
  // A difference of 3 strokes gives 0.7; from 8 on the factor stays at 0.2, so strokes alone never
  // bring a score to zero.
  return 1.0f - std::min(steps, kMaxStrokePenaltySteps) / 10.0f;
}

}  // namespace

float kanjiSimilarity(const KanjiComponents& a, const KanjiComponents& b) {
  // A kanji scores 0 against itself, so a target listed among its own candidates drops out
  // whenever minScore is above 0.
  if (a.components.empty() || b.components.empty() || a.codePoint == b.codePoint) return 0.0f;
  const std::size_t shared = sharedComponents(a, b);
  // Shared components were counted on both sides and are taken off once: lists of 3 and 2 with 2
  // shared give a union of 3 and an overlap of 2/3.
  const std::size_t unionSize = a.components.size() + b.components.size() - shared;
  if (unionSize == 0) return 0.0f;
  const float jaccard = static_cast<float>(shared) / static_cast<float>(unionSize);
  return jaccard * strokeFactor(a.strokeCount, b.strokeCount);
}

std::vector<KanjiSimilarityEntry> mostSimilarKanji(const KanjiComponents& target,
                                                   const std::vector<KanjiComponents>& candidates,
                                                   std::size_t limit, float minScore) {
  std::vector<KanjiSimilarityEntry> ranked;
  for (const KanjiComponents& candidate : candidates) {
    const float score = kanjiSimilarity(target, candidate);
    if (score >= minScore) ranked.emplace_back(candidate.codePoint, score);  // NaN keeps nothing
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const KanjiSimilarityEntry& x, const KanjiSimilarityEntry& y) {
                     // Equal scores are ordered by code point, so the ranking does not hinge on
                     // the order of the candidates.
                     if (x.second != y.second) return x.second > y.second;
                     return x.first < y.first;
                   });
  if (limit < ranked.size()) ranked.resize(limit);
  return ranked;
}

}  // namespace Razudud
