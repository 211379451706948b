// The records the UniDic lexicon search answers with: one lexicon row, and
// the cheapest row of one surface among the prefixes of a text.
#pragma once

#include <cstdint>
#include <string>

namespace Search {

// One row of table UniDic; a plain value that travels as an optional.
struct UniDicEntry {
  std::uint32_t ID = 0;
  std::string surface;
  std::string lemma;
  std::string lemma_reading;  // katakana
  std::string POS1;
  std::string POS2;
  std::string POS3;
  std::string POS4;
  std::string conjugation_type;
  std::string conjugation_form;

  bool operator==(const UniDicEntry&) const = default;
};

// One surface found among a text's prefixes, with the columns of a row and
// its cost: of its cheapest row for common_prefix_morphemes, of each row for
// prefix_rows.
struct PrefixMorpheme {
  std::string surface;
  std::string lemma;
  std::string lemma_reading;
  std::string POS1;
  std::string conjugation_type;
  std::string conjugation_form;
  std::int32_t mcost = 0;
  std::string surface_base;  // the written base form; prefix_rows only (いただける of いただけ)

  bool operator==(const PrefixMorpheme&) const = default;
};

}  // namespace Search
