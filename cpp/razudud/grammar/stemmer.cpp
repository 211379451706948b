/*
 * Keeps what the Lua module "Stemmer" answers about one word as C++ strings. Setting a word clears
 * the old results, asks the module under the Lua context's mutex and copies the lists of forms at
 * once. The detail records stay in Lua behind a registry reference until a detail getter asks for
 * them. The other getters return stored copies, while stemIfInflected and explain ask the module
 * again on each call. inflectionForms and scanLookupPrefix use the same module without a stored
 * word.
 */
#include "grammar/stemmer.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include <lauxlib.h>
#include <lua.h>

#include "luabind/lua_context.h"
#include "luabind/lua_exception.h"
#include "luabind/lua_table_facade.h"
#include "metrics/metrics.h"
#include "razudud/grammar/lua_text_field.h"
#include "razudud/search/impl/data_version_scope.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

using LuaScripting::LuaTableFacade;
using detail::luaText;
using detail::luaTextField;

// The stemmer module's getPlainForms without the copy made for scripts.
constexpr const char* kUncopiedPlainForms = "_plainFormsForHost";

LuaScripting::LuaContextManager& context() { return LuaScripting::LuaContextManager::getInstance(); }

// A registry reference released on every path out, under the context's
// mutex (a stemmer may hold one until it is destroyed).
class RegistryRef {
 public:
  RegistryRef(lua_State* L, int ref) : L_(L), ref_(ref) {}
  ~RegistryRef() {
    // LUA_NOREF and LUA_REFNIL are negative: they hold no registry slot, so there is nothing to
    // release.
    if (ref_ <= 0) return;
    // details and inflectionForms already hold this mutex when they release a reference, so it has
    // to be one that the same thread can lock again.
    std::lock_guard lock(context().mutex);
    luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
  }
  // A copy would release the same registry slot twice.
  RegistryRef(const RegistryRef&) = delete;
  RegistryRef& operator=(const RegistryRef&) = delete;
  // Pushes the referenced value; true when it is a table.
  bool pushTable() const {
    // One value is pushed whether or not it is a table, so the caller has to restore the stack in
    // both cases.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
    return lua_istable(L_, -1);
  }

 private:
  // Not owned; the state has to outlive the reference, whose destructor still uses it.
  lua_State* L_;
  int ref_;
};

// The strings and numbers of the table at index, in lua_next order.
std::vector<std::string> stringElements(lua_State* L, int table) {
  std::vector<std::string> list;
  // A relative index such as -1 would mean another value once the loop pushes its keys, so it is
  // made absolute first.
  table = lua_absindex(L, table);
  list.reserve(lua_rawlen(L, table));
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) list.push_back(luaText(L, -1));
    // Removes the value and leaves the key, from which lua_next finds the next pair.
    lua_pop(L, 1);
  }
  return list;
}

// A field that is missing or not a table gives an empty list; the pushed value is popped either
// way.
std::vector<std::string> luaStringArrayField(lua_State* L, int table, const char* field) {
  lua_getfield(L, table, field);
  std::vector<std::string> list;
  if (lua_istable(L, -1)) list = stringElements(L, -1);
  lua_pop(L, 1);
  return list;
}

// Appends one record for each table in the list and skips other elements. A text field missing
// from a record becomes "", a missing array an empty list.
void readPlainFormDetails(lua_State* L, int details, const char* field, std::vector<PlainFormDetail>& out) {
  lua_getfield(L, details, field);
  if (lua_istable(L, -1)) {
    const int list = lua_gettop(L);
    out.reserve(out.size() + lua_rawlen(L, list));
    lua_pushnil(L);
    while (lua_next(L, list) != 0) {
      if (lua_istable(L, -1)) {
        const int record = lua_gettop(L);
        PlainFormDetail detail;
        detail.base = luaTextField(L, record, "base");
        detail.matches = luaStringArrayField(L, record, "matches");
        detail.ids = luaStringArrayField(L, record, "ids");
        detail.tense = luaTextField(L, record, "tense");
        detail.polarity = luaTextField(L, record, "polarity");
        detail.formality = luaTextField(L, record, "formality");
        detail.classes = luaStringArrayField(L, record, "classes");
        out.push_back(std::move(detail));
      }
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

}  // namespace

// The results for the current word. answer, detailLists and detailListRead are mutable because the
// const detail getters fill them on demand, under the context's mutex.
struct BaseStemmer::Impl {
  Impl() : facade(std::make_unique<LuaTableFacade>("Stemmer")) {}

  void setWord(std::string newWord);
  void clear();
  void readPlainForms(lua_State* L, int table);
  // Most callers want the forms only: the details, many small records, are
  // read from the held answer when first asked for, one list at a time.
  enum DetailList : std::size_t { Ichidan, Godan, Irregular, Chains, DetailListCount };
  const std::vector<PlainFormDetail>& details(DetailList which) const;

  std::unique_ptr<LuaTableFacade> facade;
  std::string word;
  std::string bareStem;
  std::string terminalForm;
  std::vector<std::string> stems;
  std::vector<std::string> possiblePos;
  std::vector<std::string> ichidanPlainForms;
  std::vector<std::string> godanPlainForms;
  std::vector<std::string> irregularPlainForms;
  // The module's own list or, when that is empty, the three lists above joined in their order.
  std::vector<std::string> allPlainForms;
  mutable std::unique_ptr<RegistryRef> answer;  // held until every list is read
  mutable std::array<std::vector<PlainFormDetail>, DetailListCount> detailLists;
  // Also set when a list turned out empty or absent, so that it is not looked up again.
  mutable std::array<bool, DetailListCount> detailListRead{};
  std::string bestPlainForm;
};

// Leaves word alone, because setWord has already stored the new one when it calls this.
void BaseStemmer::Impl::clear() {
  bareStem.clear();
  terminalForm.clear();
  stems.clear();
  possiblePos.clear();
  ichidanPlainForms.clear();
  godanPlainForms.clear();
  irregularPlainForms.clear();
  allPlainForms.clear();
  // Gives back the registry slot of the previous word. setWord does not hold the mutex yet; the
  // reference takes it itself.
  answer.reset();
  for (auto& list : detailLists) list.clear();
  detailListRead.fill(false);
  bestPlainForm.clear();
}

void BaseStemmer::Impl::readPlainForms(lua_State* L, int table) {
  ichidanPlainForms = luaStringArrayField(L, table, "ichidan");
  godanPlainForms = luaStringArrayField(L, table, "godan");
  irregularPlainForms = luaStringArrayField(L, table, "irregular");
  allPlainForms = luaStringArrayField(L, table, "all");
}

const std::vector<PlainFormDetail>& BaseStemmer::Impl::details(DetailList which) const {
  // Has to follow the order of DetailList, since which indexes these names as well as the lists.
  static constexpr const char* kFields[DetailListCount] = {"ichidan", "godan", "irregular", "chains"};
  std::lock_guard lock(context().mutex);
  // No answer is held for an empty word or once all four lists are read; the stored list is then
  // final.
  if (!answer || detailListRead[which]) return detailLists[which];
  lua_State* L = context().getLuaState();
  const int top = lua_gettop(L);
  if (answer->pushTable()) {
    lua_getfield(L, -1, "details");
    if (lua_istable(L, -1)) readPlainFormDetails(L, lua_gettop(L), kFields[which], detailLists[which]);
  }
  // Drops the answer and its details whatever their types were, so each path leaves the stack as
  // it was.
  lua_settop(L, top);
  detailListRead[which] = true;
  // With the fourth list read nothing more is needed from Lua, and the answer can be collected.
  if (std::all_of(detailListRead.begin(), detailListRead.end(), [](bool read) { return read; })) answer.reset();
  return detailLists[which];
}

// Fills the lists from the module first and then derives the best form, stems and classes from
// them, each with its fallback. An empty word leaves the results empty without reaching Lua.
void BaseStemmer::Impl::setWord(std::string newWord) {
  VELRA_TIMED_AS("setWord");
  word = std::move(newWord);
  clear();
  if (word.empty()) return;
  auto& ctx = context();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  // Every candidate is looked up: the corpus's version is asked once.
  const Search::DataVersionScope scope;
  try {
    {
      // The module's own answer saves a deep copy; a module a host put in
      // its place may have only getPlainForms.
      const char* plainForms = facade->hasFunction(kUncopiedPlainForms) ? kUncopiedPlainForms : "getPlainForms";
      // The reference gets its owner at once, so the slot is released later even if a following
      // call throws.
      answer = std::make_unique<RegistryRef>(L, facade->callForRef(LuaTableFacade::Function, plainForms, word));
      const int top = lua_gettop(L);
      if (answer->pushTable()) readPlainForms(L, lua_gettop(L));
      lua_settop(L, top);
    }
    if (allPlainForms.empty()) {
      for (const auto* list : {&ichidanPlainForms, &godanPlainForms, &irregularPlainForms})
        allPlainForms.insert(allPlainForms.end(), list->begin(), list->end());
    }
    bestPlainForm = facade->callForString(LuaTableFacade::Function, "getBestPlainForm", word);
  } catch (const LuaScripting::LuaException& e) {
    VLOG_DEBUG("BaseStemmer Lua exception: {}\n", e.what());
    // The new word and the lists read so far stay set, but bareStem, stems and possiblePos remain
    // empty until another word is set.
    throw;
  }
  // With no best form and the list {食べる, 食ぶ}, both bestPlainForm and bareStem become 食べる.
  if (bestPlainForm.empty() && !allPlainForms.empty()) bestPlainForm = allPlainForms.front();
  bareStem = bestPlainForm;
  terminalForm = word;
  stems = allPlainForms;
  // A class is possible when its list has an entry, so one word can have several, in this fixed
  // order.
  if (!ichidanPlainForms.empty()) possiblePos.push_back("Ichidan");
  if (!godanPlainForms.empty()) possiblePos.push_back("Godan");
  if (!irregularPlainForms.empty()) possiblePos.push_back("Irregular");
  // When the module gives no form at all, bareStem and stems fall back to the word itself while
  // bestPlainForm stays empty.
  if (bareStem.empty()) bareStem = word;
  if (terminalForm.empty()) terminalForm = word;
  if (stems.empty() && !bareStem.empty()) stems.push_back(bareStem);
}

BaseStemmer::BaseStemmer(std::string word) : impl(std::make_unique<Impl>()) {
  if (word.empty()) return;
  impl->setWord(std::move(word));
}

// Destroying the implementation needs its complete type, so these are defaulted here, after Impl
// is defined.
BaseStemmer::~BaseStemmer() = default;
BaseStemmer::BaseStemmer(BaseStemmer&&) noexcept = default;
BaseStemmer& BaseStemmer::operator=(BaseStemmer&&) noexcept = default;
Stemmer::~Stemmer() = default;

const std::string& BaseStemmer::word() const { return impl->word; }

// setWord receives its own copy, so the reference returned by word() can be passed back in;
// everything is then computed again.
BaseStemmer& BaseStemmer::word(const std::string& word) {
  impl->setWord(word);
  return *this;
}

std::string BaseStemmer::bareStem() const { return impl->bareStem; }
std::string BaseStemmer::terminalForm() const { return impl->terminalForm; }
std::string BaseStemmer::bestPlainForm() const { return impl->bestPlainForm; }

// Falls back from the best form to the first listed one and then to the word, so a word without
// forms comes back unchanged.
std::string BaseStemmer::String() const {
  if (!impl->bestPlainForm.empty()) return impl->bestPlainForm;
  if (!impl->allPlainForms.empty()) return impl->allPlainForms.front();
  return impl->word;
}

std::vector<std::string> BaseStemmer::allPlainForms() const { return impl->allPlainForms; }
std::vector<std::string> BaseStemmer::stems() const { return impl->stems; }
std::vector<std::string> BaseStemmer::possiblePos() const { return impl->possiblePos; }
std::vector<std::string> BaseStemmer::ichidanPlainForms() const { return impl->ichidanPlainForms; }
std::vector<std::string> BaseStemmer::godanPlainForms() const { return impl->godanPlainForms; }
std::vector<std::string> BaseStemmer::irregularPlainForms() const { return impl->irregularPlainForms; }
// The first call for a list reads it from Lua under the mutex; later ones copy the stored list.
std::vector<PlainFormDetail> BaseStemmer::ichidanDetails() const { return impl->details(Impl::Ichidan); }
std::vector<PlainFormDetail> BaseStemmer::godanDetails() const { return impl->details(Impl::Godan); }
std::vector<PlainFormDetail> BaseStemmer::irregularDetails() const { return impl->details(Impl::Irregular); }
// Chains exist as details only; readPlainForms takes no list of forms for them.
std::vector<PlainFormDetail> BaseStemmer::chainDetails() const { return impl->details(Impl::Chains); }

// Nothing is cached: the module is asked each time, except for an empty word.
std::string BaseStemmer::stemIfInflected() const {
  if (impl->word.empty()) return "";
  std::lock_guard lock(context().mutex);
  return impl->facade->callForString(LuaTableFacade::Function, "stemIfInflected", impl->word);
}

std::string BaseStemmer::explain() const {
  VELRA_TIMED_AS("explain");
  if (impl->word.empty()) return "";
  std::lock_guard lock(context().mutex);
  return impl->facade->callForString(LuaTableFacade::Function, "explainText", impl->word);
}

// Makes one row per entry of the module's table, with the key as the row's first member. lua_next
// promises no order, so a caller that needs one has to sort.
std::vector<InflectionFormInfo> BaseStemmer::inflectionForms() {
  auto& ctx = context();
  std::lock_guard lock(ctx.mutex);
  lua_State* L = ctx.getLuaState();
  LuaTableFacade facade("Stemmer");
  // Declared after the lock, so it is destroyed first, while the mutex is still held.
  RegistryRef forms(L, facade.callNoArgsForRef(LuaTableFacade::Function, "inflectionForms"));
  std::vector<InflectionFormInfo> rows;
  const int top = lua_gettop(L);
  if (forms.pushTable()) {
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      const int keyType = lua_type(L, -2);
      if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) && lua_istable(L, -1)) {
        const int value = lua_gettop(L);
        // luaText converts a pushed copy of the key; turning a number key into a string in place
        // would confuse lua_next.
        rows.push_back({luaText(L, -2), luaTextField(L, value, "tense"), luaTextField(L, value, "polarity"),
                        luaTextField(L, value, "formality"), luaTextField(L, value, "label")});
      }
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  return rows;
}

namespace {

// The process-wide facade of scanLookupPrefix; a failed creation is tried
// again on the next call.
LuaTableFacade& prefixFacade() {
  // The context first, so that it outlives the facade at exit.
  static LuaScripting::LuaContextManager& lua = context();
  (void)lua;
  // Covers only the creation of the facade; it is released before the caller uses the result.
  static std::mutex guard;
  static std::unique_ptr<LuaTableFacade> facade;
  std::lock_guard lock(guard);
  if (!facade) facade = std::make_unique<LuaTableFacade>("Stemmer");
  return *facade;
}

}  // namespace

// A Lua error in the lookup gives "", just as empty text does. The facade is fetched outside the
// try, so a failure to create it reaches the caller.
std::string scanLookupPrefix(const std::string& text) {
  if (text.empty()) return "";
  LuaTableFacade& facade = prefixFacade();
  try {
    return facade.callForString(LuaTableFacade::Function, "scanPrefix", text);
  } catch (const LuaScripting::LuaException& e) {
    VLOG_DEBUG("scanLookupPrefix Lua exception: {}\n", e.what());
    return "";
  }
}

}  // namespace Grammar
