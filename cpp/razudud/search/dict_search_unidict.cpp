/*
 * Looks up morphemes in the UniDic data through an implementation built on the corpus. Two styles
 * meet here: id lists followed by one call per field, and optional UniDicEntry results that bring
 * an entry in one call. Text arguments go on as given, with no normalization at this level.
 */
#include "search/dict_search_unidict.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/unidic_search.h"

namespace Search {

DictSearch::UNIDICT::UNIDICT(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("UNIDICT");
  impl.build(corpus);
}

DictSearch::UNIDICT::~UNIDICT() {
  { VELRA_TIMED_AS("~UNIDICT"); }
  impl.reset();
}

// No lookup below consults this; a caller who cares has to ask it separately.
bool DictSearch::UNIDICT::available() {
  VELRA_TIMED_AS("available");
  return impl->available();
}

std::vector<std::uint32_t> DictSearch::UNIDICT::lookup(const std::string& word) {
  VELRA_TIMED_AS("lookup");
  return impl->lookup(word);
}

std::vector<std::uint32_t> DictSearch::UNIDICT::id_by_surface(const std::string& surface) {
  VELRA_TIMED_AS("id_by_surface");
  return impl->id_by_surface(surface);
}

std::vector<std::uint32_t> DictSearch::UNIDICT::id_by_lemma(const std::string& lemma) {
  VELRA_TIMED_AS("id_by_lemma");
  return impl->id_by_lemma(lemma);
}

// A plain string can't tell an unknown id from an empty field; get_entry can, through its
// optional.
std::string DictSearch::UNIDICT::surface_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("surface_by_id");
  return impl->surface_by_id(id);
}

std::string DictSearch::UNIDICT::lemma_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("lemma_by_id");
  return impl->lemma_by_id(id);
}

std::string DictSearch::UNIDICT::lemma_reading_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("lemma_reading_by_id");
  return impl->lemma_reading_by_id(id);
}

std::string DictSearch::UNIDICT::pos1_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("pos1_by_id");
  return impl->pos1_by_id(id);
}

std::string DictSearch::UNIDICT::pos2_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("pos2_by_id");
  return impl->pos2_by_id(id);
}

std::string DictSearch::UNIDICT::conjugation_type_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("conjugation_type_by_id");
  return impl->conjugation_type_by_id(id);
}

std::string DictSearch::UNIDICT::conjugation_form_by_id(std::uint32_t id) {
  VELRA_TIMED_AS("conjugation_form_by_id");
  return impl->conjugation_form_by_id(id);
}

std::optional<UniDicEntry> DictSearch::UNIDICT::get_entry(std::uint32_t id) {
  VELRA_TIMED_AS("get_entry");
  return impl->get_entry(id);
}

// Differs from lookup_cheapest in which implementation query picks the entry; both can return an
// empty optional.
std::optional<UniDicEntry> DictSearch::UNIDICT::lookup_first(const std::string& word) {
  VELRA_TIMED_AS("lookup_first");
  return impl->lookup_first(word);
}

std::optional<UniDicEntry> DictSearch::UNIDICT::lookup_cheapest(const std::string& word) {
  VELRA_TIMED_AS("lookup_cheapest");
  return impl->lookup_cheapest(word);
}

// Both parameters are strings, so swapping them compiles; the surface comes first.
std::string DictSearch::UNIDICT::accent_type_by_surface(const std::string& surface,
                                                        const std::string& lemma_reading) {
  VELRA_TIMED_AS("accent_type_by_surface");
  return impl->accent_type_by_surface(surface, lemma_reading);
}

std::vector<PrefixMorpheme> DictSearch::UNIDICT::common_prefix_morphemes(const std::string& text) {
  VELRA_TIMED_AS("common_prefix_morphemes");
  return impl->common_prefix_morphemes(text);
}

// Shares its argument and result type with common_prefix_morphemes but runs a different
// implementation query, so the compiler won't notice one called for the other.
std::vector<PrefixMorpheme> DictSearch::UNIDICT::prefix_rows(const std::string& text) {
  VELRA_TIMED_AS("prefix_rows");
  return impl->prefix_rows(text);
}

// The optional keeps a surface with no cost apart from one whose cost is 0.
std::optional<int> DictSearch::UNIDICT::surface_cost(const std::string& surface) {
  VELRA_TIMED_AS("surface_cost");
  return impl->surface_cost(surface);
}

}  // namespace Search
