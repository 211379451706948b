// Grammar::IUniDicSource: the UniDic look-ups of the lemmatizer and the
// longest-match re-check, and Grammar::UniDicMorpheme, a morpheme that begins
// a text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/unidic_records.h"
#include "velra_export.h"

namespace Grammar {

struct UniDicMorpheme {
  std::string surface;  // a prefix of the text asked about
  std::string lemma;
  std::string lemmaReading;
  std::string pos;  // UniDic POS1
  std::string conjugationType;
  std::string conjugationForm;
  int cost = 0;  // lowest cost among the entries of this surface; may be negative

  bool operator==(const UniDicMorpheme&) const = default;
};

// commonPrefixMorphemes looks at no more of its text than this many code
// points: a caller that walks a long text passes only these.
inline constexpr std::size_t kPrefixCodePoints = 20;

// All texts are UTF-8. No operation throws for a missing lexicon.
class VELRA_API IUniDicSource {
 public:
  virtual ~IUniDicSource();
  virtual std::optional<Search::UniDicEntry> lookupFirst(std::string_view surface) const = 0;
  virtual std::string longestKnownPrefix(std::string_view text) const = 0;
  virtual std::vector<UniDicMorpheme> commonPrefixMorphemes(std::string_view text) const = 0;
};

}  // namespace Grammar
