// The part-of-speech vocabulary of the word analyzer: JMdict's English texts
// and UniDic's categories mapped to one small set of names, with the tests
// the analysis steps share. The rules are data, tried in order.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>

#include "razudud/grammar/word_analyzer_impl.h"
#include "razudud/kana/kana_classes.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// An empty list matches nothing, so a rule with no needles cannot apply through this test.
template <typename Words>
bool containsAny(std::string_view text, const Words& needles) {
  return std::any_of(std::begin(needles), std::end(needles), [&](std::string_view n) { return contains(text, n); });
}
// A braced list cannot deduce Words, so calls with literal needles need this overload; the
// explicit template argument keeps it from calling itself.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
  return containsAny<std::initializer_list<std::string_view>>(text, needles);
}

template <typename Words>
bool equalsAny(std::string_view text, const Words& words) {
  return std::find(std::begin(words), std::end(words), text) != std::end(words);
}

// Applies when the text contains an entry of contained or is exactly an entry of equal. Short tags
// belong in equal: "n" as a substring would also hit "conjunction".
struct JmdictRule {
  std::initializer_list<std::string_view> contained;
  std::initializer_list<std::string_view> equal;
  const char* result;
};

// On the lower-cased text; the first rule that applies wins. Particle is
// JMdict's particle tag alone: other tags' texts name particles too ("nouns
// which may take the genitive case particle `no'", "adverb taking the `to'
// particle"), and an "adverbial noun" is a noun.
const JmdictRule kJmdictRules[] = {
    {{"ichidan"}, {}, "Ichidan verb"},
    {{"godan", "irregular nu verb"}, {}, "Godan verb"},
    {{"irregular", "suru verb", "kuru verb", "vs-"}, {"vs"}, "Irregular verb"},
    {{"keiyodoshi", "na-adjective", "adjectival nouns", "quasi-adjective", "adj-na"}, {}, "Na-adjective"},
    {{"keiyoushi", "i-adjective", "adj-i"}, {}, "I-adjective"},
    {{"adverbial noun"}, {}, "Noun"},
    {{"adverb"}, {"adv", "adv-to"}, "Adverb"},
    {{}, {"particle", "prt", "pt"}, "Particle"},
    {{"noun", "counter"}, {"n", "n-suf", "n-pref", "n-t", "n-adv", "pn"}, "Noun"},
};

// UniDic conjugation types in both spellings: the short names and those of
// Debian's UniDic 3.1.1 (サ行変格, 文語サ行変格, 無変化型, ...).
constexpr std::array<std::string_view, 8> kIrregularConjugations = {
    "サ変", "サ行変格", "カ変", "カ行変格", "ザ変", "ザ行変格", "不変化", "無変化型"};

// Both pos1 and the conjugation entries are matched as substrings. The span only views an array,
// which has to live as long as the rules do.
struct UniDicRule {
  std::string_view pos1;
  std::span<const std::string_view> conjugation;  // empty: any
  const char* result;
};

// Parts of longer type names: 上一段 and 下二段 both count as Ichidan.
constexpr std::array<std::string_view, 2> kOneOrTwoRow = {"一段", "二段"};
constexpr std::array<std::string_view, 3> kFiveOrFourRow = {"五段", "四段", "子音"};

// After the 形容動詞, 感動詞 and 助動詞 rules.
const UniDicRule kUniDicRules[] = {
    {"動詞", kOneOrTwoRow, "Ichidan verb"},
    {"動詞", kIrregularConjugations, "Irregular verb"},
    {"動詞", kFiveOrFourRow, "Godan verb"},
    {"動詞", {}, "Verb"},
    {"名詞", {}, "Noun"},
    {"形容詞", {}, "I-adjective"},
    {"形状詞", {}, "Na-adjective"},
    {"助詞", {}, "Particle"},
    {"副詞", {}, "Adverb"},
    {"連体詞", {}, "Prenominal"},
};

struct Priority {
  std::string_view pos;
  int priority;
};

constexpr Priority kPriorities[] = {
    {"Irregular verb", 6}, {"Ichidan verb", 5}, {"Godan verb", 5}, {"Particle", 5}, {"Na-adjective", 4},
    {"Adverb", 4},         {"I-adjective", 3},  {"Noun", 2},       {"Verb", 1},
};

// The first needle found decides the note, so "adverbial noun" gets the one for nouns.
struct NonConjugating {
  std::string_view needle;
  const char* note;
};

constexpr NonConjugating kNonConjugating[] = {
    {"noun", "Nouns do not conjugate"},
    {"particle", "Particles do not conjugate"},
    {"adverb", "Adverbs do not conjugate"},
};

// Compared with the whole word, so 勉強した is not a bare form.
constexpr std::array<std::string_view, 8> kBareSuruForms = {"する",   "した",       "して",   "します",
                                                            "しない", "しなかった", "しよう", "させる"};

// Compared with the whole form too, so 愛する is not reduced to する.
constexpr std::array<std::string_view, 3> kSuruSpellings = {"スル", "為る", "する"};

}  // namespace

// Adding "A" and then "B" to an empty note gives "A; B"; an empty text adds no separator.
void WordAnalyzer::Impl::appendNote(WordAnalysisResult& result, std::string_view text) const {
  if (text.empty()) return;
  if (!result.note.empty()) result.note += "; ";
  result.note += text;
}

// Changes A to Z alone. The bytes of multi-byte UTF-8 characters lie outside that range, so
// Japanese text passes through intact.
std::string WordAnalyzer::Impl::toLowerAscii(const std::string& text) const {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// One kanji, hiragana or katakana code point is enough; an empty string gives false.
bool WordAnalyzer::Impl::containsJapaneseScript(const std::u32string& codePoints) const {
  return std::any_of(codePoints.begin(), codePoints.end(), [](char32_t c) {
    return KanaProc::isJKanji(c) || KanaProc::isJHiragana(c) || KanaProc::isJKatakana(c);
  });
}

// The name must match exactly, case included. One that is not listed, such as "Unknown", gets 0,
// below the lowest listed, "Verb" at 1.
int WordAnalyzer::Impl::jmdictPosPriority(std::string_view pos) const {
  for (const Priority& p : kPriorities)
    if (p.pos == pos) return p.priority;
  return 0;
}

// Order settles texts that fit several rules: "adjectival nouns or quasi-adjectives (keiyodoshi)"
// contains "noun" as well, but stops at Na-adjective. A text that fits no rule comes back with its
// own case, not lower-cased.
std::string WordAnalyzer::Impl::normalizePosFromJmdict(const std::string& pos) const {
  if (pos.empty()) return "Unknown";
  const std::string lower = toLowerAscii(pos);
  for (const JmdictRule& rule : kJmdictRules)
    if (containsAny(lower, rule.contained) || equalsAny(lower, rule.equal)) return rule.result;
  return pos;
}

std::string WordAnalyzer::Impl::normalizePosFromUniDic(const Search::UniDicEntry& entry) const {
  const std::string& pos1 = entry.POS1;
  // 形容動詞, 感動詞 and 助動詞 all contain 動詞, so they must be settled before the table, whose first rows
  // would take them for verbs.
  if (contains(pos1, "形容動詞")) return "Na-adjective";
  if (contains(pos1, "感動詞")) return "Interjection";
  if (contains(pos1, "助動詞"))
    return !entry.lemma.empty() && contains(entry.lemma, "する") ? "Irregular verb" : "Auxiliary verb";
  // A verb of type 五段-ラ行 passes the Ichidan and Irregular rows and stops at Godan verb; one whose
  // type is in none of the lists reaches the open row and becomes plain Verb.
  for (const UniDicRule& rule : kUniDicRules) {
    if (!contains(pos1, rule.pos1)) continue;
    // The empty list needs its own test, because containsAny finds nothing in it and the open rows
    // would never apply.
    if (rule.conjugation.empty() || containsAny(entry.conjugation_type, rule.conjugation)) return rule.result;
  }
  return pos1;
}

// Other and Input accept whatever part of speech is given, but an empty one is refused for them
// too, since that test comes first.
bool WordAnalyzer::Impl::isPosCompatible(CandidateType type, const std::string& pos) const {
  if (pos.empty()) return false;
  const std::string lower = toLowerAscii(pos);
  switch (type) {
    case CandidateType::Ichidan: return contains(lower, "ichidan");
    case CandidateType::Godan: return contains(lower, "godan");
    case CandidateType::Irregular: return containsAny(lower, {"irregular", "suru", "kuru"});
    case CandidateType::Other:
    case CandidateType::Input: return true;
  }
  return true;
}

// Relies on each row of kNonConjugating having a note that is not empty.
bool WordAnalyzer::Impl::isNonConjugatingPos(const std::string& pos) const {
  return !noteForNonConjugatingPos(pos).empty();
}

std::string WordAnalyzer::Impl::noteForNonConjugatingPos(const std::string& pos) const {
  const std::string lower = toLowerAscii(pos);
  for (const NonConjugating& n : kNonConjugating)
    if (contains(lower, n.needle)) return n.note;
  return "";
}

bool WordAnalyzer::Impl::isBareSuruForm(const std::string& word) const {
  return std::find(kBareSuruForms.begin(), kBareSuruForms.end(), word) != kBareSuruForms.end();
}

bool WordAnalyzer::Impl::isLikelySuruConjugation(const std::string& word) const {
  if (word.empty()) return false;
  if (isBareSuruForm(word)) return true;
  constexpr std::string_view suru = "する";
  // Sizes are in bytes: する takes 6, so the word needs at least 12. 勉強する has 12 and passes; 愛する has
  // 9 and does not.
  return word.size() >= 2 * suru.size() && std::string_view(word).substr(word.size() - suru.size()) == suru;
}

// Either sign is enough, a bare form as the word or a する spelling as the dictionary form, and both
// fields are then overwritten together: した with 為る becomes する, "Irregular verb". Other results
// stay untouched.
void WordAnalyzer::Impl::normalizeIrregularResults(const std::string& word, WordAnalysisResult& result) const {
  if (!isBareSuruForm(word) && !equalsAny(result.dictionary_form, kSuruSpellings)) return;
  VLOG_DEBUG("WordAnalyzer::normalizeIrregularResults - normalizing suru irregular for '{}' (dict='{}' pos='{}')\n",
             word, result.dictionary_form, result.pos);
  result.pos = "Irregular verb";
  result.dictionary_form = "する";
}

std::string WordAnalyzer::Impl::sanitizeUniDicLemma(const Candidate& candidate,
                                                   const Search::UniDicEntry& entry) const {
  if (entry.lemma.empty()) return candidate.text;
  std::string form = entry.lemma;
  const std::size_t hyphen = form.find('-');
  // Cuts what follows the hyphen, so コーヒー-coffee becomes コーヒー. A hyphen in first place is left
  // alone, as cutting there would leave nothing.
  if (hyphen != std::string::npos && hyphen != 0) form.resize(hyphen);
  // Particles, adverbs and interjections keep the candidate's own text whatever their lemma. 助動詞
  // does not contain 助詞, so auxiliaries go on to the lemma.
  if (containsAny(entry.POS1, {"助詞", "副詞", "感動詞"})) return candidate.text;
  if (candidate.type == CandidateType::Irregular && equalsAny(form, kSuruSpellings)) return "する";
  return form;
}

}  // namespace Grammar
