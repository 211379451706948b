/*
 * Binds a word to an instance made by a Lua inflector module and answers form operations by
 * calling that instance's methods. An operation passes its form number through form() to
 * produce(), which picks a fixed text or a Lua method, and the answer replaces the current text
 * that String() returns. The current text is not passed to Lua, so a chain does not feed one form
 * into the next. A word must be bound before forms are asked for, and restart() brings the plain
 * word back.
 */
#include "grammar/inflector_base.h"

#include <stdexcept>

#include <lauxlib.h>

#include "luabind/lua_context.h"
#include "luabind/lua_exception.h"
#include "metrics/metrics.h"
#include "razudud/grammar/inflector_impl.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace detail {
namespace {

// Every Lua method an inflector calls, each timed on a site of its name: the
// operations' own methods in Form order, then those the irregular verbs use.
constinit Velra::Metrics::Site methodSites[] = {
    {"presentSimpleNegativeForm", __FILE__, __LINE__},
    {"pastSimpleForm", __FILE__, __LINE__},
    {"pastSimpleNegativeForm", __FILE__, __LINE__},
    {"presentContinuousNegativeForm", __FILE__, __LINE__},
    {"volitionalSuggestiveForm", __FILE__, __LINE__},
    {"pastPresumptiveForm", __FILE__, __LINE__},
    {"passiveForm", __FILE__, __LINE__},
    {"potentialForm", __FILE__, __LINE__},
    {"causativeForm", __FILE__, __LINE__},
    {"conjunctiveForm", __FILE__, __LINE__},
    {"adverbialForm", __FILE__, __LINE__},
    {"causativePassiveForm", __FILE__, __LINE__},
    {"imperativeForm", __FILE__, __LINE__},
    {"presentPoliteForm", __FILE__, __LINE__},
    {"desireForm", __FILE__, __LINE__},
    {"easeOfActionForm", __FILE__, __LINE__},
    {"difficultyOfActionForm", __FILE__, __LINE__},
    {"excessiveActionForm", __FILE__, __LINE__},
    {"simultaneousActionForm", __FILE__, __LINE__},
    {"politeImperativeForm", __FILE__, __LINE__},
    {"negativeForm", __FILE__, __LINE__},
    {"pastForm", __FILE__, __LINE__},
    {"gerundForm", __FILE__, __LINE__},
    {"imperativePoliteForm", __FILE__, __LINE__},
};

}  // namespace

// Maps each form to the site of the same index: Conjunctive is 9, and methodSites[9] is
// conjunctiveForm. A site inserted among the first 22 would shift the later forms to the wrong
// method.
const FormMethods kStandardMethods = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                      11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// Takes an index into methodSites, 0 to 23; the -1 of a form without a method has to be filtered
// out first, as produce does.
Velra::Metrics::Site& methodSite(int method) { return methodSites[method]; }

}  // namespace detail

namespace {

const char* moduleOf(InflectorType type) {
  switch (type) {
    case InflectorType::Ichidan: return "IchidanInflector";
    case InflectorType::Godan: return "GodanInflector";
    case InflectorType::Adjective: return "AdjectiveInflector";
    case InflectorType::Adverb: return "AdverbInflector";
    case InflectorType::Copula: return "CopulaInflector";
  }
  throw std::invalid_argument("Invalid inflector type");
}

// The text with its first code point replaced by kanji.
std::string withKanji(const std::string& text, const std::string& kanji) {
  std::size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  // The loop above skips UTF-8 continuation bytes. For こない with 来, first stops at 3, the length of
  // こ, and the result is 来ない. An empty text would make substr throw, so produce returns before
  // calling this.
  return kanji + text.substr(first);
}

}  // namespace

// Both facades start on the module; bind turns only the first one to an instance.
BaseInflector::Impl::Impl(const std::string& moduleName)
    : facade(std::make_unique<LuaScripting::LuaTableFacade>(moduleName)),
      module(std::make_unique<LuaScripting::LuaTableFacade>(moduleName)) {}

std::string BaseInflector::Impl::callMethod(int method) {
  Velra::Metrics::Site& site = detail::methodSite(method);
  Velra::Metrics::ScopedTimer timer(site);
  try {
    // The site's name is also the Lua method's name, so renaming a site changes which method is
    // called.
    return facade->callNoArgsForString(LuaScripting::LuaTableFacade::Method, site.name);
  } catch (const LuaScripting::LuaException& e) {
    VLOG_DEBUG("Error calling a method {}: {}\n", site.name, e.what());
    return "";
  }
}

std::string BaseInflector::Impl::produce(int form) {
  std::string text;
  // A fixed text wins over the method, yet still gets the kanji and the head below. With head 勉強,
  // no kanji and the text した, the form is 勉強した.
  if (fixed && (*fixed)[form]) {
    text = (*fixed)[form];
  } else {
    const int method = (*methods)[form];
    if (method < 0) return "";
    text = callMethod(method);
  }
  // Without this return a failed call would yield the bare head as if it were a form.
  if (text.empty()) return text;
  if (!kanji.empty()) text = withKanji(text, kanji);
  return head + text;
}

void BaseInflector::Impl::bind(const std::string& word, const std::string& luaWord) {
  plain = word;
  current = word;
  // Stands outside the try because a refusal here leaves no reference to release.
  const int ref = module->callForRef(LuaScripting::LuaTableFacade::Method, "new", luaWord);
  try {
    facade->newSelfInstance(ref);
  } catch (const LuaScripting::LuaException& e) {
    // The instance was made but not taken over, so its registry reference is released here, under
    // the lock that guards the shared Lua state, before the exception goes on.
    if (ref > 0) {
      auto& context = LuaScripting::LuaContextManager::getInstance();
      std::lock_guard lock(context.mutex);
      luaL_unref(context.getLuaState(), LUA_REGISTRYINDEX, ref);
    }
    VLOG_DEBUG("BaseInflector Lua exception: {}\n", e.what());
    throw;
  }
}

BaseInflector::BaseInflector(InflectorType type)
    : impl(std::make_unique<Impl>(moduleOf(type))) {}

BaseInflector::BaseInflector(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

// Defined where Impl is a complete type, which the unique_ptr needs to delete it.
BaseInflector::~BaseInflector() = default;

BaseInflector& BaseInflector::plainForm(const std::string& word) {
  impl->bind(word, word);
  return *this;
}

// Resets the text only; the bound Lua instance stays and no Lua call is made.
BaseInflector& BaseInflector::restart() {
  impl->current = impl->plain;
  return *this;
}

BaseInflector& BaseInflector::presentPlain() { return *this; }

std::string BaseInflector::String() const { return impl->current; }

BaseInflector& BaseInflector::form(int which) {
  // A failed form leaves the current text empty, not at its earlier value.
  impl->current = impl->produce(which);
  return *this;
}

BaseInflector& BaseInflector::presentNegative() { return form(detail::PresentNegative); }
BaseInflector& BaseInflector::pastPlain() { return form(detail::PastPlain); }
BaseInflector& BaseInflector::pastNegative() { return form(detail::PastNegative); }
BaseInflector& BaseInflector::presentNegativeContinous() {
  return form(detail::PresentNegativeContinous);
}
BaseInflector& BaseInflector::presumptiveVolitional() { return form(detail::PresumptiveVolitional); }
BaseInflector& BaseInflector::pastPresumptive() { return form(detail::PastPresumptive); }
BaseInflector& BaseInflector::passive() { return form(detail::Passive); }
BaseInflector& BaseInflector::potential() { return form(detail::Potential); }
BaseInflector& BaseInflector::causative() { return form(detail::Causative); }
BaseInflector& BaseInflector::conjunctive() { return form(detail::Conjunctive); }
BaseInflector& BaseInflector::adverbial() { return form(detail::Adverbial); }
BaseInflector& BaseInflector::causativePassive() { return form(detail::CausativePassive); }
BaseInflector& BaseInflector::imperative() { return form(detail::Imperative); }
BaseInflector& BaseInflector::politeForm() { return form(detail::PoliteForm); }
BaseInflector& BaseInflector::desire() { return form(detail::Desire); }
BaseInflector& BaseInflector::easyToDo() { return form(detail::EasyToDo); }
BaseInflector& BaseInflector::difficultyToDo() { return form(detail::DifficultyToDo); }
BaseInflector& BaseInflector::excessiveness() { return form(detail::Excessiveness); }
BaseInflector& BaseInflector::simultaneous() { return form(detail::Simultaneous); }
BaseInflector& BaseInflector::politeImparative() { return form(detail::PoliteImparative); }
BaseInflector& BaseInflector::negative() { return form(detail::Negative); }
BaseInflector& BaseInflector::past() { return form(detail::Past); }

IchidanInflector::~IchidanInflector() = default;
GodanInflector::~GodanInflector() = default;
AdjectiveInflector::~AdjectiveInflector() = default;
AdverbInflector::~AdverbInflector() = default;
CopulaInflector::~CopulaInflector() = default;

}  // namespace Grammar
