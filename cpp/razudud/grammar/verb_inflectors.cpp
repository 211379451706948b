#include "razudud/grammar/verb_inflectors.h"

#include <algorithm>
#include <array>
#include <optional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "luabind/lua_exception.h"
#include "razudud/grammar/inflector_impl.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "tinylog/tinylog.h"

namespace Grammar::detail {
namespace {

// The irregular module's method per form (indices as in kStandardMethods;
// 22 is gerundForm, 23 imperativePoliteForm).
const FormMethods kIrregularMethods = {
    0,   // presentNegative: presentSimpleNegativeForm
    1,   // pastPlain: pastSimpleForm
    2,   // pastNegative: pastSimpleNegativeForm
    3,   // presentNegativeContinous: presentContinuousNegativeForm
    4,   // presumptiveVolitional: volitionalSuggestiveForm
    5,   // pastPresumptive: pastPresumptiveForm
    6,   // passive: passiveForm
    -1,  // potential: できる / こられる, not in the module
    8,   // causative: causativeForm
    22,  // conjunctive: gerundForm
    -1,  // adverbial
    11,  // causativePassive: causativePassiveForm
    12,  // imperative: imperativeForm
    13,  // politeForm: presentPoliteForm
    14,  // desire: desireForm
    15,  // easyToDo: easeOfActionForm
    16,  // difficultyToDo: difficultyOfActionForm
    17,  // excessiveness: excessiveActionForm
    18,  // simultaneous: simultaneousActionForm
    23,  // politeImparative: imperativePoliteForm
    0,   // negative: presentSimpleNegativeForm
    1,   // past: pastSimpleForm
};

constexpr FormTexts formTexts(std::initializer_list<std::pair<Form, const char*>> texts) {
  FormTexts table{};
  for (const auto& [form, text] : texts) table[form] = text;
  return table;
}

constexpr FormTexts kSuruTexts = formTexts({{Potential, "できる"}});
constexpr FormTexts kKuruTexts = formTexts({{Potential, "こられる"}});
// JMdict's "suru verb - special class" (愛する): the negatives, the
// volitional, the imperative and the potential take the す-row of 愛す.
constexpr FormTexts kSpecialSuruTexts = formTexts({
    {PresentNegative, "さない"},
    {PastNegative, "さなかった"},
    {Negative, "さない"},
    {PresumptiveVolitional, "そう"},
    {Imperative, "せ"},
    {Potential, "せる"},
});

struct Tail {
  std::string_view spelling;
  const char* verb;   // the module's word
  const char* kanji;  // writes the first kana of each form, or ""
  const FormTexts* texts;
};

constexpr std::array<Tail, 5> kTails = {{
    {"する", "する", "", &kSuruTexts},
    {"為る", "する", "", &kSuruTexts},
    {"くる", "くる", "", &kKuruTexts},
    {"来る", "くる", "来", &kKuruTexts},
    {"來る", "くる", "來", &kKuruTexts},
}};

constexpr std::string_view kSpecialSuruClass = "suru verb - special class";

bool isSpecialSuruVerb(const std::string& word) {
  const std::vector<std::string> pos = dictionaryPos(word);
  return std::any_of(pos.begin(), pos.end(),
                     [](const std::string& p) { return p.find(kSpecialSuruClass) != std::string::npos; });
}

std::unique_ptr<BaseInflector::Impl> irregularState() {
  auto state = std::make_unique<BaseInflector::Impl>("IrregularInflector");
  state->methods = &kIrregularMethods;
  return state;
}

}  // namespace

IrregularVerbInflector::IrregularVerbInflector() : BaseInflector(irregularState()) {}
IrregularVerbInflector::~IrregularVerbInflector() = default;

IrregularVerbInflector& IrregularVerbInflector::bindVerb(const std::string& word) {
  for (const Tail& tail : kTails) {
    if (!word.ends_with(tail.spelling)) continue;
    Impl& s = state();
    s.bind(word, tail.verb);
    s.head = word.substr(0, word.size() - tail.spelling.size());
    s.kanji = tail.kanji;
    s.fixed = tail.texts;
    // Only a verb with a head can be of the special class; する itself is not.
    if (tail.texts == &kSuruTexts && !s.head.empty() && isSpecialSuruVerb(word)) s.fixed = &kSpecialSuruTexts;
    return *this;
  }
  state().plain = word;
  state().current = word;
  const char* text = "The provided verb is not an irregular verb.";
  VLOG_DEBUG("BaseInflector Lua exception: {}\n", text);
  throw LuaScripting::LuaException(text);
}

ZuruVerbInflector::~ZuruVerbInflector() = default;

ZuruVerbInflector& ZuruVerbInflector::bindVerb(const std::string& word) {
  if (!isZuruVerb(word)) {
    plainForm(word);
    return *this;
  }
  state().bind(word, word.substr(0, word.size() - std::string_view("ずる").size()) + "じる");
  return *this;
}

std::vector<DictionaryEntry> dictionaryEntries(const std::string& word) {
  // A held copy: a release on another thread must not free it mid-call.
  const std::shared_ptr<Search::DictSearch> search = Search::DictSearch::acquire();
  if (!search || !search->jmdict) return {};
  Search::DictSearch::JMDICT& jmdict = *search->jmdict;
  auto ids = jmdict.id_by_kanji(word);
  if (ids.empty()) ids = jmdict.id_by_reading(word);
  std::vector<DictionaryEntry> entries;
  for (unsigned int id : ids) entries.push_back({id, jmdict.pos_by_id(id)});
  return entries;
}

std::vector<std::string> dictionaryPos(const std::string& word) {
  std::vector<std::string> pos;
  for (DictionaryEntry& entry : dictionaryEntries(word))
    for (std::string& text : entry.pos) pos.push_back(std::move(text));
  return pos;
}

unsigned entryPriority(unsigned int id, const std::string& word) {
  const std::shared_ptr<Search::DictSearch> search = Search::DictSearch::acquire();
  if (!search || !search->jmdict) return 0;
  return search->jmdict->priority_score_by_id(id, word);
}

std::string cheapestConjugationType(const std::string& word) {
  const std::shared_ptr<Search::DictSearch> search = Search::DictSearch::acquire();
  if (!search || !search->unidict) return {};
  const std::optional<Search::UniDicEntry> row = search->unidict->lookup_cheapest(word);
  if (!row || row->surface != word) return {};
  return row->conjugation_type;
}

bool isZuruVerb(const std::string& word) {
  const std::u32string text = UnicodeConvert::toUTF32(word);
  return text.size() >= 3 && text.substr(text.size() - 2) == U"ずる" &&
         KanaProc::isJKanji(text[text.size() - 3]);
}

}  // namespace Grammar::detail
