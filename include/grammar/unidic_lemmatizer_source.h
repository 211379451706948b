// Grammar::UniDicLemmatizerSource: the UniDic source over the search object's
// UniDic front end, which it borrows (null allowed) and must not outlive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar/unidic_source.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search_unidict.h"

namespace Grammar {

class UniDicLemmatizerSource : public IUniDicSource {
 public:
  explicit UniDicLemmatizerSource(Search::DictSearch::UNIDICT* unidict) : unidict(unidict) {}

  // The cheapest entry whose surface is the text, else whose lemma is.
  std::optional<Search::UniDicEntry> lookupFirst(std::string_view surface) const override {
    if (!unidict) return std::nullopt;
    return unidict->lookup_cheapest(std::string(surface));
  }

  // The longest prefix, in whole code points, that is a UniDic surface.
  std::string longestKnownPrefix(std::string_view text) const override {
    if (!unidict || text.empty()) return {};
    const std::u32string codePoints = UnicodeConvert::detail::utf8ToUtf32(text);
    for (std::size_t k = codePoints.size(); k > 0; --k) {
      std::string prefix = UnicodeConvert::detail::utf32ToUtf8(codePoints.substr(0, k));
      if (!unidict->id_by_surface(prefix).empty()) return prefix;
    }
    return {};
  }

  // The front end's records, one for one and in its order.
  std::vector<UniDicMorpheme> commonPrefixMorphemes(std::string_view text) const override {
    if (!unidict || text.empty()) return {};
    std::vector<Search::PrefixMorpheme> found = unidict->common_prefix_morphemes(std::string(text));
    std::vector<UniDicMorpheme> morphemes;
    morphemes.reserve(found.size());
    for (Search::PrefixMorpheme& m : found)
      morphemes.push_back({std::move(m.surface), std::move(m.lemma), std::move(m.lemma_reading),
                           std::move(m.POS1), std::move(m.conjugation_type),
                           std::move(m.conjugation_form), m.mcost});
    return morphemes;
  }

 private:
  Search::DictSearch::UNIDICT* unidict;
};

}  // namespace Grammar
