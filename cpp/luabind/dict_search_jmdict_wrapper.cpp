// The JmdictSearch and SynonymsSearch tables: the JMdict word search and its
// entry lookups, and the synonym list, over the shared search front door.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_synonyms.h"
#include "search/search_request.h"
#include "tinylog/tinylog.h"

namespace {

using LuaBinding::SiteName;
using JMDICT = Search::DictSearch::JMDICT;

constexpr char kSearchSite[] = "DictSearch_JMDICT_search";

auto jmdict() { return LuaBinding::frontEnd<&Search::DictSearch::jmdict>(); }
auto synonyms() { return LuaBinding::frontEnd<&Search::DictSearch::synonyms>(); }

// The "[LUA] " debug line of a member; members without one pass "".
template <SiteName Line, typename Arg>
void announce(const Arg& arg) {
  if constexpr (sizeof(Line.text) > 1) VLOG_DEBUG(fmt::runtime(Line.text), arg);
}

// A member of one argument: read, announce, one operation, push.
template <auto Read, auto Op, auto Push, SiteName Line = "">
int forward(lua_State* L) {
  auto arg = Read(L, LuaBinding::topArgument(L));
  announce<Line>(arg);
  return Push(L, ((*jmdict()).*Op)(arg));
}

template <auto Op>
int allValues(lua_State* L) {
  return luaPushVectorString(L, ((*jmdict()).*Op)());
}

template <auto Op, SiteName Line = "">
int idsByText(lua_State* L) {
  return forward<LuaBinding::checkText, Op, luaPushVectorInt, Line>(L);
}

template <auto Op, SiteName Line = "">
int textsById(lua_State* L) {
  return forward<LuaBinding::checkU32, Op, luaPushVectorString, Line>(L);
}

// --- search: the request table -----------------------------------------

bool isText(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
bool isFlag(lua_State* L, int index) { return lua_isboolean(L, index); }

// The request fields, in the order they are checked and left on the stack.
enum Slot { kText, kLanguage, kKanji, kKana, kReading, kGlossary, kExamples, kFieldCount };

struct RequestField {
  const char* key;
  bool (*accepts)(lua_State*, int);
  const char* kind;  // what the rejection says the field is not
};

// In Slot order; the first wrong field ends the call.
constexpr RequestField kRequestFields[] = {
    {"stringToSearch", isText, "a string"},    {"language", isText, "a string"},
    {"searchInKanji", isFlag, "a boolean"},    {"searchInKana", isFlag, "a boolean"},
    {"searchInReading", isFlag, "a boolean"},  {"searchInGlossary", isFlag, "a boolean"},
    {"searchInExamples", isFlag, "a boolean"},
};
static_assert(std::size(kRequestFields) == kFieldCount);

void rejectSearch(const std::string& reason) {
  LuaBinding::logRejectedCall(reason, __FILE__, kSearchSite);
}

// Leaves every field's value on the stack, in Slot order, and returns true;
// or logs the first wrong field, pops what it pushed and returns false.
bool pushRequestFields(lua_State* L, int table) {
  int pushed = 0;
  for (const RequestField& field : kRequestFields) {
    lua_getfield(L, table, field.key);
    ++pushed;
    if (!field.accepts(L, -1)) {
      lua_pop(L, pushed);
      rejectSearch(fmt::format("'{}' field is not {}.", field.key, field.kind));
      return false;
    }
  }
  return true;
}

// A field left on the stack by pushRequestFields; text up to its first zero byte.
std::string fieldText(lua_State* L, Slot slot) { return lua_tostring(L, slot - kFieldCount); }
bool fieldFlag(lua_State* L, Slot slot) { return lua_toboolean(L, slot - kFieldCount) != 0; }

// The wildcards of scripts become those of SQL LIKE; only the ASCII bytes.
std::string likePattern(std::string text) {
  std::replace(text.begin(), text.end(), '*', '%');
  std::replace(text.begin(), text.end(), '?', '_');
  return text;
}

int search(lua_State* L) {
  if (lua_gettop(L) == 0 || !lua_istable(L, -1)) {
    rejectSearch("Expected a table as argument.");
    return 0;
  }
  if (!pushRequestFields(L, lua_absindex(L, -1))) return 0;
  const std::string text = fieldText(L, kText);
  VLOG_DEBUG("[LUA] Search for entries for the input '{}'\n", text);
  auto request = std::make_unique<Search::SearchRequest>();
  request->stringToSearch = likePattern(text);
  request->language = fieldText(L, kLanguage);
  request->searchInKanji = fieldFlag(L, kKanji);
  // kKana is only checked: the request has no kana flag.
  request->searchInReading = fieldFlag(L, kReading);
  request->searchInGlossary = fieldFlag(L, kGlossary);
  request->searchInExamples = fieldFlag(L, kExamples);
  lua_pop(L, kFieldCount);
  return luaPushVectorInt(L, jmdict()->search(std::move(request)));
}

// --- the tables ----------------------------------------------------------

constexpr luaL_Reg kJmdictMembers[] = {
    {"search", VELRA_LUA_BINDING("DictSearch_JMDICT_search", search)},
    {"IDbyKanji",
     VELRA_LUA_BINDING("DictSearch_JMDICT_id_by_kanji",
                       idsByText<&JMDICT::id_by_kanji, "[LUA] Possible IDs for the word {}\n">)},
    {"IDbyReading",
     VELRA_LUA_BINDING("DictSearch_id_by_reading", idsByText<&JMDICT::id_by_reading>)},
    {"IDbyGloss", VELRA_LUA_BINDING("DictSearch_id_by_gloss", idsByText<&JMDICT::id_by_glossary>)},
    {"IDbyField",
     VELRA_LUA_BINDING("DictSearch_id_by_field", idsByText<&JMDICT::id_by_fieldOfApplication>)},
    {"IDbyPOS", VELRA_LUA_BINDING("DictSearch_id_by_pos", idsByText<&JMDICT::id_by_pos>)},
    {"IDbyMisc",
     VELRA_LUA_BINDING("DictSearch_id_by_misc", idsByText<&JMDICT::id_by_relevantInfo>)},
    {"IDbyDialect",
     VELRA_LUA_BINDING("DictSearch_id_by_dialect", idsByText<&JMDICT::id_by_dialect>)},
    {"kanjiByID", VELRA_LUA_BINDING("DictSearch_JMDICT_kanji_by_id",
                                    textsById<&JMDICT::kanji_by_id, "[LUA] Writing by ID {}\n">)},
    {"readingByID",
     VELRA_LUA_BINDING("DictSearch_JMDICT_reading_by_id",
                       textsById<&JMDICT::reading_by_id, "[LUA] Reading by ID {}\n">)},
    {"glossByID", VELRA_LUA_BINDING("DictSearch_JMDICT_gloss_by_id",
                                    textsById<&JMDICT::gloss_by_id, "[LUA] Gloss by ID {}\n">)},
    {"miscByID",
     VELRA_LUA_BINDING("DictSearch_JMDICT_misc_by_id", textsById<&JMDICT::relevantInfo_by_id>)},
    {"senseInfoByID",
     VELRA_LUA_BINDING("DictSearch_JMDICT_sense_info_by_id",
                       textsById<&JMDICT::sense_info_by_id, "[LUA] Sense by ID {}\n">)},
    {"posByID", VELRA_LUA_BINDING("DictSearch_JMDICT_pos_by_id",
                                  textsById<&JMDICT::pos_by_id, "[LUA] POS by ID {}\n">)},
    {"crossRefsByID",
     VELRA_LUA_BINDING("DictSearch_JMDICT_cross_refs_by_id",
                       forward<LuaBinding::checkU32, &JMDICT::cross_refs_by_id, luaPushVectorInt,
                               "[LUA] Cross-reference by ID {}\n">)},
    {"allPossiblePOSValues", VELRA_LUA_BINDING("DictSearch_JMDICT_all_possible_pos_values",
                                               allValues<&JMDICT::all_possible_pos_values>)},
    {"allPossibleFieldValues",
     VELRA_LUA_BINDING("DictSearch_JMDICT_all_possible_field_values",
                       allValues<&JMDICT::all_possible_fieldOfApplication_values>)},
    {"allPossibleDialectValues",
     VELRA_LUA_BINDING("DictSearch_JMDICT_all_possible_dialect_values",
                       allValues<&JMDICT::all_possible_dialect_values>)},
    {"allPossibleMiscValues",
     VELRA_LUA_BINDING("DictSearch_JMDICT_all_possible_misc_values",
                       allValues<&JMDICT::all_possible_relevantInfo_values>)},
    {nullptr, nullptr},
};

// The synonym members open no timer; exceptions still become Lua errors.
int allWords(lua_State* L) { return luaPushVectorString(L, synonyms()->all_words()); }

int synonymsByWord(lua_State* L) {
  return luaPushVectorString(L,
                             synonyms()->synonyms_by_word(LuaBinding::checkText(L, LuaBinding::topArgument(L))));
}

constexpr luaL_Reg kSynonymsMembers[] = {
    {"all_words", LuaBinding::guarded<allWords>},
    {"synonyms_by_word", LuaBinding::guarded<synonymsByWord>},
    {nullptr, nullptr},
};

using Registration = void (*)(lua_State*);

// Set after JmdictSearch, in this order: the tokenizer and Morph read the
// search tables.
constexpr Registration kSearchRegistrations[] = {
    registerKanjiDictSearch, registerJlptSearch,   registerTatoebaSearch, registerGraphicsSearch,
    registerSynonymsSearch,  registerUnidicSearch, registerTokenizer,     registerMorph,
};

}  // namespace

void registerDictSearch(lua_State* L) {
  LuaBinding::setGlobalTable(L, "JmdictSearch", kJmdictMembers);
  for (Registration step : kSearchRegistrations) step(L);
}

void registerSynonymsSearch(lua_State* L) {
  LuaBinding::setGlobalTable(L, "SynonymsSearch", kSynonymsMembers);
}
