/*
 * Puts a timed front on the JMdict implementation, which the constructor builds on the given
 * corpus. Lookups run in two directions: a text or tag gives entry ids, and an id then gives
 * glosses, readings, kanji, tags or related entries. Apart from a null test in search, arguments
 * and results pass through untouched, so the answer to an unknown id or an empty text is the
 * implementation's. Several public names differ from the ones they forward to.
 */
#include "search/dict_search_jmdict.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/jmdict_search.h"

namespace Search {

using Ids = DictSearch::JMDICT::Ids;
using Texts = DictSearch::JMDICT::Texts;

DictSearch::JMDICT::JMDICT(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("JMDICT");
  // The corpus comes as a raw pointer and isn't owned here; DictSearch resets this section before
  // it lets go of the corpus.
  impl.build(corpus);
}

DictSearch::JMDICT::~JMDICT() {
  { VELRA_TIMED_AS("~JMDICT"); }
  // Placed after the braced timer, so the macro's scope is over before the implementation goes.
  impl.reset();
}

std::vector<std::uint32_t> DictSearch::JMDICT::search(std::unique_ptr<SearchRequest> request) {
  VELRA_TIMED_AS("search");
  // A null request gives an empty result here, because the dereference below needs an object.
  if (!request) return {};
  return impl->search(*request);
}

// Ids needs the alias above: a return type written before the qualified name is looked up outside
// the class.
Ids DictSearch::JMDICT::id_by_kanji(const std::string& text) {
  VELRA_TIMED_AS("id_by_kanji");
  return impl->id_by_kanji(text);
}

Ids DictSearch::JMDICT::id_by_reading(const std::string& text) {
  VELRA_TIMED_AS("id_by_reading");
  return impl->id_by_reading(text);
}

Ids DictSearch::JMDICT::id_by_glossary(const std::string& text) {
  VELRA_TIMED_AS("id_by_glossary");
  return impl->id_by_glossary(text);
}

Texts DictSearch::JMDICT::all_surface_forms() {
  VELRA_TIMED_AS("all_surface_forms");
  return impl->all_surface_forms();
}

Texts DictSearch::JMDICT::priority_tags(const std::string& word) const {
  VELRA_TIMED_AS("priority_tags");
  return impl->priority_tags(word);
}

Texts DictSearch::JMDICT::gloss_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("gloss_by_id");
  return impl->gloss_by_id(entryId);
}

// senseNo is signed and passes unchecked, so zero and negative numbers reach the implementation
// too.
Texts DictSearch::JMDICT::gloss_by_sense(unsigned int entryId, int senseNo) {
  VELRA_TIMED_AS("gloss_by_sense");
  return impl->gloss_by_sense(entryId, senseNo);
}

std::unordered_set<int> DictSearch::JMDICT::hiddenSenses(unsigned int entryId) {
  VELRA_TIMED_AS("hiddenSenses");
  return impl->hiddenSenses(entryId);
}

bool DictSearch::JMDICT::allSensesHidden(unsigned int entryId) {
  VELRA_TIMED_AS("allSensesHidden");
  return impl->allSensesHidden(entryId);
}

bool DictSearch::JMDICT::corpusHasSenseNumbers() {
  VELRA_TIMED_AS("corpusHasSenseNumbers");
  return impl->corpusHasSenseNumbers();
}

Texts DictSearch::JMDICT::reading_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("reading_by_id");
  return impl->read_by_id(entryId);
}

// The score is asked for an entry and a surface together, so entryId alone isn't enough to key a
// stored score.
unsigned int DictSearch::JMDICT::priority_score_by_id(unsigned int entryId,
                                                      const std::string& surface) {
  VELRA_TIMED_AS("priority_score_by_id");
  return impl->priority_score_by_id(entryId, surface);
}

// Relevant info is called misc in the implementation; the value list and the reverse lookup by
// relevantInfo follow the same pairing.
Texts DictSearch::JMDICT::relevantInfo_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("relevantInfo_by_id");
  return impl->misc_by_id(entryId);
}

Texts DictSearch::JMDICT::sense_info_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("sense_info_by_id");
  return impl->sense_info_by_id(entryId);
}

Texts DictSearch::JMDICT::kanji_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("kanji_by_id");
  return impl->kanji_by_id(entryId);
}

Ids DictSearch::JMDICT::cross_refs_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("cross_refs_by_id");
  return impl->cross_refs_by_id(entryId);
}

Ids DictSearch::JMDICT::homophones_by_reading(const std::string& reading) {
  VELRA_TIMED_AS("homophones_by_reading");
  return impl->homophones_by_reading(reading);
}

std::vector<JmdictAntonym> DictSearch::JMDICT::antonyms_by_id(unsigned int entryId) const {
  VELRA_TIMED_AS("antonyms_by_id");
  return impl->antonyms_by_id(entryId);
}

Texts DictSearch::JMDICT::all_possible_relevantInfo_values() const {
  VELRA_TIMED_AS("all_possible_relevantInfo_values");
  return impl->misc_list();
}

Texts DictSearch::JMDICT::all_possible_dialect_values() const {
  VELRA_TIMED_AS("all_possible_dialect_values");
  return impl->dialect_list();
}

Texts DictSearch::JMDICT::all_possible_fieldOfApplication_values() const {
  VELRA_TIMED_AS("all_possible_fieldOfApplication_values");
  return impl->fields_list();
}

Texts DictSearch::JMDICT::all_possible_pos_values() const {
  VELRA_TIMED_AS("all_possible_pos_values");
  return impl->pos_list();
}

Texts DictSearch::JMDICT::pos_by_id(unsigned int entryId) {
  VELRA_TIMED_AS("pos_by_id");
  return impl->pos_by_id(entryId);
}

Ids DictSearch::JMDICT::id_by_fieldOfApplication(const std::string& field) const {
  VELRA_TIMED_AS("id_by_fieldOfApplication");
  return impl->id_by_field(field);
}

Ids DictSearch::JMDICT::id_by_pos(const std::string& pos) const {
  VELRA_TIMED_AS("id_by_pos");
  return impl->id_by_pos(pos);
}

Ids DictSearch::JMDICT::id_by_relevantInfo(const std::string& misc) const {
  VELRA_TIMED_AS("id_by_relevantInfo");
  return impl->id_by_misc(misc);
}

Ids DictSearch::JMDICT::id_by_dialect(const std::string& dialect) const {
  VELRA_TIMED_AS("id_by_dialect");
  return impl->id_by_dialect(dialect);
}

}  // namespace Search
