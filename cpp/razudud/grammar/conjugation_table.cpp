// The forms of a dictionary form that the word analyzer shows, and the
// generated rows conjugation detection compares a word with. The inflector
// follows the verb class the part of speech names.
#include <stdexcept>
#include <string_view>

#include "luabind/lua_exception.h"
#include "razudud/grammar/verb_inflectors.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using Impl = WordAnalyzer::Impl;
using Operation = BaseInflector& (BaseInflector::*)();

// The label doubles as the key that relabelFormForDisplay looks up, so a label changed in the
// tables below needs the same change in kRelabels.
struct Row {
  const char* label;
  Operation operation;  // null: the dictionary form itself
  const char* tense;
  const char* polarity;
  const char* formality;
};

// Serves adjectives outside the i-adjective path as well, since buildAdjectiveConjugations
// delegates to buildVerbConjugations; a row added here reaches their tables, the verb tables and
// the detection rows.
const Row kVerbRows[] = {
    {"dictionary form", nullptr, "present", "positive", "plain"},
    {"plain past", &BaseInflector::pastPlain, "past", "positive", "plain"},
    {"plain negative", &BaseInflector::presentNegative, "present", "negative", "plain"},
    {"plain past negative", &BaseInflector::pastNegative, "past", "negative", "plain"},
    {"polite present", &BaseInflector::politeForm, "present", "positive", "polite"},
    {"te-form", &BaseInflector::conjunctive, "present", "positive", "plain"},
};

// Detection compares a word with these too: the forms the special classes
// change (愛そう, 愛せ, おっしゃい) have no catalogue or rule chain to their verb.
const Row kVerbDetectionRows[] = {
    {"imperative", &BaseInflector::imperative, "present", "positive", "plain"},
    {"volitional (～よう)", &BaseInflector::presumptiveVolitional, "present", "positive", "plain"},
};

// Leaves out the dictionary form because buildIAdjectiveFallback adds that row itself, before it
// knows whether an inflector can be made.
const Row kIAdjectiveRows[] = {
    {"plain past", &BaseInflector::pastPlain, "past", "positive", "plain"},
    {"plain negative", &BaseInflector::presentNegative, "present", "negative", "plain"},
    {"plain past negative", &BaseInflector::pastNegative, "past", "negative", "plain"},
    {"te-form", &BaseInflector::conjunctive, "present", "positive", "plain"},
    {"adverbial", &BaseInflector::adverbial, "present", "positive", "plain"},
};

// Appended to a copy of the shared rows for the displayed table alone, so buildVerbDetectionRows
// does not return them.
const Row kVerbExtraRows[] = {
    {"potential", &BaseInflector::potential, "", "", ""},
    {"passive", &BaseInflector::passive, "", "", ""},
    {"causative", &BaseInflector::causative, "", "", ""},
};

const Row kAdjectiveExtraRows[] = {
    {"adverbial", &BaseInflector::conjunctive, "", "", ""},
};

struct Relabel {
  std::string_view label;
  const char* verb;       // null: unchanged
  const char* adjective;  // null: unchanged
};

// Labels match whole, so the order of entries is free. For "plain past" a verb keeps its label and
// an adjective shows "past"; "te-form" has no entry and stays as it is for both.
const Relabel kRelabels[] = {
    {"plain past negative", "past negative", "past negative"},
    {"dictionary form", nullptr, "present"},
    {"plain past", nullptr, "past"},
    {"plain negative", nullptr, "negative"},
};

// A case-sensitive substring test, which is why callers lower the part of speech first and test
// "i-adjective" before "adjective".
bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// Runs the rows in order on one inflector and leaves it on the last form produced, so whoever
// reads it afterwards needs restart() first. A row with no operation takes base and does not touch
// the inflector.
template <std::size_t N>
void appendRows(std::vector<Impl::GeneratedForm>& out, BaseInflector& inflector, const std::string& base,
                const Row (&rows)[N]) {
  out.reserve(out.size() + N);
  for (const Row& row : rows) {
    std::string form = row.operation ? ((inflector.restart()).*row.operation)().String() : base;
    // An operation answers "" when its Lua call fails or the form has no method; that row is
    // dropped and the others stay.
    if (form.empty()) continue;
    out.push_back({row.label, std::move(form), row.tense, row.polarity, row.formality});
  }
}

template <typename T>
std::unique_ptr<BaseInflector> boundTo(const std::string& word) {
  auto inflector = std::make_unique<T>();
  inflector->plainForm(word);
  return inflector;
}

// The inflector of the verb class the part of speech names; the picker when
// it names none or the class refuses the word.
std::unique_ptr<BaseInflector> verbInflector(const std::string& lowerPos, const std::string& word) {
  // The tests run in the order ichidan, godan, irregular, and the first match decides. A refusal
  // while binding destroys the half-made inflector and sends the word on to the picker.
  try {
    if (contains(lowerPos, "ichidan")) {
      // JMdict's -zuru verbs are ichidan verbs too: 信ずる conjugates as 信じる.
      if (!detail::isZuruVerb(word)) return boundTo<IchidanInflector>(word);
      auto inflector = std::make_unique<detail::ZuruVerbInflector>();
      inflector->bindVerb(word);
      return inflector;
    }
    if (contains(lowerPos, "godan")) return boundTo<GodanInflector>(word);
    if (contains(lowerPos, "irregular")) {
      auto inflector = std::make_unique<detail::IrregularVerbInflector>();
      inflector->bindVerb(word);
      return inflector;
    }
  } catch (const LuaScripting::LuaException&) {
    // refused: the picker decides
  }
  // The picker gets the word without its part of speech. It stands outside the try above, so what
  // it throws goes on to createInflectorForPos, which also checks for its null result.
  return AnyInflector(word).createInflector();
}

}  // namespace

// Null means no forms: the part of speech names neither a verb nor an adjective, the picker found
// nothing, or a std::runtime_error came up on the way. The caller owns the result, which stands at
// the plain form.
std::unique_ptr<BaseInflector> Impl::createInflectorForPos(const std::string& pos, const std::string& word) const {
  VLOG_DEBUG("WordAnalyzer::createInflectorForPos - creating inflector for '{}' ({})\n", word, pos);
  const std::string lower = toLowerAscii(pos);
  try {
    if (contains(lower, "verb")) {
      std::unique_ptr<BaseInflector> inflector = verbInflector(lower, word);
      if (!inflector) {
        VLOG_WARN("WordAnalyzer::createInflectorForPos - AnyInflector returned null for '{}'\n", word);
        return nullptr;
      }
      inflector->restart();
      VLOG_DEBUG("WordAnalyzer::createInflectorForPos - verb inflector created for '{}'\n", word);
      return inflector;
    }
    if (contains(lower, "adjective")) {
      // Needs no restart, as binding already sets the current text to the plain word.
      auto inflector = boundTo<AdjectiveInflector>(word);
      VLOG_DEBUG("WordAnalyzer::createInflectorForPos - adjective inflector created for '{}'\n", word);
      return inflector;
    }
  } catch (const std::runtime_error& e) {
    VLOG_WARN("WordAnalyzer::createInflectorForPos - failed for '{}' ({}): {}\n", word, pos, e.what());
  }
  VLOG_DEBUG("WordAnalyzer::createInflectorForPos - no inflector applicable for POS '{}'\n", pos);
  return nullptr;
}

std::vector<Impl::GeneratedForm> Impl::buildVerbConjugations(BaseInflector& inflector,
                                                             const std::string& base) const {
  std::vector<GeneratedForm> rows;
  appendRows(rows, inflector, base, kVerbRows);
  return rows;
}

// Copies the cached rows before adding to them, so the cache keeps only what detection shares with
// the displayed table.
std::vector<Impl::GeneratedForm> Impl::buildVerbDetectionRows(BaseForms& forms, BaseInflector& inflector) const {
  std::vector<GeneratedForm> rows = sharedRowsOf(forms, inflector);
  appendRows(rows, inflector, forms.base, kVerbDetectionRows);
  return rows;
}

BaseInflector* Impl::inflectorOf(BaseForms& forms) const {
  // The flag, not the pointer, marks the work as done: a null inflector is a valid answer and is
  // remembered instead of being tried again. Ownership stays with forms.
  if (!forms.inflectorMade) {
    forms.inflector = createInflectorForPos(forms.pos, forms.base);
    forms.inflectorMade = true;
  }
  return forms.inflector.get();
}

// Builds on the first call only; later calls return the cached rows and ignore the inflector
// passed in. The reference points into forms and lasts no longer than it.
const std::vector<Impl::GeneratedForm>& Impl::sharedRowsOf(BaseForms& forms, BaseInflector& inflector) const {
  if (!forms.sharedRows) {
    forms.sharedRows = contains(toLowerAscii(forms.pos), "verb") ? buildVerbConjugations(inflector, forms.base)
                                                                 : buildAdjectiveConjugations(inflector, forms.base);
  }
  return *forms.sharedRows;
}

const std::vector<Impl::GeneratedForm>& Impl::iAdjectiveRowsOf(BaseForms& forms) const {
  if (!forms.iAdjectiveRows) forms.iAdjectiveRows = buildIAdjectiveFallback(forms.base);
  return *forms.iAdjectiveRows;
}

std::vector<Impl::GeneratedForm> Impl::buildAdjectiveConjugations(BaseInflector& inflector,
                                                                  const std::string& base) const {
  return buildVerbConjugations(inflector, base);
}

std::vector<Impl::GeneratedForm> Impl::buildIAdjectiveFallback(const std::string& base) const {
  std::vector<GeneratedForm> rows;
  if (base.empty()) return rows;
  rows.push_back({"dictionary form", base, "present", "positive", "plain"});
  // The fixed part of speech leads to the adjective branch. If no inflector comes back, the
  // dictionary form is the single row.
  std::unique_ptr<BaseInflector> inflector = createInflectorForPos("i-adjective", base);
  if (inflector) appendRows(rows, *inflector, base, kIAdjectiveRows);
  return rows;
}

std::string Impl::relabelFormForDisplay(const std::string& label, bool adjective) {
  for (const Relabel& r : kRelabels) {
    if (r.label != label) continue;
    const char* shown = adjective ? r.adjective : r.verb;
    return shown ? shown : label;
  }
  return label;
}

std::vector<ConjugationTableEntry> Impl::generateConjugationTable(const std::string& base,
                                                                  const std::string& pos) const {
  BaseForms forms(base, pos);
  return generateConjugationTable(forms);
}

std::vector<ConjugationTableEntry> Impl::generateConjugationTable(BaseForms& forms) const {
  const std::string& base = forms.base;
  if (isNonConjugatingPos(forms.pos) || base.empty()) return {};
  const std::string p = toLowerAscii(forms.pos);
  try {
    std::vector<GeneratedForm> rows;
    if (contains(p, "verb")) {
      BaseInflector* inflector = inflectorOf(forms);
      if (!inflector) {
        VLOG_DEBUG("WordAnalyzer::generateConjugationTable - no inflector for verb '{}'\n", base);
        return {};
      }
      // A copy, so the extra rows stay out of the cache. A verb whose forms all succeed gets 6
      // shared and 3 extra rows, 9 entries.
      rows = sharedRowsOf(forms, *inflector);
      appendRows(rows, *inflector, base, kVerbExtraRows);
    } else if (contains(p, "i-adjective")) {
      // This branch must precede the plain adjective one, whose search text its own contains;
      // "na-adjective" lacks "i-adjective" and goes on to that next branch.
      rows = iAdjectiveRowsOf(forms);
    } else if (contains(p, "adjective")) {
      BaseInflector* inflector = inflectorOf(forms);
      if (!inflector) return {};
      rows = sharedRowsOf(forms, *inflector);
      appendRows(rows, *inflector, base, kAdjectiveExtraRows);
    } else {
      return {};
    }
    std::vector<ConjugationTableEntry> table;
    const bool adjective = contains(p, "adjective");
    // Display names are applied only here; the cached rows keep the labels of the tables above.
    for (const GeneratedForm& row : rows) table.push_back({relabelFormForDisplay(row.label, adjective), row.form});
    VLOG_DEBUG("WordAnalyzer::generateConjugationTable - generated {} forms for '{}'\n", table.size(), base);
    return table;
  } catch (const std::runtime_error& e) {
    VLOG_DEBUG("{}: {} at {} {}:{}\n", "WordAnalyzer::generateConjugationTable", e.what(), "generateConjugationTable",
               __FILE__, __LINE__);
    return {};
  }
}

}  // namespace Grammar
