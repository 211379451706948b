#include "razudud/grammar/verb_inflectors.h"

#include <array>
#include <string_view>

#include "luabind/lua_exception.h"
#include "razudud/grammar/inflector_impl.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Grammar::detail {
namespace {

// The irregular module's method per form (indices as in kStandardMethods;
// 22 is gerundForm, 23 imperativePoliteForm).
const FormMethods kIrregularMethods = {
    0,   // presentNegative: presentSimpleNegativeForm
    1,   // pastPlain: pastSimpleForm
    2,   // pastNegative: pastSimpleNegativeForm
    -1,  // presentNegativeContinous
    4,   // presumptiveVolitional: volitionalSuggestiveForm
    -1,  // pastPresumptive
    6,   // passive: passiveForm
    -1,  // potential: できる / こられる, not in the module
    8,   // causative: causativeForm
    22,  // conjunctive: gerundForm
    -1,  // adverbial
    -1,  // causativePassive
    12,  // imperative: imperativeForm
    13,  // politeForm: presentPoliteForm
    -1, -1, -1, -1, -1,  // desire, easyToDo, difficultyToDo, excessiveness, simultaneous
    23,  // politeImparative: imperativePoliteForm
    0,   // negative: presentSimpleNegativeForm
    1,   // past: pastSimpleForm
};

struct Tail {
  std::string_view spelling;
  const char* verb;       // the module's word
  const char* kanji;      // writes the first kana of each form, or ""
  const char* potential;
};

constexpr std::array<Tail, 5> kTails = {{
    {"する", "する", "", "できる"},
    {"為る", "する", "", "できる"},
    {"くる", "くる", "", "こられる"},
    {"来る", "くる", "来", "こられる"},
    {"來る", "くる", "來", "こられる"},
}};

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
    s.potential = tail.potential;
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

bool isZuruVerb(const std::string& word) {
  const std::u32string text = UnicodeConvert::toUTF32(word);
  return text.size() >= 3 && text.substr(text.size() - 2) == U"ずる" &&
         KanaProc::isJKanji(text[text.size() - 3]);
}

}  // namespace Grammar::detail
