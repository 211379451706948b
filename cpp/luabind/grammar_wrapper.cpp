// The Grammar table: inflectors handed to scripts as full userdata of the
// metatable "Velra.Grammar.Inflector", whose methods chain.
#include <exception>
#include <memory>
#include <string>

#include "grammar/inflector_base.h"
#include "grammar/word_analyzer.h"
#include "luabind/binding_kit.h"
#include "luabind/registrations.h"

namespace {

// The registry key of the metatable. Creation, the type check in slotOf and registerGrammar must
// all use this same string, or valid inflectors would be refused.
constexpr char kInflectorMeta[] = "Velra.Grammar.Inflector";

using Grammar::BaseInflector;

// The userdata's one slot: an owning pointer, null once finalised.
BaseInflector** slotOf(lua_State* L) {
  // Raises a Lua error unless argument 1 is a userdata with this metatable, so the cast sees only
  // slots made here. Position 1 is fixed, so scripts call the methods with a colon.
  return static_cast<BaseInflector**>(luaL_checkudata(L, 1, kInflectorMeta));
}

// The slot is null after collect has run, and a later method call then ends in a Lua error, not in
// use of a deleted object. luaL_error does not return, so the dereference below is reached only
// with an inflector.
BaseInflector& self(lua_State* L) {
  BaseInflector* inflector = *slotOf(L);
  if (!inflector) luaL_error(L, "Invalid Grammar inflector userdata (null object)");
  return *inflector;
}

// A new userdata that takes over the inflector.
int pushInflector(lua_State* L, std::unique_ptr<BaseInflector> inflector) {
  // The userdata holds just a pointer, not the object. Ownership passes to the slot at release,
  // and from then on collect is what deletes the inflector.
  auto** slot = static_cast<BaseInflector**>(lua_newuserdatauv(L, sizeof(BaseInflector*), 0));
  *slot = inflector.release();
  luaL_setmetatable(L, kInflectorMeta);
  return 1;
}

// Makes an inflector of a type known at compile time, not yet bound to a word; scripts do that
// with plainForm. The slot starts null so that it holds a defined value while the constructor
// runs.
template <typename T>
int create(lua_State* L) {
  auto** slot = static_cast<BaseInflector**>(lua_newuserdatauv(L, sizeof(BaseInflector*), 0));
  *slot = nullptr;
  try {
    *slot = new T();
  } catch (const std::exception& e) {
    *slot = nullptr;
    return luaL_error(L, "Failed to create Grammar inflector: %s", e.what());
  }
  // Attached last, after the constructor has succeeded. A failed creation leaves a plain userdata
  // without a finaliser, so collect does not run for it.
  luaL_setmetatable(L, kInflectorMeta);
  return 1;
}

// Here the word decides the inflector type, so unlike create it needs an argument. A null result
// means no type could be chosen and becomes a Lua error.
int createAny(lua_State* L) {
  const std::string word = LuaBinding::checkText(L, 1);
  std::unique_ptr<BaseInflector> inflector = Grammar::AnyInflector(word).createInflector();
  if (!inflector) return luaL_error(L, "Failed to resolve inflector for the given plain form");
  return pushInflector(L, std::move(inflector));
}

int plainForm(lua_State* L) {
  BaseInflector& inflector = self(L);
  const std::string word = LuaBinding::checkText(L, 2);
  // A C++ exception is turned into a Lua error that carries its text, so scripts can catch it with
  // pcall.
  try {
    inflector.plainForm(word);
  } catch (const std::exception& e) {
    return luaL_error(L, "Failed to bind Grammar inflector to the plain form: %s", e.what());
  }
  // Drops the word and leaves the userdata as the result, which lets calls follow one another:
  // inf:plainForm(w):negative():past():toString().
  lua_settop(L, 1);
  return 1;
}

// One template serves every operation without arguments. The reference the operation returns is
// ignored, and the script gets back the userdata it passed in. After `local b = a:past()` both
// names mean the same object, not a copy.
template <BaseInflector& (BaseInflector::*Operation)()>
int chained(lua_State* L) {
  (self(L).*Operation)();
  lua_settop(L, 1);
  return 1;
}

int toString(lua_State* L) {
  const std::string text = self(L).String();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// Lua calls this through __gc when the userdata is collected. Nulling the slot makes a second run
// do nothing, since deleting null has no effect, and lets self detect the finished object.
int collect(lua_State* L) {
  BaseInflector** slot = slotOf(L);
  delete *slot;
  *slot = nullptr;
  return 0;
}

// luaName must be a string literal, because it is joined to the prefix: "past" gives
// "Grammar_inflector_past". Both parameters are needed since some script names are spelled
// differently from the C++ members, such as presentNegativeContinuous and
// presentNegativeContinous.
#define VELRA_INFLECTOR_METHOD(luaName, operation) \
  {luaName, VELRA_LUA_BINDING("Grammar_inflector_" luaName, chained<&BaseInflector::operation>)}

// These become fields of the metatable, which also serves as __index, so one list supplies both
// the finaliser and the methods. toString is an ordinary method; Lua's own tostring looks for
// __tostring and does not call it.
constexpr luaL_Reg kInflectorMethods[] = {
    {"__gc", VELRA_LUA_BINDING("Grammar_inflector_gc", collect)},
    {"plainForm", VELRA_LUA_BINDING("Grammar_inflector_plainForm", plainForm)},
    VELRA_INFLECTOR_METHOD("presentNegative", presentNegative),
    VELRA_INFLECTOR_METHOD("presentPlain", presentPlain),
    VELRA_INFLECTOR_METHOD("pastPlain", pastPlain),
    VELRA_INFLECTOR_METHOD("pastNegative", pastNegative),
    VELRA_INFLECTOR_METHOD("presentNegativeContinuous", presentNegativeContinous),
    VELRA_INFLECTOR_METHOD("presumptiveVolitional", presumptiveVolitional),
    VELRA_INFLECTOR_METHOD("pastPresumptive", pastPresumptive),
    VELRA_INFLECTOR_METHOD("passive", passive),
    VELRA_INFLECTOR_METHOD("potential", potential),
    VELRA_INFLECTOR_METHOD("causative", causative),
    VELRA_INFLECTOR_METHOD("causativePassive", causativePassive),
    VELRA_INFLECTOR_METHOD("politeForm", politeForm),
    VELRA_INFLECTOR_METHOD("desire", desire),
    VELRA_INFLECTOR_METHOD("easyToDo", easyToDo),
    VELRA_INFLECTOR_METHOD("difficultyToDo", difficultyToDo),
    VELRA_INFLECTOR_METHOD("excessiveness", excessiveness),
    VELRA_INFLECTOR_METHOD("simultaneous", simultaneous),
    VELRA_INFLECTOR_METHOD("politeImperative", politeImparative),
    VELRA_INFLECTOR_METHOD("negative", negative),
    VELRA_INFLECTOR_METHOD("past", past),
    VELRA_INFLECTOR_METHOD("conjunctive", conjunctive),
    VELRA_INFLECTOR_METHOD("imperative", imperative),
    VELRA_INFLECTOR_METHOD("restart", restart),
    {"toString", VELRA_LUA_BINDING("Grammar_inflector_toString", toString)},
    {nullptr, nullptr},
};

#undef VELRA_INFLECTOR_METHOD

// Expects the target table on top of the stack and leaves it there. The pushed text moves the
// table to -2, hence the index. Passing the length keeps zero bytes inside the text.
void setText(lua_State* L, const char* key, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  lua_setfield(L, -2, key);
}

// Leaves one table on the stack. The 7 is a size hint covering all possible keys; `conjugation`
// and `confidence` are set only when present, so scripts must expect nil for those two.
void pushAnalysis(lua_State* L, const Grammar::WordAnalysisResult& r) {
  lua_createtable(L, 0, 7);
  setText(L, "input", r.input);
  setText(L, "dictionary_form", r.dictionary_form);
  setText(L, "pos", r.pos);
  if (r.conjugation) {
    lua_createtable(L, 0, 4);
    setText(L, "tense", r.conjugation->tense);
    setText(L, "polarity", r.conjugation->polarity);
    setText(L, "formality", r.conjugation->formality);
    setText(L, "form_type", r.conjugation->form_type);
    lua_setfield(L, -2, "conjugation");
  }
  // Created even when there are no rows, so scripts can loop over `conjugation_table` without a
  // nil check.
  lua_createtable(L, static_cast<int>(r.conjugation_table.size()), 0);
  for (std::size_t i = 0; i < r.conjugation_table.size(); ++i) {
    lua_createtable(L, 0, 2);
    setText(L, "form", r.conjugation_table[i].form);
    setText(L, "conjugation", r.conjugation_table[i].conjugation);
    // Lua sequences start at 1, so row 0 is stored at index 1. The call pops the row and leaves
    // the list on top for the next turn.
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setfield(L, -2, "conjugation_table");
  if (r.confidence) {
    lua_pushnumber(L, static_cast<lua_Number>(*r.confidence));
    lua_setfield(L, -2, "confidence");
  }
  setText(L, "note", r.note);
}

int analyzeWord(lua_State* L) {
  const std::string word = LuaBinding::checkText(L, 1);
  try {
    // A new analyzer for each call, so no analyzer state passes from one word to the next.
    Grammar::WordAnalyzer analyzer;
    const Grammar::WordAnalysisResult result = analyzer.analyze(word);
    pushAnalysis(L, result);
  } catch (const std::exception& e) {
    return luaL_error(L, "Failed to analyze word: %s", e.what());
  }
  return 1;
}

// The five typed creators share one binding name, while their script names differ. The null row
// ends the list.
constexpr luaL_Reg kGrammarFunctions[] = {
    {"createIchidanInflector", VELRA_LUA_BINDING("createInflector", create<Grammar::IchidanInflector>)},
    {"createGodanInflector", VELRA_LUA_BINDING("createInflector", create<Grammar::GodanInflector>)},
    {"createCopulaInflector", VELRA_LUA_BINDING("createInflector", create<Grammar::CopulaInflector>)},
    {"createAdjectiveInflector",
     VELRA_LUA_BINDING("createInflector", create<Grammar::AdjectiveInflector>)},
    {"createAdverbInflector", VELRA_LUA_BINDING("createInflector", create<Grammar::AdverbInflector>)},
    {"createAnyInflector", VELRA_LUA_BINDING("Grammar_createAny", createAny)},
    {"analyzeWord", VELRA_LUA_BINDING("Grammar_analyzeWord", analyzeWord)},
    {nullptr, nullptr},
};

struct TypeValue {
  const char* name;
  Grammar::InflectorType type;
};

// Scripts see these names with the enumerators' numeric values, under Grammar.InflectorType. A new
// inflector type needs a row here to be visible.
constexpr TypeValue kInflectorTypes[] = {
    {"Ichidan", Grammar::InflectorType::Ichidan}, {"Godan", Grammar::InflectorType::Godan},
    {"Copula", Grammar::InflectorType::Copula},   {"Adjective", Grammar::InflectorType::Adjective},
    {"Adverb", Grammar::InflectorType::Adverb},
};

}  // namespace

void registerGrammar(lua_State* L) {
  // The metatable must be filled, __gc included, before any inflector is made: Lua marks an object
  // for finalisation only if __gc is present when the metatable is set.
  luaL_newmetatable(L, kInflectorMeta);
  luaL_setfuncs(L, kInflectorMethods, 0);
  lua_pushvalue(L, -1);
  // Pointing __index at the metatable itself makes inf:past() find its method there, as a userdata
  // has no fields of its own.
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);

  // Raises an error if the running Lua core does not match the version this code was compiled for.
  luaL_checkversion(L);
  // The count includes the closing null row, 8 in all, which is just right for the seven functions
  // plus the InflectorType field added below.
  lua_createtable(L, 0, static_cast<int>(std::size(kGrammarFunctions)));
  luaL_setfuncs(L, kGrammarFunctions, 0);
  lua_createtable(L, 0, static_cast<int>(std::size(kInflectorTypes)));
  for (const TypeValue& t : kInflectorTypes) {
    lua_pushinteger(L, static_cast<lua_Integer>(t.type));
    lua_setfield(L, -2, t.name);
  }
  lua_setfield(L, -2, "InflectorType");
  lua_setglobal(L, "Grammar");
}
