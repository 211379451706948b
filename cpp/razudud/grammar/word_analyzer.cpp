#include "grammar/word_analyzer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include "razudud/grammar/verb_inflectors.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search_jmdict.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using Impl = WordAnalyzer::Impl;

struct Scored {
  Impl::Candidate candidate;
  Impl::ValidationResult validation;
  int score = 0;
  bool compatible = false;

  std::tuple<int, int, int> key() const {
    return {candidate.type == Impl::CandidateType::Input ? 1 : 0, score, candidate.preferred ? 1 : 0};
  }
};

// Reading the corpus through warms the page cache; once per opened corpus is
// enough, since Grammar.analyzeWord makes an analyzer per call.
void preloadOnce(Search::DictSearch& search) {
  static const void* preloaded = nullptr;
  if (preloaded == search.corpus.get()) return;
  search.preload();
  preloaded = search.corpus.get();
}

bool endsWithLonger(std::string_view word, std::string_view tail) {
  return word.size() > tail.size() && word.substr(word.size() - tail.size()) == tail;
}

// The other spellings of する are its dictionary form too, though the
// stemmer and the generated forms know it only as する.
std::string formToDetect(const std::string& word, const WordAnalysisResult& result) {
  if (result.dictionary_form == "する" && (word == "為る" || word == "スル")) return result.dictionary_form;
  return word;
}

bool anyContains(const std::vector<std::string>& texts, std::string_view needle) {
  for (const std::string& text : texts)
    if (text.find(needle) != std::string::npos) return true;
  return false;
}

// JMdict calls 愛す the precursor of the modern 愛する ("suru verb - special
// class"), whose forms 愛さない, 愛した and 愛そう are as well: the modern verb
// is the one a learner looks up. Empty when form is no such precursor.
std::string modernSuruVerb(const std::string& form) {
  constexpr std::string_view su = "す";
  if (form.size() <= su.size() || !form.ends_with(su)) return {};
  if (!anyContains(detail::dictionaryPos(form), "precursor to the modern suru")) return {};
  std::string modern = form.substr(0, form.size() - su.size()) + "する";
  if (!anyContains(detail::dictionaryPos(modern), "suru verb - special class")) return {};
  return modern;
}

// Whether a rule chain reaches base through the copula (普通じゃない, 普通だった).
bool copulaChainReaches(const Grammar::Stemmer& stemmer, const std::string& base) {
  for (const PlainFormDetail& chain : stemmer.chainDetails())
    if (chain.base == base && std::find(chain.classes.begin(), chain.classes.end(), "adj-na") != chain.classes.end())
      return true;
  return false;
}

bool hasRecognisedForm(const WordAnalysisResult& result) {
  return result.conjugation && result.conjugation->form_type != "dictionary form";
}

}  // namespace

Impl::Impl(std::shared_ptr<Search::DictSearch> searchDoor) : search(std::move(searchDoor)) {
  VLOG_INFO("WordAnalyzer::Impl initialized\n");
  VLOG_DEBUG("WordAnalyzer::Impl using database '{}'\n", Settings::getMainDatabasePath());
  if (search) preloadOnce(*search);
}

Impl::~Impl() { VLOG_DEBUG("WordAnalyzer::Impl destroyed\n"); }

void Impl::applyNonConjugatingResult(WordAnalysisResult& result) const {
  result.conjugation.reset();
  result.conjugation_table.clear();
  appendNote(result, noteForNonConjugatingPos(result.pos));
}

void Impl::annotateConstructions(const std::string& word, WordAnalysisResult& result) const {
  const std::vector<ConstructionMatch> matches = finder.find(word);
  for (std::size_t i = 0; i < matches.size() && i < 3; ++i) {
    const ConstructionMatch& m = matches[i];
    appendNote(result, "Grammar pattern " + m.name + " \u2014 " + m.meaning);
    VLOG_DEBUG("WordAnalyzer::annotateConstructions - '{}' contains {} [{}..{})\n", word, m.id, m.from, m.to);
  }
}

WordAnalysisResult Impl::analyze(const std::string& word) const {
  VLOG_INFO("WordAnalyzer::analyze called with word: {}\n", word);
  WordAnalysisResult result;
  result.input = word;
  if (word.empty()) {
    VLOG_DEBUG("WordAnalyzer::analyze - empty input word\n");
    result.pos = "Unknown";
    result.note = "Empty input";
    return result;
  }
  bool ok = true;
  const std::u32string codes = UnicodeConvert::detail::utf8ToUtf32(word, &ok);
  if (!ok) {
    VLOG_WARN("WordAnalyzer::analyze - invalid UTF-8 input\n");
    result.pos = "Unknown";
    result.note = "Invalid UTF-8 input";
    return result;
  }
  if (!containsJapaneseScript(codes)) {
    VLOG_WARN("WordAnalyzer::analyze - input '{}' missing Japanese characters\n", word);
    result.dictionary_form = word;
    result.pos = "Unknown";
    result.note = "Unable to determine part of speech; input does not appear to contain Japanese characters";
    return result;
  }
  try {
    const Grammar::Stemmer stemmer{std::string(word)};
    const std::vector<Candidate> candidates = collectCandidates(stemmer, word);
    std::optional<Scored> best, bestCompatible, bestNonInput;
    for (const Candidate& candidate : candidates) {
      VLOG_DEBUG("WordAnalyzer::analyze - validating candidate '{}' for '{}'\n", candidate.text, word);
      ValidationResult validation = validateCandidate(candidate);
      if (!validation.valid) {
        VLOG_DEBUG("WordAnalyzer::analyze - candidate '{}' rejected (not in dictionaries)\n", candidate.text);
        continue;
      }
      Scored scored{candidate, validation, 0, isPosCompatible(candidate.type, validation.pos)};
      scored.score = scoreCandidate(candidate, validation, scored.compatible);
      if (scored.compatible) {
        VLOG_INFO("WordAnalyzer::analyze - candidate '{}' validated via {} (compatible)\n", validation.dictionaryForm,
                  validation.source);
      } else {
        VLOG_DEBUG("WordAnalyzer::analyze - candidate '{}' validated via {} but POS '{}' incompatible with stemmer hint\n",
                   candidate.text, validation.source, validation.pos);
      }
      VLOG_DEBUG("WordAnalyzer::analyze - candidate '{}' assigned score {}\n",
                 validation.dictionaryForm.empty() ? candidate.text : validation.dictionaryForm, scored.score);
      if (!best || scored.key() >= best->key()) best = scored;
      if (scored.compatible && (!bestCompatible || scored.key() >= bestCompatible->key())) bestCompatible = scored;
      if (candidate.type != CandidateType::Input && (!bestNonInput || scored.score > bestNonInput->score))
        bestNonInput = scored;
    }
    const std::optional<Scored>& winner = bestCompatible ? bestCompatible : best;
    if (!winner) {
      VLOG_WARN("WordAnalyzer::analyze - no dictionary match for '{}' ({} candidates tried)\n", word,
                candidates.size());
      result.dictionary_form = word;
      result.pos = "Unknown";
      result.note = "Unable to determine part of speech (not found in JMdict)";
    } else {
      const ValidationResult& v = winner->validation;
      result.dictionary_form = v.dictionaryForm.empty() ? word : v.dictionaryForm;
      result.pos = v.pos.empty() ? "Unknown" : v.pos;
      result.note = "Validated via " + v.source;
      result.confidence = 1.0f;
      if (winner->candidate.type != CandidateType::Input && v.source == "JMdict") {
        const std::string modern = modernSuruVerb(result.dictionary_form);
        if (!modern.empty()) {
          result.dictionary_form = modern;
          result.pos = "Irregular verb";
        }
      }
      normalizeIrregularResults(word, result);
      // A copula form is of the na-adjective, though another sense of its base
      // (普通's adverb, 一番's) wins when the base stands alone.
      if (winner->candidate.type != CandidateType::Input && isNonConjugatingPos(result.pos) &&
          copulaChainReaches(stemmer, result.dictionary_form) &&
          anyContains(detail::dictionaryPos(result.dictionary_form), "keiyodoshi"))
        result.pos = "Na-adjective";
      if (isNonConjugatingPos(result.pos)) {
        applyNonConjugatingResult(result);
      } else {
        const std::string noteBefore = result.note;
        applyConjugationDetection(stemmer, formToDetect(word, result), result);
        const bool passiveEnding = endsWithLonger(word, "られる") || endsWithLonger(word, "れる") ||
                                   endsWithLonger(word, "させる") || endsWithLonger(word, "せる");
        // A common verb that JMdict lists as typed (入れる, 見せる, 忘れる) is
        // that verb, not the potential or passive of another (入る, 見す, 忘る).
        const bool commonVerbAsTyped = winner->candidate.type == CandidateType::Input && v.source == "JMdict" &&
                                       result.conjugation && search && search->jmdict &&
                                       !search->jmdict->priority_tags(word).empty();
        if (passiveEnding && !commonVerbAsTyped && !hasRecognisedForm(result) && bestNonInput &&
            !bestNonInput->validation.dictionaryForm.empty() &&
            bestNonInput->validation.dictionaryForm != result.dictionary_form) {
          WordAnalysisResult copy = result;
          copy.note = noteBefore;  // the first pass's "could not be identified" is not the copy's
          copy.dictionary_form = bestNonInput->validation.dictionaryForm;
          if (!bestNonInput->validation.pos.empty()) copy.pos = bestNonInput->validation.pos;
          applyConjugationDetection(stemmer, word, copy);
          if (hasRecognisedForm(copy)) {
            result.conjugation = copy.conjugation;
            result.dictionary_form = copy.dictionary_form;
            result.pos = copy.pos;
            result.conjugation_table = copy.conjugation_table;
            result.note = copy.note;
          }
        }
      }
    }
    annotateConstructions(word, result);
  } catch (const std::runtime_error& e) {
    VLOG_DEBUG("{}: {} at {} {}:{}\n", "WordAnalyzer::analyze", e.what(), "analyze", __FILE__, __LINE__);
    result.dictionary_form = word;
    result.pos = "Unknown";
    result.note = "Analysis failed due to internal error";
  }
  VLOG_INFO("WordAnalyzer::analyze - result for '{}': pos='{}' dict='{}' conjugation={} table_forms={}\n", word,
            result.pos, result.dictionary_form, result.conjugation ? result.conjugation->form_type : "none",
            result.conjugation_table.size());
  return result;
}

WordAnalyzer::WordAnalyzer() : impl(std::make_unique<Impl>(Search::DictSearch::sharedInstance())) {
  VLOG_DEBUG("WordAnalyzer constructed\n");
}

WordAnalyzer::~WordAnalyzer() { VLOG_DEBUG("WordAnalyzer destroyed\n"); }
WordAnalyzer::WordAnalyzer(WordAnalyzer&&) noexcept = default;
WordAnalyzer& WordAnalyzer::operator=(WordAnalyzer&&) noexcept = default;

WordAnalysisResult WordAnalyzer::analyze(const std::string& word) { return impl->analyze(word); }
bool WordAnalyzer::isAnalyzing() const { return impl->isAnalyzing(); }

}  // namespace Grammar
