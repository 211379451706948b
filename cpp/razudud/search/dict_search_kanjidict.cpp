/*
 * Maps kanji to dictionary ids and ids to their properties, over an implementation built from the
 * corpus. A caller turns a literal, code point or text into ids first, then asks for strokes,
 * grade, readings or meanings by id; the ids_by_ methods run the other way, from a property value
 * to ids. Ids, code points and numeric properties are all std::uint32_t, so the compiler won't
 * notice one passed for another.
 */
#include "search/dict_search_kanjidict.h"

#include "metrics/metrics.h"
#include "razudud/search/impl/kanjidict_search.h"

namespace Search {

DictSearch::KANJIDICT::KANJIDICT(Razudud::CorpusBase* corpus) {
  VELRA_TIMED_AS("KANJIDICT");
  impl.build(corpus);
}

DictSearch::KANJIDICT::~KANJIDICT() {
  { VELRA_TIMED_AS("~KANJIDICT"); }
  impl.reset();
}

std::vector<std::uint32_t> DictSearch::KANJIDICT::all_ids() const {
  VELRA_TIMED();
  return impl->id_list();
}

// Overloaded on char32_t and std::string; a std::uint32_t argument converts to char32_t and lands
// here too.
std::uint32_t DictSearch::KANJIDICT::id_by_literal(char32_t literal) const {
  VELRA_TIMED();
  return impl->id_by_literal(literal);
}

// The result type has no separate value for "not found", so what an unknown code point gives is
// the implementation's choice.
std::uint32_t DictSearch::KANJIDICT::id_by_code_point(std::uint32_t codePoint) const {
  VELRA_TIMED();
  return impl->id_by_UCS(codePoint);
}

std::uint32_t DictSearch::KANJIDICT::code_point_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->UCS_by_id(id);
}

std::uint32_t DictSearch::KANJIDICT::id_by_literal(const std::string& literal) const {
  VELRA_TIMED();
  return impl->id_by_literal(literal);
}

std::uint32_t DictSearch::KANJIDICT::stroke_number_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->strokes_number(id);
}

std::vector<std::uint32_t> DictSearch::KANJIDICT::ids_by_stroke_number(std::uint32_t strokes) const {
  VELRA_TIMED();
  return impl->list_by_stroke_number(strokes);
}

std::uint32_t DictSearch::KANJIDICT::jlpt_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->jlpt(id);
}

std::vector<std::uint32_t> DictSearch::KANJIDICT::ids_by_jlpt(std::uint32_t level) const {
  VELRA_TIMED();
  return impl->list_by_jlpt(level);
}

std::uint32_t DictSearch::KANJIDICT::grade_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->grade(id);
}

std::vector<std::uint32_t> DictSearch::KANJIDICT::ids_by_grade(std::uint32_t grade) const {
  VELRA_TIMED();
  return impl->list_by_grade(grade);
}

std::uint32_t DictSearch::KANJIDICT::freq_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->freq(id);
}

// Order matters, as both numbers have one type: ids_by_freq(100, 20) passes 100 as the minimum and
// 20 as the count.
std::vector<std::uint32_t> DictSearch::KANJIDICT::ids_by_freq(std::uint32_t minimum,
                                                              std::uint32_t count) const {
  VELRA_TIMED();
  return impl->list_by_freq(minimum, count);
}

std::string DictSearch::KANJIDICT::literal_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->literal(id);
}

// The text is handed on whole; picking out its characters and dealing with repeats are left to
// id_list_in_string.
std::vector<std::uint32_t> DictSearch::KANJIDICT::ids_in_string(const std::string& text) const {
  VELRA_TIMED();
  return impl->id_list_in_string(text);
}

std::vector<std::string> DictSearch::KANJIDICT::kun_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->kun(id);
}

std::vector<std::string> DictSearch::KANJIDICT::on_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->on(id);
}

std::vector<std::string> DictSearch::KANJIDICT::meaning_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->meaning(id);
}

std::vector<std::string> DictSearch::KANJIDICT::nanori_by_id(std::uint32_t id) const {
  VELRA_TIMED();
  return impl->nanori(id);
}

}  // namespace Search
