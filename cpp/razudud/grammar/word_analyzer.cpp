#include "grammar/word_analyzer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include "razudud/grammar/verb_inflectors.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/search/impl/data_version_scope.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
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

bool isInflectingPos(const std::string& pos) {
  return pos == "Godan verb" || pos == "Ichidan verb" || pos == "Irregular verb" || pos == "I-adjective";
}

// Scores prefer the word as typed and know nothing of how common a verb is;
// a reading of another verb replaces theirs only when UniDic's cost of it is
// lower by this much: a few hundred either way tell nothing (通って is 通う's
// as well as 通る's).
constexpr int kClearlyCommoner = 300;
// What a code point that no UniDic row covers adds to a reading's cost.
constexpr int kUncoveredCost = 10000;

// The UniDic rows of a word's prefixes, read once per analysis, and what
// they say of how common each reading of the word is. A verb's or an
// adjective's reading has a head (the longest prefix with a row of that
// word: いっ of 行く in いった, 着い of 着く in 着いた) and costs what that
// row costs plus the cheapest cut of the rest into UniDic words.
class UniDicReadings {
 public:
  UniDicReadings(Search::DictSearch& search, const std::string& word) : search_(search), word_(word) {
    if (search.unidict) rows_ = search.unidict->prefix_rows(word);
  }

  // A head: its size in bytes and its row's cost.
  struct Reading {
    std::size_t size = 0;
    int cost = 0;
  };

  std::optional<Reading> reading(const Impl::ValidationResult& v) const {
    std::optional<Reading> head;
    for (const Search::PrefixMorpheme& row : rows_) {
      if (!isRowOf(row, v)) continue;
      if (!head || row.surface.size() > head->size || (row.surface.size() == head->size && row.mcost < head->cost))
        head = Reading{row.surface.size(), row.mcost};
    }
    return head;
  }

  // The head's cost with the rest of the word's.
  int total(const Reading& r) const { return r.cost + restCost(r.size); }

  // Whether a is cheaper than b by more than margin; heads of one size leave
  // the same rest, which is then not cut.
  bool cheaper(const Reading& a, const Reading& b, int margin) const {
    if (a.size == b.size) return a.cost + margin < b.cost;
    return total(a) + margin < total(b);
  }

  // The cheapest row of the whole text that is not of the reading v: the
  // word as typed (板 for いた); none when UniDic reads the text in pieces.
  std::optional<int> typedCost(const Impl::ValidationResult& v) const {
    std::optional<int> cost;
    for (const Search::PrefixMorpheme& row : rows_)
      if (row.surface == word_ && !isRowOf(row, v) && (!cost || row.mcost < *cost)) cost = row.mcost;
    return cost;
  }

 private:
  // A row of the word by its written base form, its lemma, or its reading
  // (いただける's いただけ, whose lemma is 頂く; 居る of いる, 表わす of 表す).
  static bool isRowOf(const Search::PrefixMorpheme& row, const Impl::ValidationResult& v) {
    if (row.POS1 != "動詞" && row.POS1 != "形容詞") return false;
    if (row.surface_base == v.dictionaryForm || row.lemma == v.dictionaryForm ||
        (!v.lemma.empty() && row.lemma == v.lemma))
      return true;
    const std::string& kana = v.reading.empty() ? v.dictionaryForm : v.reading;
    return row.lemma_reading == KanaProc::hiraganaToKatakana(kana);
  }

  // What ends a conjugated word: auxiliaries, the particles て, で and ば,
  // the verbs and adjectives after a て; not the interjection い of いた nor
  // the quoting って.
  static bool canFollowHead(const Search::PrefixMorpheme& m) {
    if (m.POS1 == "助詞") return m.surface == "て" || m.surface == "で" || m.surface == "ば";
    return m.POS1 == "助動詞" || m.POS1 == "動詞" || m.POS1 == "形容詞";
  }

  // The cheapest cut of the word from byte `from` to its end into such UniDic
  // words (each surface by its cheapest row); asked only of a few head lengths.
  int restCost(std::size_t from) const {
    if (from >= word_.size()) return 0;
    const auto known = rest_.find(from);
    if (known != rest_.end()) return known->second;
    int best = std::numeric_limits<int>::max();
    const std::string rest = word_.substr(from);
    if (search_.unidict)
      for (const Search::PrefixMorpheme& m : search_.unidict->common_prefix_morphemes(rest))
        if (!m.surface.empty() && m.surface.size() <= rest.size() && canFollowHead(m))
          best = std::min(best, m.mcost + restCost(from + m.surface.size()));
    if (best == std::numeric_limits<int>::max()) {
      std::size_t next = from + 1;
      while (next < word_.size() && (static_cast<unsigned char>(word_[next]) & 0xC0) == 0x80) ++next;
      best = kUncoveredCost + restCost(next);
    }
    rest_[from] = best;
    return best;
  }

  Search::DictSearch& search_;
  std::string word_;
  std::vector<Search::PrefixMorpheme> rows_;
  mutable std::map<std::size_t, int> rest_;
};

using Reading = UniDicReadings::Reading;

// Among the validated verb and adjective readings, the one UniDic finds
// cheapest with the rest of the word; null when none has a head.
const Scored* commonestReading(const std::vector<Scored>& readings, const UniDicReadings& unidic,
                               std::optional<Reading>& found) {
  const Scored* commonest = nullptr;
  for (const Scored& r : readings) {
    const std::optional<Reading> h = unidic.reading(r.validation);
    if (!h) continue;
    if (!commonest || unidic.cheaper(*h, *found, 0) || (!unidic.cheaper(*found, *h, 0) && r.key() > commonest->key())) {
      commonest = &r;
      found = h;
    }
  }
  return commonest;
}

// The commoner reading of a word that is both a validated word as typed and
// a form of a verb or adjective (いた of いる, not 板), and of a form that two
// verbs share (あった of ある, not of 合う; できます of できる, of which UniDic
// has a head, not of でく, of which it has none). Against the word as typed
// the head's cost alone counts: the auxiliaries after a conjugated form cost
// next to nothing in context, where MeCab's connection costs join them. 板
// and 北 stay: no verb reads them. The rule chains' bases (chains(), made
// when first asked) stand in only where no catalogue reading has a head: a
// chain's いただく does not outrank いただける, which UniDic reads there.
template <typename Chains>
std::optional<Scored> commonerReading(const Scored& winner, const std::vector<Scored>& readings, Chains chains,
                                      const UniDicReadings& unidic) {
  const bool typed = winner.candidate.type == Impl::CandidateType::Input;
  if (!typed && !isInflectingPos(winner.validation.pos)) return std::nullopt;
  const std::optional<Reading> own = typed ? std::nullopt : unidic.reading(winner.validation);
  std::optional<Reading> head;
  const Scored* commonest = commonestReading(readings, unidic, head);
  std::vector<Scored> chained;
  if (!commonest && (typed || !own)) {
    chained = chains();
    commonest = commonestReading(chained, unidic, head);
  }
  if (!commonest || commonest->validation.dictionaryForm == winner.validation.dictionaryForm) return std::nullopt;
  if (typed) {
    const std::optional<int> typedCost = unidic.typedCost(commonest->validation);
    // A verb typed as a whole (持っていく, 悩ます) is a word of its own:
    // another verb's reading wins only with all its pieces against the one
    // word that UniDic knows. An adjective made of a negative (知らない,
    // 詰まらない) is read as UniDic reads it.
    if (isInflectingPos(winner.validation.pos) && winner.validation.pos != "I-adjective")
      return typedCost && unidic.total(*head) + kClearlyCommoner < *typedCost ? std::optional<Scored>(*commonest)
                                                                             : std::nullopt;
    if (!typedCost || head->cost < *typedCost) return *commonest;
    return std::nullopt;
  }
  if (!own || unidic.cheaper(*head, *own, kClearlyCommoner)) return *commonest;
  return std::nullopt;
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

std::optional<WordAnalysisResult> Impl::analyzeBeforeConstruction(const std::string& word,
                                                                  const std::u32string& codes) const {
  for (const ConstructionMatch& m : finder.find(word)) {
    if (m.to != codes.size() || m.from == 0) continue;
    for (std::size_t end = m.to - 1; end > m.from; --end) {
      WordAnalysisResult r = analyze(UnicodeConvert::detail::utf32ToUtf8(codes.substr(0, end)), false);
      if (!isInflectingPos(r.pos) || !hasRecognisedForm(r)) continue;
      r.input = word;
      return r;
    }
  }
  return std::nullopt;
}

WordAnalysisResult Impl::analyze(const std::string& word, bool outer) const {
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
    std::vector<Scored> inflected;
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
      // The stemmer's class hint aside: ある comes as irregular, JMdict says godan.
      if (candidate.type != CandidateType::Input && isInflectingPos(validation.pos)) inflected.push_back(scored);
    }
    // The rule chains reach readings the catalogues do not (なかった of ない,
    // された of する); they only compete on UniDic's costs, not on scores.
    auto chainReadings = [&] {
      std::vector<Scored> out;
      for (const PlainFormDetail& chain : stemmer.chainDetails()) {
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const Candidate& c) { return c.text == chain.base; });
        if (known) continue;
        Candidate candidate{chain.base, CandidateType::Other, false};
        ValidationResult validation = validateCandidate(candidate);
        if (!validation.valid || !isInflectingPos(validation.pos)) continue;
        Scored scored{candidate, validation, 0, isPosCompatible(candidate.type, validation.pos)};
        scored.score = scoreCandidate(candidate, validation, scored.compatible);
        out.push_back(std::move(scored));
      }
      return out;
    };
    std::optional<Scored> winner = bestCompatible ? bestCompatible : best;
    // The word as typed wins the scores whenever it validates, and the scores
    // know nothing of how common a verb is: UniDic's costs decide between
    // readings. A word typed in its plain form that no verb reading differs
    // from is left as it is.
    const bool typed = winner && winner->candidate.type == CandidateType::Input;
    const bool otherReading = std::any_of(inflected.begin(), inflected.end(), [&](const Scored& r) {
      return r.validation.dictionaryForm != winner->validation.dictionaryForm;
    });
    if (winner && search && (!typed || otherReading)) {
      if (std::optional<Scored> commoner =
              commonerReading(*winner, inflected, chainReadings, UniDicReadings(*search, word)))
        winner = std::move(commoner);
    }
    std::optional<WordAnalysisResult> before;
    if (!winner && outer) before = analyzeBeforeConstruction(word, codes);
    if (before) {
      result = std::move(*before);
    } else if (!winner) {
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
    if (outer) annotateConstructions(word, result);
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

WordAnalysisResult WordAnalyzer::analyze(const std::string& word) {
  // Hundreds of questions for one word: the corpus's version is asked once.
  const Search::DataVersionScope scope;
  return impl->analyze(word);
}
bool WordAnalyzer::isAnalyzing() const { return impl->isAnalyzing(); }

}  // namespace Grammar
