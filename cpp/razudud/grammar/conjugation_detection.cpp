// Which conjugated form a word is, by three detectors in order: the stemmer's
// evidence, generation and comparison, and the stemmer's rule chains.
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "metrics/metrics.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using Impl = WordAnalyzer::Impl;

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

using FormsIndex = std::unordered_map<std::string, InflectionFormInfo>;

FormsIndex buildFormsIndex() {
  VELRA_TIMED_AS("buildFormsIndex");
  FormsIndex index;
  // emplace keeps the first row of a name, so of two rows with the same form the earlier decides.
  // The key is copied before the row is moved from, because a pair initialises its first member
  // before its second.
  for (InflectionFormInfo& row : BaseStemmer::inflectionForms()) index.emplace(row.form, std::move(row));
  return index;
}

// Built once per process from the rule modules' forms; a failed build leaves
// it unbuilt for the next call.
const FormsIndex& formsIndex() {
  static std::mutex guard;
  static std::unique_ptr<const FormsIndex> index;
  // The lock is held through the build, so parallel first callers wait instead of building twice.
  // The returned reference may outlive the lock because an index, once built, is not replaced.
  std::lock_guard lock(guard);
  if (!index) index = std::make_unique<const FormsIndex>(buildFormsIndex());
  return *index;
}

// The exact classes are tested before the plain "verb", which their texts may contain as well.
// Expects the part of speech lower-cased; an adjective or a noun gets an empty list, and
// conjugationFromStemmer then finds nothing.
std::vector<PlainFormDetail> detailsFor(const Grammar::Stemmer& stemmer, const std::string& lowerPos) {
  if (contains(lowerPos, "ichidan")) return stemmer.ichidanDetails();
  if (contains(lowerPos, "godan")) return stemmer.godanDetails();
  if (contains(lowerPos, "irregular")) return stemmer.irregularDetails();
  if (!contains(lowerPos, "verb")) return {};
  std::vector<PlainFormDetail> all = stemmer.ichidanDetails();
  for (auto list : {stemmer.godanDetails(), stemmer.irregularDetails()})
    all.insert(all.end(), list.begin(), list.end());
  return all;
}

// The deinflection states each part of speech stands for; a plain "verb" is
// any verb state. The first row the lower-cased pos contains decides.
struct ClassesOfPos {
  std::string_view needle;
  std::initializer_list<std::string_view> classes;
};

// The plain "verb" row must stay last: "godan verb" contains it too and would otherwise accept the
// states of every verb class.
const ClassesOfPos kClassesOfPos[] = {
    {"ichidan", {"v1"}},        {"godan", {"v5"}},          {"irregular", {"vs", "vk"}},
    {"i-adjective", {"adj-i"}}, {"na-adjective", {"adj-na"}}, {"verb", {"v1", "v5", "vs", "vk"}},
};

bool classAgrees(const std::vector<std::string>& chainClasses, const std::string& lowerPos) {
  for (const ClassesOfPos& row : kClassesOfPos) {
    if (!contains(lowerPos, row.needle)) continue;
    for (const std::string& c : chainClasses)
      for (std::string_view wanted : row.classes)
        if (c == wanted) return true;
    // The first matching row is final. An "ichidan verb" whose chain ends in v5 is refused here
    // and does not go on to the wider "verb" row.
    return false;
  }
  return false;
}

// The first row with the word's spelling wins, so the order of the generated rows decides between
// forms that look alike. The log line is a run-time format given the label and then the word; fmt
// ignores surplus arguments, so a line with one placeholder prints the label alone. A null line
// logs nothing.
std::optional<ConjugationInfo> matchRow(const std::vector<Impl::GeneratedForm>& rows, const std::string& word,
                                        const char* line) {
  for (const Impl::GeneratedForm& row : rows) {
    if (row.form.empty() || row.form != word) continue;
    if (line) VLOG_INFO(fmt::runtime(line), row.label, word);
    return ConjugationInfo{row.tense, row.polarity, row.formality, row.label};
  }
  return std::nullopt;
}

}  // namespace

void Impl::applyConjugationDetection(const Grammar::Stemmer& stemmer, const std::string& word,
                                     WordAnalysisResult& result) const {
  // One BaseForms serves both the detection and the table below, so both work from the same base
  // and part of speech.
  BaseForms forms(result.dictionary_form, result.pos);
  std::optional<ConjugationInfo> c = conjugationFromStemmer(stemmer, result.dictionary_form, result.pos);
  if (!c) c = detectConjugation(word, forms);
  if (!c) c = conjugationFromChains(stemmer, result.dictionary_form, result.pos);
  result.conjugation = c;
  // A word equal to its dictionary form is simply not conjugated, so it gets neither the warning
  // nor the note.
  if (!c && !word.empty() && word != result.dictionary_form) {
    VLOG_WARN("WordAnalyzer::analyze - unrecognized conjugation for '{}' (base '{}')\n", word, result.dictionary_form);
    appendNote(result, "This conjugation form could not be identified");
  }
  result.conjugation_table = generateConjugationTable(forms);
}

std::optional<ConjugationInfo> Impl::conjugationFromStemmer(const Grammar::Stemmer& stemmer, const std::string& base,
                                                            const std::string& pos) const {
  const FormsIndex& index = formsIndex();
  const std::vector<PlainFormDetail> details = detailsFor(stemmer, toLowerAscii(pos));
  for (const PlainFormDetail& detail : details) {
    // The first detail with this base decides. When none of its names is in the index the result
    // is empty, and later details are not tried.
    if (detail.base != base) continue;
    std::optional<ConjugationInfo> info;
    for (const std::string& name : detail.matches) {
      const auto found = index.find(name);
      if (found == index.end()) continue;
      const InflectionFormInfo& row = found->second;
      // The first known name sets tense, polarity and formality; later names add only their
      // labels. Matches labelled "passive" and "potential" give "passive / potential", while a
      // label already contained in the text is not repeated.
      if (!info) {
        info = ConjugationInfo{row.tense, row.polarity, row.formality, row.label};
      } else if (!row.label.empty() && !contains(info->form_type, row.label)) {
        info->form_type += " / " + row.label;
      }
    }
    return info;
  }
  return std::nullopt;
}

std::optional<ConjugationInfo> Impl::detectConjugation(const std::string& word, const std::string& base,
                                                       const std::string& pos) const {
  BaseForms forms(base, pos);
  return detectConjugation(word, forms);
}

std::optional<ConjugationInfo> Impl::detectConjugation(const std::string& word, BaseForms& forms) const {
  const std::string& base = forms.base;
  const std::string& pos = forms.pos;
  VLOG_DEBUG("WordAnalyzer::detectConjugation - input='{}' dictForm='{}' pos='{}'\n", word, base, pos);
  const std::string p = toLowerAscii(pos);
  BaseInflector* inflector = inflectorOf(forms);
  // Tried before the inflector is checked, because these rows need none: an i-adjective can be
  // recognised even when no inflector could be made for it.
  if (contains(p, "i-adjective")) {
    if (auto hit = matchRow(iAdjectiveRowsOf(forms), word,
                            "WordAnalyzer::detectConjugation - matched i-adjective fallback form '{}'\n"))
      return hit;
  }
  if (!inflector) {
    VLOG_WARN("WordAnalyzer::detectConjugation - no inflector available for '{}' ({})\n", base, pos);
    return std::nullopt;
  }
  std::vector<GeneratedForm> rows;
  try {
    if (contains(p, "verb")) {
      VLOG_DEBUG("WordAnalyzer::detectConjugation - building verb conjugations for '{}'\n", base);
      rows = buildVerbDetectionRows(forms, *inflector);
    } else if (contains(p, "adjective")) {
      VLOG_DEBUG("WordAnalyzer::detectConjugation - building adjective conjugations for '{}'\n", base);
      rows = sharedRowsOf(forms, *inflector);
    } else {
      VLOG_DEBUG("WordAnalyzer::detectConjugation - POS '{}' is not verb or adjective, skipping\n", pos);
      return std::nullopt;
    }
  } catch (const std::runtime_error& e) {
    // A failed generation is reported as no match, which lets applyConjugationDetection go on to
    // the rule chains.
    VLOG_WARN("WordAnalyzer::detectConjugation - conjugation generation failed for '{}': {}\n", base, e.what());
    return std::nullopt;
  }
  VLOG_DEBUG("WordAnalyzer::detectConjugation - comparing '{}' against {} generated forms\n", word, rows.size());
  if (auto hit = matchRow(rows, word, "WordAnalyzer::detectConjugation - matched form '{}' for '{}'\n")) return hit;
  // Compared only after the rows, so a generated form spelled like the base keeps its own label.
  if (!base.empty() && word == base) {
    VLOG_DEBUG("WordAnalyzer::detectConjugation - input matches dictionary form\n");
    return ConjugationInfo{"present", "positive", "plain", "dictionary form"};
  }
  return std::nullopt;
}

namespace {

// Two steps of a chain, in the order the word has them, that name one form:
// a label for both, or none to keep the second's alone (なかった and なければ
// say the negative that the ない step before them said).
struct StepPair {
  std::string_view first, second;
  const char* label;
};

constexpr StepPair kStepPairs[] = {
    {"causative", "potential", "causative-passive (～させられる)"},
    {"causative", "passive", "causative-passive (～させられる)"},
    {"nai", "nakatta", nullptr},
    {"nai", "nakereba", nullptr},
};

const StepPair* pairOf(std::string_view first, std::string_view second) {
  for (const StepPair& p : kStepPairs)
    if (p.first == first && p.second == second) return &p;
  return nullptr;
}

// The chain's labels in the word's order, joined by " + ".
std::string traceText(const PlainFormDetail& chain) {
  // The chain stores its steps from the end of the word inwards, so both lists are read backwards.
  // The views point into the chain and are used only within this call.
  std::vector<std::string_view> ids, labels;
  for (auto it = chain.matches.rbegin(); it != chain.matches.rend(); ++it) labels.push_back(*it);
  for (auto it = chain.ids.rbegin(); it != chain.ids.rend(); ++it) ids.push_back(*it);
  // Labels and ids belong together by position. With different lengths that link is lost, so no
  // pairs are joined and each label is printed as it stands.
  const bool aligned = ids.size() == labels.size();
  std::string trace;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::string_view label = labels[i];
    if (aligned && i + 1 < labels.size()) {
      // For the steps causative, nai, nakatta, the first two form no pair and causative is
      // printed; nai and nakatta do, with no label of their own, so only nakatta's label follows.
      // The extra increment skips the second step of the pair.
      if (const StepPair* pair = pairOf(ids[i], ids[i + 1])) {
        label = pair->label ? std::string_view(pair->label) : labels[i + 1];
        ++i;
      }
    }
    if (!trace.empty()) trace += " + ";
    trace += label;
  }
  return trace;
}

}  // namespace

std::optional<ConjugationInfo> Impl::conjugationFromChains(const Grammar::Stemmer& stemmer, const std::string& base,
                                                           const std::string& pos) const {
  const std::vector<PlainFormDetail> chains = stemmer.chainDetails();
  const std::string lowerPos = toLowerAscii(pos);
  const PlainFormDetail* chosen = nullptr;
  for (const PlainFormDetail& chain : chains) {
    if (chain.base != base) continue;
    // The first chain with the right base is held in reserve; the first one whose class also
    // agrees replaces it and ends the search. A chain of another class is thus still used when
    // none agrees.
    if (!chosen) chosen = &chain;
    if (classAgrees(chain.classes, lowerPos)) {
      chosen = &chain;
      break;
    }
  }
  // A chain without steps describes no inflection, so it yields no conjugation rather than an
  // empty label.
  if (!chosen || chosen->matches.empty()) return std::nullopt;
  const std::string trace = traceText(*chosen);
  // A chain names only what its rules changed, and the rest takes the unmarked value: one that
  // sets just a negative polarity becomes present, negative, plain.
  return ConjugationInfo{chosen->tense.empty() ? "present" : chosen->tense,
                         chosen->polarity.empty() ? "positive" : chosen->polarity,
                         chosen->formality.empty() ? "plain" : chosen->formality, trace};
}

}  // namespace Grammar
