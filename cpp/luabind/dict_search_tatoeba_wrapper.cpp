// The TatoebaSearch table: example-sentence ids by word, reading or English
// text, a sentence's text and translations, and its recording.
#include <cstdint>
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "search/dict_search_tatoeba.h"

namespace {

// Each binding fetches the front end anew at the moment of the call and keeps nothing between
// calls. The templates dereference it because .* needs an object on its left side.
auto tatoeba() { return LuaBinding::frontEnd<&Search::DictSearch::tatoeba>(); }

using ByText = Search::DictSearch::TATOEBA::Ids (Search::DictSearch::TATOEBA::*)(
    const std::string&) const;
using ByTextLimited = Search::DictSearch::TATOEBA::Ids (Search::DictSearch::TATOEBA::*)(
    const std::string&, std::uint64_t) const;

// The text on top of the stack, so function and method calls agree.
template <ByText Query>
int idsByText(lua_State* L) {
  // With TatoebaSearch.exampleForUsage(w) the text is at position 1, with
  // TatoebaSearch:exampleForUsage(w) the table is at 1 and the text at 2; the top is right in
  // both.
  std::string text = LuaBinding::checkText(L, LuaBinding::topArgument(L));
  // Query is fixed at compile time, so each table row gets a function of its own. The returned int
  // tells Lua how many results were pushed.
  return luaPushVectorInt(L, ((*tatoeba()).*Query)(text));
}

// For searches that also take a limit. Scripts cannot set one here: the 0 is the same "no limit"
// value that exampleByEnglishText starts from.
template <ByTextLimited Query>
int idsByTextWithoutLimit(lua_State* L) {
  std::string text = LuaBinding::checkText(L, LuaBinding::topArgument(L));
  return luaPushVectorInt(L, ((*tatoeba()).*Query)(text, 0));
}

// Reads positions 1 and 2; a limit that is no number is none. A negative
// limit passes through unsigned, which the search takes as no limit.
int exampleByEnglishText(lua_State* L) {
  // Positions are fixed because two arguments are possible, so this one needs the dot call; a
  // method call would put the table at position 1.
  std::string text = LuaBinding::checkText(L, 1);
  std::uint64_t limit = 0;
  // lua_isnumber also accepts numeric strings, so "5" gives 5. A missing or nil limit leaves 0,
  // while 2.5 passes this test and then raises an error in luaL_checkinteger, having no integer
  // form.
  if (lua_gettop(L) > 1 && lua_isnumber(L, 2))
    limit = static_cast<std::uint64_t>(luaL_checkinteger(L, 2));
  return luaPushVectorInt(L, tatoeba()->examples_by_english_text(text, limit));
}

int exampleById(lua_State* L) {
  return luaPushString(L, tatoeba()->tatoeba_example(LuaBinding::checkU32(L, LuaBinding::topArgument(L))));
}

// One sentence id can have several translations, so the result is a list of strings, not a single
// string as in exampleById.
int engTranslationByID(lua_State* L) {
  return luaPushVectorString(L, tatoeba()->tatoeba_translation_eng(LuaBinding::checkU32(L, LuaBinding::topArgument(L))));
}

int rusTranslationByID(lua_State* L) {
  return luaPushVectorString(L, tatoeba()->tatoeba_translation_rus(LuaBinding::checkU32(L, LuaBinding::topArgument(L))));
}

// Pushes its integer directly and therefore states the result count itself; the neighbouring
// functions return the count from their push helper.
int audioByTatoebaID(lua_State* L) {
  lua_pushinteger(L, tatoeba()->audio_for_example(LuaBinding::checkU32(L, LuaBinding::topArgument(L))));
  return 1;
}

int audioLinkbyID(lua_State* L) {
  return luaPushString(L, tatoeba()->url_for_audio_example(LuaBinding::checkU32(L, LuaBinding::topArgument(L))));
}

using Tatoeba = Search::DictSearch::TATOEBA;

// The first string of a row is the key scripts use; the one inside the macro is a separate name
// for the binding. The ByText and ByTextLimited parameter types make the compiler refuse a search
// put in the wrong template. The null row ends the list.
constexpr luaL_Reg kTatoebaSearch[] = {
    {"exampleForUsage", VELRA_LUA_BINDING("DictSearch_by_inflected_form",
                                          idsByText<&Tatoeba::examples_for_inflected_form>)},
    {"audioExampleForUsage",
     VELRA_LUA_BINDING("DictSearch_by_inflected_form_with_audio",
                       idsByText<&Tatoeba::voiced_examples_for_inflected_form>)},
    {"exampleForWriting", VELRA_LUA_BINDING("DictSearch_by_plain_form",
                                            idsByTextWithoutLimit<&Tatoeba::examples_for_plain_form>)},
    {"audioExampleForWriting",
     VELRA_LUA_BINDING("DictSearch_by_plain_form_with_audio",
                       idsByTextWithoutLimit<&Tatoeba::voiced_examples_for_plain_form>)},
    {"exampleForReading", VELRA_LUA_BINDING("DictSearch_by_reading",
                                            idsByTextWithoutLimit<&Tatoeba::examples_for_reading>)},
    {"exampleByEnglishText", VELRA_LUA_BINDING("DictSearch_by_english_text", exampleByEnglishText)},
    {"exampleById", VELRA_LUA_BINDING("DictSearch_by_tatoeba_id", exampleById)},
    {"engTranslationByID", VELRA_LUA_BINDING("DictSearch_eng_translation_by_id", engTranslationByID)},
    {"rusTranslationByID", VELRA_LUA_BINDING("DictSearch_rus_translation_by_id", rusTranslationByID)},
    {"audioByTatoebaID", VELRA_LUA_BINDING("DictSearch_audio_by_tatoeba_id", audioByTatoebaID)},
    {"audioLinkbyID", VELRA_LUA_BINDING("DictSearch_audio_link_by_id", audioLinkbyID)},
    {nullptr, nullptr},
};

}  // namespace

void registerTatoebaSearch(lua_State* L) { LuaBinding::setGlobalTable(L, "TatoebaSearch", kTatoebaSearch); }
