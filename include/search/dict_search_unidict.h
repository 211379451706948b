// Search::DictSearch::UNIDICT: the front end of the UniDic lexicon search.
// Each operation times itself and forwards to the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/corpus_bound.h"
#include "search/dict_search.h"
#include "search/unidic_records.h"
#include "velra_export.h"

namespace Search {

class UniDicSearch;

class VELRA_API DictSearch::UNIDICT {
 public:
  explicit UNIDICT(Razudud::CorpusBase* corpus);
  ~UNIDICT();
  UNIDICT(const UNIDICT&) = delete;
  UNIDICT& operator=(const UNIDICT&) = delete;

  // Whether the corpus holds table UniDic; while it does not, every
  // operation answers empty.
  bool available();

  std::vector<std::uint32_t> lookup(const std::string& word);
  std::vector<std::uint32_t> id_by_surface(const std::string& surface);
  std::vector<std::uint32_t> id_by_lemma(const std::string& lemma);

  std::string surface_by_id(std::uint32_t id);
  std::string lemma_by_id(std::uint32_t id);
  std::string lemma_reading_by_id(std::uint32_t id);
  std::string pos1_by_id(std::uint32_t id);
  std::string pos2_by_id(std::uint32_t id);
  std::string conjugation_type_by_id(std::uint32_t id);
  std::string conjugation_form_by_id(std::uint32_t id);

  std::optional<UniDicEntry> get_entry(std::uint32_t id);
  std::optional<UniDicEntry> lookup_first(const std::string& word);
  // The cheapest row of the surface (cost, then id), else of the lemma.
  std::optional<UniDicEntry> lookup_cheapest(const std::string& word);
  std::string accent_type_by_surface(const std::string& surface, const std::string& lemma_reading);
  std::vector<PrefixMorpheme> common_prefix_morphemes(const std::string& text);
  // The verb and adjective rows of those prefixes and every row of the
  // longest, each with its own cost.
  std::vector<PrefixMorpheme> prefix_rows(const std::string& text);
  std::optional<int> surface_cost(const std::string& surface);

 private:
  CorpusBound<UniDicSearch> impl;
};

}  // namespace Search
