// The word analyzer's candidates: the word and the stemmer's proposals in one
// ordered list, each checked against JMdict, then UniDic, then as a JMdict
// noun that takes する, and scored.
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "razudud/grammar/word_analyzer_impl.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using Impl = WordAnalyzer::Impl;
using CandidateType = Impl::CandidateType;

// Indexed by the integer value of CandidateType, so the order must follow the enum;
// baseScoreForType gives a value past 3 the input score below.
constexpr int kBaseScores[] = {400, 400, 500, 250};  // Ichidan, Godan, Irregular, Other
constexpr int kInputBaseScore = 150;

// JMdict sense scores: the first row whose text the part of speech contains;
// columns default, class match, irregular match, input match.
struct SenseRow {
  std::string_view needle;  // empty: none of the others
  int score[4];
};

// The row order matters: "adverb" contains "verb" and must be tested before it, and the empty
// needle matches every text, so it has to stay last.
constexpr SenseRow kSenseRows[] = {
    {"particle", {180, 300, 380, 240}}, {"adverb", {160, 280, 360, 220}}, {"verb", {140, 260, 340, 200}},
    {"noun", {120, 240, 320, 180}},     {"adj", {150, 270, 350, 210}},    {"", {0, 120, 200, 60}},
};

constexpr int kFormMatchShortReading = 140;
constexpr int kFormMatch = 90;
constexpr std::size_t kShortReadingBytes = 7;  // at most two kana
// Between the senses of several entries, a common word's (a form with a
// priority tag) wins over rare homographs: いい is the adjective, not the
// to-adverb 唯々 read いい. The candidate's own score is not raised.
constexpr int kCommonEntryRank = 100;

// The word as typed scores its particle senses up (は, から), but a kana word
// that UniDic reads most often as a noun (こと 事, もの 物) is not the
// sentence-final particle of the same kana: its particle senses rank below.
constexpr int kNounBeforeParticle = 400;

// UniDic base scores by POS1, the first that it contains.
struct UniDicBase {
  std::string_view needle;
  int score;
};

// Needles match as substrings, so 助動詞 takes the 動詞 base of 90 and 代名詞 the 名詞 base of 120. A POS1
// that contains none of them starts from 0.
constexpr UniDicBase kUniDicBases[] = {
    {"助詞", 260}, {"副詞", 200}, {"形容詞", 190}, {"形状詞", 190}, {"動詞", 90}, {"名詞", 120},
};

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

template <typename List>
bool holds(const List& list, const std::string& text) {
  for (const auto& item : list)
    if (item == text) return true;
  return false;
}

void logValidatorError(const char* where, const std::exception& e, const char* function, int line) {
  VLOG_DEBUG("{}: {} at {} {}:{}\n", where, e.what(), function, __FILE__, line);
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged;
// it is null when the list is empty or holds only empty texts.
const std::string* firstNonEmpty(const std::vector<std::string>& texts) {
  for (const std::string& text : texts)
    if (!text.empty()) return &text;
  return nullptr;
}

}  // namespace

std::vector<Impl::Candidate> Impl::collectCandidates(const Grammar::Stemmer& stemmer,
                                                     const std::string& word) const {
  std::vector<Candidate> candidates;
  candidates.reserve(24);
  std::unordered_set<std::string> seen;
  // The first add of a text fixes its place and its type, and later adds of the same text are
  // dropped. The order of the calls below is therefore an order of precedence: the typed word
  // stays Input even when the stemmer also proposes it as a godan form.
  auto add = [&](const std::string& text, CandidateType type) {
    if (text.empty() || !seen.insert(text).second) return;
    candidates.push_back({text, type, false});
  };
  const std::string best = stemmer.bestPlainForm();
  const auto ichidan = stemmer.ichidanPlainForms();
  const auto godan = stemmer.godanPlainForms();
  const auto irregular = stemmer.irregularPlainForms();
  add(word, CandidateType::Input);
  // The best form goes in ahead of the lists, so its type must be looked up here. Irregular wins
  // over ichidan and ichidan over godan when it stands in several; in none of them, it is Other.
  if (!best.empty()) {
    CandidateType type = CandidateType::Other;
    if (holds(irregular, best)) type = CandidateType::Irregular;
    else if (holds(ichidan, best)) type = CandidateType::Ichidan;
    else if (holds(godan, best)) type = CandidateType::Godan;
    add(best, type);
  }
  for (const std::string& text : ichidan) add(text, CandidateType::Ichidan);
  for (const std::string& text : godan) add(text, CandidateType::Godan);
  for (const std::string& text : irregular) add(text, CandidateType::Irregular);
  for (const std::string& text : stemmer.allPlainForms()) add(text, CandidateType::Other);
  // Added last, so it changes nothing when the stemmer has already proposed する.
  if (isLikelySuruConjugation(word)) add("する", CandidateType::Irregular);
  // The mark is set by a search after all adds, because the best form may be the typed word
  // itself, whose candidate was added first under the type Input.
  if (!best.empty()) {
    for (Candidate& candidate : candidates) {
      if (candidate.text != best) continue;
      candidate.preferred = true;
      VLOG_DEBUG("WordAnalyzer::collectCandidates - best plain form '{}' marked preferred\n", best);
      break;
    }
  }
  VLOG_DEBUG("WordAnalyzer::collectCandidates - '{}' produced {} unique candidates\n", word, candidates.size());
  for (const Candidate& candidate : candidates)
    VLOG_DEBUG("  candidate='{}' type={}\n", candidate.text, static_cast<int>(candidate.type));
  return candidates;
}

// The first source that knows the candidate decides and the later ones are not asked, so scores of
// different sources are never mixed within one result. An empty text or a missing search gives an
// invalid result.
Impl::ValidationResult Impl::validateCandidate(const Candidate& candidate) const {
  if (candidate.text.empty() || !search) return {};
  ValidationResult result = validateViaJmdict(candidate);
  if (result.valid) return result;
  result = validateViaUniDic(candidate);
  if (result.valid) return result;
  return validateSuruCompound(candidate);
}

Impl::ValidationResult Impl::validateViaJmdict(const Candidate& candidate) const {
  if (!search || !search->jmdict) return {};
  try {
    Search::DictSearch::JMDICT& jmdict = *search->jmdict;
    std::vector<std::uint32_t> ids;
    ids.reserve(16);
    std::unordered_set<std::uint32_t> seen;
    const auto byKanji = jmdict.id_by_kanji(candidate.text);
    const auto byReading = jmdict.id_by_reading(candidate.text);
    // Entries found by kanji come before those found by reading, and an entry found both ways is
    // kept once. The order has an effect: when two senses tie in rank and priority,
    // updateJmdictScoring keeps the earlier one.
    for (const auto* found : {&byKanji, &byReading})
      for (std::uint32_t id : *found)
        if (seen.insert(id).second) ids.push_back(id);
    if (ids.empty()) return {};
    JmdictScoring scoring;
    // Must be set before the loop, since updateJmdictScoring reads it to decide whether a common
    // entry gets its extra rank; a lone entry has no rival and needs none.
    scoring.severalEntries = ids.size() > 1;
    for (std::uint32_t id : ids) updateJmdictScoring(candidate, id, scoring);
    return resolveJmdictEntry(candidate, scoring);
  } catch (const std::runtime_error& e) {
    // A failed query counts as no match, so validateCandidate goes on to UniDic instead of ending
    // the analysis.
    logValidatorError("WordAnalyzer::validateCandidate(JMdict)", e, "validateViaJmdict", __LINE__);
    return {};
  }
}

// Folds the senses of one entry into the running best of the candidate. Called once per id with
// the same scoring object, which also remembers the first usable entry as a fallback for
// resolveJmdictEntry.
void Impl::updateJmdictScoring(const Candidate& candidate, std::uint32_t id, JmdictScoring& scoring) const {
  Search::DictSearch::JMDICT& jmdict = *search->jmdict;
  const std::vector<std::string> posList = jmdict.pos_by_id(id);
  // An entry without parts of speech leaves the scoring untouched and does not become the first
  // entry either.
  if (posList.empty()) return;
  const std::vector<std::string> kanji = jmdict.kanji_by_id(id);
  const std::vector<std::string> readings = jmdict.reading_by_id(id);
  // Zero stands for "no entry yet", here and in resolveJmdictEntry, so an entry with the id 0
  // could not be told from none.
  if (scoring.firstId == 0) {
    scoring.firstId = id;
    scoring.firstPos = normalizePosFromJmdict(posList.front());
    scoring.firstKanji = kanji;
    scoring.firstReadings = readings;
  }
  const bool readingMatch = holds(readings, candidate.text);
  const bool formMatch = readingMatch || holds(kanji, candidate.text);
  const int common =
      scoring.severalEntries && jmdict.priority_score_by_id(id, candidate.text) > 0 ? kCommonEntryRank : 0;
  for (const std::string& p : posList) {
    const std::string n = normalizePosFromJmdict(p);
    int s = scoreJmdictPos(candidate, n);
    if (formMatch)
      s += readingMatch && candidate.text.size() < kShortReadingBytes ? kFormMatchShortReading : kFormMatch;
    const int prio = jmdictPosPriority(n);
    // The rank orders the senses, while s alone becomes the score. For a typed いい, 6 bytes long
    // and matched as a reading, an adjective sense of a common entry ranks 150 + 140 + 100 = 390
    // and beats an adverb sense of a rare one at 220 + 140 = 360; the score kept is 290.
    int rank = s + common;
    // The UniDic question stands last in the condition, so it is asked only for a particle sense
    // of the typed word. For こと the particle sense then ranks 240 + 140 - 400 = -20 before any
    // common rank, below a noun sense at 120 + 140 = 260.
    if (candidate.type == CandidateType::Input && n == "Particle" && cheapestReadingIsNoun(candidate, scoring))
      rank -= kNounBeforeParticle;
    if (rank > scoring.bestRank || (rank == scoring.bestRank && prio > scoring.bestPriority)) {
      scoring.bestScore = s;
      scoring.bestRank = rank;
      scoring.bestPriority = prio;
      scoring.bestPos = n;
      scoring.bestId = id;
      scoring.bestKanji = kanji;
      scoring.bestReadings = readings;
    }
  }
}

bool Impl::cheapestReadingIsNoun(const Candidate& candidate, JmdictScoring& scoring) const {
  // The answer is kept in the scoring object, which lives for one candidate, so several particle
  // senses cost one lookup. False is stored first, so a missing dictionary is remembered as an
  // answer too.
  if (!scoring.cheapestIsNoun) {
    scoring.cheapestIsNoun = false;
    if (search && search->unidict) {
      const std::optional<Search::UniDicEntry> entry = search->unidict->lookup_cheapest(candidate.text);
      // The surface must equal the text because the lookup can fall back to a row found by its
      // lemma, which says nothing about how this spelling is read.
      scoring.cheapestIsNoun = entry && entry->surface == candidate.text && contains(entry->POS1, "名詞");
    }
  }
  return *scoring.cheapestIsNoun;
}

Impl::ValidationResult Impl::resolveJmdictEntry(const Candidate& candidate, const JmdictScoring& scoring) const {
  std::uint32_t id = 0;
  const std::vector<std::string>* kanji = nullptr;
  const std::vector<std::string>* readings = nullptr;
  // The best sense's entry is taken when there is one, else the first entry that had parts of
  // speech. With neither, JMdict has nothing usable and the candidate stays invalid here.
  if (scoring.bestId != 0) {
    id = scoring.bestId;
    kanji = &scoring.bestKanji;
    readings = &scoring.bestReadings;
  } else if (scoring.firstId != 0) {
    id = scoring.firstId;
    kanji = &scoring.firstKanji;
    readings = &scoring.firstReadings;
  } else {
    return {};
  }
  std::string pos = !scoring.bestPos.empty() ? scoring.bestPos : scoring.firstPos;
  if (pos.empty()) pos = "Unknown";
  std::string form = resolveJmdictDictionaryForm(id);
  if (form.empty()) {
    if (const std::string* k = firstNonEmpty(*kanji)) form = *k;
    else if (const std::string* r = firstNonEmpty(*readings)) form = *r;
    else form = candidate.text;
  }
  // An entry that lists the candidate's own spelling keeps it: こと stays こと although the form
  // resolved above would be the kanji 事.
  if (holds(*kanji, candidate.text) || holds(*readings, candidate.text)) form = candidate.text;
  ValidationResult result;
  result.valid = true;
  result.dictionaryForm = form;
  result.pos = pos;
  result.source = "JMdict";
  result.surface = candidate.text;
  // This is the entry's first reading that is not empty, which need not be the one the candidate
  // matched.
  if (const std::string* r = firstNonEmpty(*readings)) result.reading = *r;
  // Clamped at zero, so that a JMdict match never lowers the candidate's total.
  result.scoreBonus = scoring.bestScore < 0 ? 0 : scoring.bestScore;
  return result;
}

std::string Impl::resolveJmdictDictionaryForm(std::uint32_t id) const {
  Search::DictSearch::JMDICT& jmdict = *search->jmdict;
  const std::vector<std::string> kanji = jmdict.kanji_by_id(id);
  if (const std::string* k = firstNonEmpty(kanji)) return *k;
  const std::vector<std::string> readings = jmdict.reading_by_id(id);
  if (const std::string* r = firstNonEmpty(readings)) return *r;
  return "";
}

Impl::ValidationResult Impl::validateViaUniDic(const Candidate& candidate) const {
  if (!search || !search->unidict) return {};
  try {
    Search::DictSearch::UNIDICT& unidict = *search->unidict;
    // The cheapest row of the surface: the lowest id is often another word
    // (来る's first row is 来たる, する's is 擦る). It falls back to the lemma,
    // so a miss means no row that `lookup` would find either: asking it again
    // only cost every rejected candidate one more query.
    const std::optional<Search::UniDicEntry> entry = unidict.lookup_cheapest(candidate.text);
    if (!entry) return {};
    ValidationResult result;
    result.valid = true;
    result.dictionaryForm = sanitizeUniDicLemma(candidate, *entry);
    if (result.dictionaryForm.empty()) result.dictionaryForm = candidate.text;
    result.pos = normalizePosFromUniDic(*entry);
    // A row whose lemma is another word (泳げる of 泳ぐ) carries its own
    // class; the dictionary form's class is that of the lemma's own row.
    if (result.dictionaryForm != entry->surface) {
      // The lemma has to agree, because the cheapest row spelled like the dictionary form may
      // belong to another word. When it differs or no row is found, the class of the first row
      // stays.
      const std::optional<Search::UniDicEntry> own = unidict.lookup_cheapest(result.dictionaryForm);
      if (own && own->lemma == entry->lemma) result.pos = normalizePosFromUniDic(*own);
    }
    result.source = "UniDic";
    result.surface = entry->surface;
    result.lemma = entry->lemma;
    result.scoreBonus = scoreUniDicEntry(candidate, *entry);
    return result;
  } catch (const std::runtime_error& e) {
    logValidatorError("WordAnalyzer::validateCandidate(UniDic)", e, "validateViaUniDic", __LINE__);
    return {};
  }
}

Impl::ValidationResult Impl::validateSuruCompound(const Candidate& candidate) const {
  constexpr std::string_view suru = "する";
  const std::string& text = candidate.text;
  // The strict comparison leaves out する itself, whose stem would be empty.
  if (!search || !search->jmdict || text.size() <= suru.size() || !text.ends_with(suru)) return {};
  try {
    Search::DictSearch::JMDICT& jmdict = *search->jmdict;
    // Sizes are bytes: 勉強する has 12 and する 6, so the first 6 bytes, 勉強, are looked up as a noun.
    const std::string stem = text.substr(0, text.size() - suru.size());
    std::vector<std::uint32_t> ids = jmdict.id_by_kanji(stem);
    for (std::uint32_t id : jmdict.id_by_reading(stem)) ids.push_back(id);
    for (std::uint32_t id : ids) {
      for (const std::string& pos : jmdict.pos_by_id(id)) {
        if (!contains(toLowerAscii(pos), "takes the aux. verb suru")) continue;
        ValidationResult result;
        result.valid = true;
        result.dictionaryForm = text;
        result.pos = "Irregular verb";
        // This text is not equal to "JMdict", so scoreCandidate withholds its 80 points for a
        // direct entry. The lemma set below still earns 120.
        result.source = "JMdict (noun + する)";
        result.surface = text;
        result.lemma = text;
        return result;
      }
    }
    return {};
  } catch (const std::runtime_error& e) {
    logValidatorError("WordAnalyzer::validateSuruCompound", e, "validateSuruCompound", __LINE__);
    return {};
  }
}

int Impl::baseScoreForType(CandidateType type) const {
  const int index = static_cast<int>(type);
  if (index >= 0 && index <= 3) return kBaseScores[index];
  return kInputBaseScore;
}

// Adds the type's base, the source's evidence and the bonus found during validation. An ichidan
// candidate with a compatible class, found in JMdict under its own spelling and without a lemma,
// gets 400 + 200 + 80 + 30 = 710 plus its bonus. The preferred mark is not read here.
int Impl::scoreCandidate(const Candidate& candidate, const ValidationResult& v, bool compatible) const {
  const std::string& text = candidate.text;
  int score = baseScoreForType(candidate.type);
  if (compatible) score += 200;
  if (v.source == "JMdict") score += 80;
  if (!v.surface.empty() && v.surface == text) score += 30;
  // An empty lemma is neutral; a lemma that fits neither the dictionary form nor the text costs as
  // much as a fitting one earns.
  if (!v.lemma.empty()) score += (v.lemma == v.dictionaryForm || v.lemma == text) ? 120 : -120;
  // Lengths are UTF-8 bytes, so a form one kana longer or shorter differs by 3 and already loses
  // 60. They are made signed because an unsigned difference would wrap below zero.
  const auto a = static_cast<long>(v.dictionaryForm.size());
  const auto b = static_cast<long>(text.size());
  if (a - b > 1 || b - a > 1) score -= 60;
  return score + v.scoreBonus;
}

// The bonuses stack, since equal texts also contain each other: a 動詞 row whose lemma and surface
// both equal the text gets 90 + 140 + 100 + 40 + 30 = 400.
int Impl::scoreUniDicEntry(const Candidate& candidate, const Search::UniDicEntry& e) const {
  int score = 0;
  for (const UniDicBase& base : kUniDicBases) {
    if (contains(e.POS1, base.needle)) {
      score = base.score;
      break;
    }
  }
  const std::string& text = candidate.text;
  // Both spellings of the conjugation types: サ変 and Debian's サ行変格.
  const bool suruOrKuru = contains(e.conjugation_type, "サ変") || contains(e.conjugation_type, "サ行変格") ||
                          contains(e.conjugation_type, "カ変") || contains(e.conjugation_type, "カ行変格");
  // Only an irregular candidate gains from a する or くる conjugation type.
  if (candidate.type == CandidateType::Irregular && contains(e.POS1, "動詞") && suruOrKuru) score += 220;
  if (!e.lemma.empty() && e.lemma == text) score += 140;
  if (!e.surface.empty() && e.surface == text) score += 100;
  if (contains(e.lemma, text)) score += 40;
  if (contains(e.surface, text)) score += 30;
  return score;
}

int Impl::scoreJmdictPos(const Candidate& candidate, const std::string& pos) const {
  if (pos.empty()) return 0;
  const std::string lower = toLowerAscii(pos);
  for (const SenseRow& row : kSenseRows) {
    // The first row that fits settles the score. The column then depends on whether the text names
    // the candidate's own class: for a godan candidate "godan verb" gives 260, while "ichidan
    // verb" gives the default 140.
    if (!row.needle.empty() && !contains(lower, row.needle)) continue;
    int column = 0;
    switch (candidate.type) {
      case CandidateType::Ichidan: column = contains(lower, "ichidan") ? 1 : 0; break;
      case CandidateType::Godan: column = contains(lower, "godan") ? 1 : 0; break;
      case CandidateType::Irregular: column = contains(lower, "irregular") ? 2 : 0; break;
      case CandidateType::Input:
        column = contains(lower, "particle") || contains(lower, "adverb") ? 3 : 0;
        break;
      case CandidateType::Other: break;
    }
    return row.score[column];
  }
  return 0;
}

}  // namespace Grammar
